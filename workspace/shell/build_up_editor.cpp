/*
 * Edits a private JSON copy of one build-up, bu_, and writes it to the store only in save().
 * edit() or editNew() fills the copy; the user's changes go into bu_, and the widgets are drawn
 * from it. showLayers() rebuilds the table when the number or order of layers changes, while
 * showReadouts() refreshes the row texts, total thickness and U-value. Drawing sets the same table
 * items whose change signal means a user edit, so it is done with the table's signals blocked. A
 * table row and its layer share one index throughout.
 */
#include "workspace/shell/build_up_editor.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/shell/build_up_picker.hpp"
#include "workspace/shell/panel_widgets.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
QString mm(double v) { return q(gridread::shortNumber(v, 1)); }

// Stored role values, paired by position with the labels in kRoleNames; a new role needs an entry
// at the same place in both.
constexpr const char* kRoles[] = {"core", "other", "finish"};
constexpr const char* kRoleNames[] = {"Core", "Other", "Finish"};

// The editor judges against the strictest wall limit, that of Hokkaido (region 2).
constexpr int kEditorRegion = 2;

// Sends the thickness through mmValue(), as cellEdited() does with typed values, so default and
// typed layers are stored alike.
Json newLayer(const char* material, double thickness, const char* role) {
  return Json{{"material", material}, {"thickness", mmValue(thickness)}, {"role", role}};
}

// The Japanese name is used only when the interface is in Japanese and the material has one;
// otherwise the plain name is shown.
QString materialName(const Json& material) {
  const std::string ja = textField(material, "nameJa");
  return q(uiLang() == "ja" && !ja.empty() ? ja : textField(material, "name"));
}

}  // namespace

BuildUpEditor::BuildUpEditor(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("buildUpEditor");
  setWindowTitle(t("Build-up editor"));
  name_ = named<QLineEdit>("buildUpName");
  table_ = recordTable("buildUpLayers",
                       {t("Material"), t("Thickness"), t("Role"), t("Framed"), t("Stud width"),
                        t("Spacing"), t("Extra framing %"), QString()});
  table_->verticalHeader()
      ->show();  // layer numbers, as "Ventilated cavity after layer" counts them
  add_ = named<QPushButton>("addLayer", t("Add layer inside"));
  up_ = named<QPushButton>("layerUp", t("Move out"));
  down_ = named<QPushButton>("layerDown", t("Move in"));
  remove_ = named<QPushButton>("removeLayer", t("Remove layer"));
  auto* layerButtons = new QHBoxLayout;
  for (QPushButton* b : {add_, up_, down_, remove_}) layerButtons->addWidget(b);
  layerButtons->addStretch(1);

  ventilated_ = named<QComboBox>("ventilatedLayer");
  total_ = named<QLabel>("buildUpTotal");
  u_ = named<QLabel>("buildUpU");
  exceeds_ = named<QLabel>("buildUpExceeds", t("exceeds target"));
  auto* uRow = new QHBoxLayout;
  uRow->addWidget(u_);
  uRow->addWidget(exceeds_);
  uRow->addStretch(1);
  // Read from the same limit as in showReadouts(), so the target on display is the one the U-value
  // is judged by. Without a limit the label reads "n/a" and no judgement is made.
  const std::optional<double> target = regionLimits(kEditorRegion).wall;
  auto* targetText =
      named<QLabel>("buildUpTarget", "≤ " + (target ? QString::number(*target, 'g', 3) : t("n/a")));
  auto* form = new QFormLayout;
  form->addRow(t("Name"), name_);
  form->addRow(t("Ventilated cavity after layer"), ventilated_);
  form->addRow(t("Total thickness"), total_);
  form->addRow(t("U-value (ISO 6946)"), uRow);
  form->addRow(t("Hokkaido target (zone 2)"), targetText);
  auto* note = named<QLabel>(
      "buildUpNote",
      t("The reference layer centre is the wall axis (芯). Layers outside the ventilated "
        "cavity are not counted. Framed layers (column button) mix studs and insulation "
        "by area, ISO 6946 combined method."));
  note->setWordWrap(true);
  save_ = named<QPushButton>("saveBuildUp", t("Save"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(layerButtons);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(save_, 0, Qt::AlignRight);

  connect(table_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { cellEdited(item); });
  connect(add_, &QPushButton::clicked, this, [this] { addLayer(); });
  connect(up_, &QPushButton::clicked, this, [this] { moveLayer(table_->currentRow(), -1); });
  connect(down_, &QPushButton::clicked, this, [this] { moveLayer(table_->currentRow(), 1); });
  connect(remove_, &QPushButton::clicked, this, [this] { removeLayer(table_->currentRow()); });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  // textEdited fires for typing but not for setText(), so filling the field in showLayers() does
  // not write back into bu_.
  connect(name_, &QLineEdit::textEdited, this,
          [this](const QString& text) { bu_["name"] = text.toStdString(); });
  // The value -1 stands for "none" and is stored by leaving the key out, not as a number.
  connect(ventilated_, &QComboBox::activated, this, [this] {
    const int after = ventilated_->currentData().toInt();
    if (after < 0)
      bu_.erase("ventilatedLayer");
    else
      bu_["ventilatedLayer"] = after;
    showReadouts();
  });
  showLayers();
}

// Copies the record, so edits do not reach the project until save(). An unknown id gives an empty
// build-up, and a missing or malformed layer list becomes an empty array that the other methods
// can index.
void BuildUpEditor::edit(const std::string& id) {
  const Json* found = findById(store_.project(), "buildUps", id);
  bu_ = found ? *found : Json::object();
  if (!bu_.contains("layers") || !bu_["layers"].is_array()) bu_["layers"] = Json::array();
  showLayers();
}

// Starts a build-up with one core layer chosen by use: 12.5 mm for a wall, 9.5 mm for a ceiling,
// 24 mm for anything else. It gets no id here, which is how save() knows it is new.
void BuildUpEditor::editNew(const std::string& use) {
  bu_ = Json::object();
  bu_["name"] = fill(harv::tr("New {use} build-up"), {{"use", harv::tr(use)}});
  bu_["use"] = use;
  if (use == "wall")
    bu_["layers"] = Json::array({newLayer("m-pb", 12.5, "core")});
  else if (use == "ceiling")
    bu_["layers"] = Json::array({newLayer("m-pb95", 9.5, "core")});
  else
    bu_["layers"] = Json::array({newLayer("m-ply", 24, "core")});
  showLayers();
}

// Does no range check; callers compare the row with layerCount() first.
Json& BuildUpEditor::layer(int row) { return bu_["layers"][static_cast<std::size_t>(row)]; }

int BuildUpEditor::layerCount() const {
  auto it = bu_.find("layers");
  return it != bu_.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

void BuildUpEditor::addLayer() {
  if (!bu_.contains("layers") || !bu_["layers"].is_array()) bu_["layers"] = Json::array();
  bu_["layers"].push_back(newLayer("m-pb", 12.5, "finish"));
  showLayers();
  // Selects the new innermost layer, so the move and remove buttons act on it next.
  table_->setCurrentCell(layerCount() - 1, kMaterial);
}

// Swaps a layer with its neighbour; a move past either end, or with no row selected (index -1),
// does nothing. refLayer follows its layer: with refLayer 1, moving layer 1 to 2 makes it 2, and
// moving layer 0 to 1 makes it 0.
void BuildUpEditor::moveLayer(int index, int delta) {
  const int to = index + delta;
  if (index < 0 || index >= layerCount() || to < 0 || to >= layerCount()) return;
  std::swap(layer(index), layer(to));
  if (auto ref = bu_.find("refLayer"); ref != bu_.end() && ref->is_number_integer()) {
    if (ref->get<int>() == index)
      *ref = to;
    else if (ref->get<int>() == to)
      *ref = index;
  }
  showLayers();
  // The rebuild has cleared the selection, so the moved layer is selected again and repeated
  // clicks keep moving the same one. The column may be -1 by now, hence the lower bound of 0.
  table_->setCurrentCell(to, std::max(0, table_->currentColumn()));
}

void BuildUpEditor::removeLayer(int index) {
  if (index < 0 || index >= layerCount()) return;
  bu_["layers"].erase(static_cast<std::size_t>(index));
  // Indices after the removed layer move up one; a reference to the removed layer goes.
  for (const char* key : {"refLayer", "ventilatedLayer"}) {
    auto it = bu_.find(key);
    if (it == bu_.end() || !it->is_number_integer()) continue;
    const int i = it->get<int>();
    // The two keys differ when their own layer is removed: refLayer is dropped, while
    // ventilatedLayer steps back to the layer before it. With ventilatedLayer 2, removing layer 2
    // or layer 0 gives 1; with ventilatedLayer 0, removing layer 0 erases the key, as no layer
    // lies before it.
    if (i == index && std::string_view(key) == "refLayer")
      bu_.erase(key);
    else if (i >= index && i - 1 < 0)
      bu_.erase(key);
    else if (i >= index)
      *it = i - 1;
  }
  showLayers();
}

// Works on a second copy, so the trimmed name and a newly made id enter bu_ only by way of edit()
// after the store has changed. Without a change, the editor keeps its state and returns false.
bool BuildUpEditor::save() {
  Json bu = bu_;
  bu["name"] = name_->text().trimmed().toStdString();
  if (textField(bu, "id").empty()) bu["id"] = workspaceIds()("bu");
  const bool changed =
      applyAndFlash(store_, kLabelSaveBuildUp, [&](Draft& d) { return setBuildUp(d, bu); });
  if (changed) edit(textField(bu, "id"));
  return changed;
}

void BuildUpEditor::showLayers() {
  {
    const QSignalBlocker block(name_);
    name_->setText(q(textField(bu_, "name")));
  }
  const QSignalBlocker block(table_);
  const Json& materials = store_.project().get("materials");
  const int n = layerCount();
  // Going through zero rows destroys the old combo boxes and items. Their slots hold fixed row
  // numbers, so none may survive a change in the order of layers.
  table_->setRowCount(0);
  table_->setRowCount(n);
  for (int row = 0; row < n; ++row) {
    auto* material = named<QComboBox>("layerMaterial");
    if (materials.is_array())
      for (const Json& m : materials) material->addItem(materialName(m), q(textField(m, "id")));
    const QString current = q(textField(layer(row), "material"));
    // A material id that is not in the project is added as its own entry. The layer thus shows
    // what it holds instead of appearing to use the first material in the list.
    if (material->findData(current) < 0) material->addItem(current, current);
    material->setCurrentIndex(material->findData(current));
    // activated comes only from a user's choice, so setting the index above does not trigger it.
    // The blocker on the table would not help here, as it does not cover the combo boxes.
    connect(material, &QComboBox::activated, this, [this, row, material] {
      layer(row)["material"] = material->currentData().toString().toStdString();
      showReadouts();
    });
    table_->setCellWidget(row, kMaterial, material);

    auto* role = named<QComboBox>("layerRole");
    for (std::size_t i = 0; i < std::size(kRoles); ++i) role->addItem(t(kRoleNames[i]), kRoles[i]);
    const std::string r = textField(layer(row), "role");
    // A missing role reads as core, and an unknown one also shows the first entry; the layer
    // itself is not altered until the user picks a role.
    role->setCurrentIndex(std::max(0, role->findData(q(r.empty() ? "core" : r))));
    connect(role, &QComboBox::activated, this, [this, row, role] {
      layer(row)["role"] = role->currentData().toString().toStdString();
    });
    table_->setCellWidget(row, kRole, role);
    showRow(row);
  }
  {
    const QSignalBlocker blockVent(ventilated_);
    ventilated_->clear();
    ventilated_->addItem(t("none"), -1);
    // Labels count from 1 like the row headers, while the stored index counts from 0: choosing "2"
    // stores 1.
    for (int i = 0; i < n; ++i) ventilated_->addItem(QString::number(i + 1), i);
    const int vent = static_cast<int>(numberField(bu_, "ventilatedLayer", -1));
    // A stored index beyond the last layer is not found and shows as "none".
    ventilated_->setCurrentIndex(std::max(0, ventilated_->findData(vent)));
  }
  remove_->setEnabled(n > 0);
  showReadouts();
}

// Redraws one row from its layer, creating items on first use. It blocks signals itself because
// cellEdited() calls it with none blocked; within showLayers() the inner blocker restores the
// blocked state, not the open one.
void BuildUpEditor::showRow(int row) {
  const QSignalBlocker block(table_);
  const Json& l = layer(row);
  auto frame = l.find("frame");
  const bool framed = frame != l.end() && frame->is_object();
  auto cell = [&](int col) {
    QTableWidgetItem* item = table_->item(row, col);
    if (!item) table_->setItem(row, col, item = new QTableWidgetItem);
    return item;
  };
  const Qt::ItemFlags editable = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  const Qt::ItemFlags fixed = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  cell(kThickness)->setText(mm(numberField(l, "thickness", 0)));
  cell(kThickness)->setFlags(editable);
  cell(kFramed)->setFlags(fixed | Qt::ItemIsUserCheckable);
  cell(kFramed)->setCheckState(framed ? Qt::Checked : Qt::Unchecked);
  // Matched by position to the columns from kStud to kExtra, here and in cellEdited(), so these
  // must stay adjacent and in this order. Without framing the cells are blank and read-only.
  const char* keys[] = {"width", "spacing", "extraPct"};
  for (int col = kStud; col <= kExtra; ++col) {
    cell(col)->setText(framed ? mm(numberField(*frame, keys[col - kStud], 0)) : QString());
    cell(col)->setFlags(framed ? editable : fixed);
  }
  cell(kTimber)->setFlags(fixed);
  cell(kTimber)->setText(
      framed ? q(fill(harv::tr("= {pct} % timber"),
                      {{"pct", gridread::shortNumber(framingFraction(l) * 100, 1)}}))
             : QString());
}

// Handles both typed text and the framing tick. Either way the row is redrawn from the layer at
// the end, so a rejected entry is replaced by the value still stored.
void BuildUpEditor::cellEdited(QTableWidgetItem* item) {
  const int row = item->row(), col = item->column();
  if (row < 0 || row >= layerCount()) return;
  Json& l = layer(row);
  if (col == kFramed) {
    if (item->checkState() == Qt::Checked)
      l["frame"] = Json{{"material", "m-timber"}, {"width", 45}, {"spacing", 455}, {"extraPct", 0}};
    else
      l.erase("frame");
  } else if (col == kThickness || (col >= kStud && col <= kExtra)) {
    bool number = false;
    // A decimal comma is accepted: "12,5" becomes 12.5. Zero is allowed for the framing columns,
    // but a thickness must be at least 0.1.
    const double v = item->text().trimmed().replace(',', '.').toDouble(&number);
    if (!number || !std::isfinite(v) || v < 0 || (col == kThickness && v < 0.1)) {
      store_.flash(harv::tr("Type a length in mm."));
    } else if (col == kThickness) {
      l["thickness"] = mmValue(v);
    } else if (l.contains("frame") && l["frame"].is_object()) {
      const char* keys[] = {"width", "spacing", "extraPct"};
      l["frame"][keys[col - kStud]] = mmValue(v);
    }
  }
  showRow(row);
  showReadouts();
}

void BuildUpEditor::showReadouts() {
  total_->setText(mm(totalThickness(bu_)) + " mm");
  const std::optional<double> u = uValue(store_.project(), bu_);
  const std::optional<double> target = regionLimits(kEditorRegion).wall;
  u_->setText(uText(u) + (u ? " W/(m²·K)" : QString()));
  // The U-value is judged only when both it and the limit exist. Otherwise it is drawn in black
  // and the "exceeds target" label stays hidden.
  const bool judged = u && target;
  const bool meets = judged && meetsLimit(*u, *target);
  QPalette palette = u_->palette();
  palette.setColor(QPalette::WindowText, judged ? uColour(meets) : QColor(Qt::black));
  u_->setPalette(palette);
  exceeds_->setVisible(judged && !meets);
  exceeds_->setPalette(palette);
  // Brings the timber percentage of each row up to date along with the totals.
  for (int row = 0; row < layerCount(); ++row) showRow(row);
  // Enabled whenever there are two layers or more, whichever row is selected; moveLayer() itself
  // turns down moves past the ends.
  up_->setEnabled(layerCount() > 1);
  down_->setEnabled(layerCount() > 1);
}

// Opens the editor as a window of its own, even with a parent. It is deleted when closed, so the
// returned pointer is good only until then. The editor starts empty, and the caller picks edit()
// or editNew().
BuildUpEditor* openBuildUpEditor(Store& store, QWidget* parent) {
  auto* editor = new BuildUpEditor(store, parent);
  editor->setWindowFlag(Qt::Window);
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor->resize(760, 520);
  editor->show();
  return editor;
}

}  // namespace harv
