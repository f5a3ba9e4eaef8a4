/*
 * Builds the grid controls and turns what the user does in them into edits of the store. A handler
 * passes a label and an operation on a Draft to applyAndFlash, then calls refresh, which reads the
 * project back into the controls, so a refused or mistyped value gives way to the stored one.
 * Because refresh writes into the same widgets that start edits, it blocks their signals
 * meanwhile. The set drawn on lives in the store's state, not in the grid record; activeSet turns
 * it into the id that the axis handlers and tables work with, empty for the main grid.
 */
#include "workspace/shell/grid_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/model/grid_from_walls.hpp"

namespace harv {
namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
// Twelve significant digits without trailing zeros: 910 gives "910" and 1234567.5 gives
// "1234567.5". The default of six would give "1.23457e+06", and the cells are read back when a row
// is edited, so digits lost here would be lost from the project.
QString number(double v) { return QString::number(v, 'g', 12); }

// The box rounds to 0.1 mm and keeps values within min and max. A new box stands at 0, so setRange
// may already move it to min; the constructor connects its handlers later, so that first change
// writes nothing.
QDoubleSpinBox* lengthBox(const char* name, double min, double max) {
  auto* box = named<QDoubleSpinBox>(name);
  box->setRange(min, max);
  box->setDecimals(1);
  box->setSuffix(" mm");
  // Changes count once typed in full (Enter, leaving the box) or stepped.
  box->setKeyboardTracking(false);
  return box;
}

// Gives an empty object when the project has no usable grid record, so callers can look up keys
// without testing first. The fallback is static because a reference to it is returned.
const Json& gridRecord(const Project& project) {
  static const Json none = Json::object();
  const Json& grid = project.get("grid");
  return grid.is_object() ? grid : none;
}

// A key that is missing or holds something other than a number gives the fallback, so a damaged
// record still shows usable values.
double gridNumber(const Project& project, const char* key, double fallback) {
  const Json& grid = gridRecord(project);
  return grid.contains(key) && grid[key].is_number() ? grid[key].get<double>() : fallback;
}

std::string textOr(const Json& record, const char* key, const std::string& fallback = {}) {
  return record.contains(key) && record[key].is_string() ? record[key].get<std::string>()
                                                         : fallback;
}

// How an axis is shown on a story: its override or automatic.
const char* storyVisibility(const Json& axis, const std::string& storyId) {
  // The words returned here are untranslated keys; refreshAxes passes them through t() for
  // display. An override counts only when it is a boolean stored under this very story id.
  if (!axis.contains("stories") || !axis["stories"].is_object()) return "automatic";
  const Json& stories = axis["stories"];
  if (!stories.contains(storyId) || !stories[storyId].is_boolean()) return "automatic";
  return stories[storyId].get<bool>() ? "always shown" : "always hidden";
}

}  // namespace

// Widgets are created and laid out first, then the signals are connected, and the store is
// subscribed to last. Connecting earlier would let the set-up of ranges and items start edits of
// the project.
GridDialog::GridDialog(Store& store, QWidget* parent)
    : QDialog(parent), confirm(askWithMessageBox(this)), store_(store) {
  setObjectName("gridDialog");
  setWindowTitle(t("Grid & module"));
  setModal(false);

  module_ = named<QComboBox>("moduleChoice");
  // The module itself is kept as item data. The handler below reads it from there and refresh
  // finds the entry by it, so the label can be worded freely.
  for (const ModuleChoice& choice : moduleChoices())
    module_->addItem(q(choice.label), choice.module);
  snapStep_ = lengthBox("snapStep", 1, 10000);
  show_ = named<QCheckBox>("showAxes", t("Show axes"));
  perLevel_ = named<QCheckBox>("axesPerLevel", t("Each plan shows only the axes of its level"));
  chains_ = named<QCheckBox>("gridChains", t("Grid dimension chains"));
  auto* moduleForm = new QFormLayout;
  moduleForm->addRow(t("Module"), module_);
  moduleForm->addRow(t("Snap step"), snapStep_);
  moduleForm->addRow(show_);
  moduleForm->addRow(perLevel_);
  moduleForm->addRow(chains_);

  drawOn_ = named<QComboBox>("drawOn");
  QPushButton* fromWall = named<QPushButton>("fromWall", t("From selected wall"));
  QPushButton* reset = named<QPushButton>("resetGrid", t("Reset"));
  auto* drawRow = new QHBoxLayout;
  drawRow->addWidget(new QLabel(t("Draw on")));
  drawRow->addWidget(drawOn_, 1);
  drawRow->addWidget(fromWall);
  drawRow->addWidget(reset);

  sets_ =
      recordTable("gridSets", {t("Name"), t("Origin x (mm)"), t("Origin y (mm)"), t("Angle (°)")});
  QPushButton* addSet = named<QPushButton>("addGridSet", t("Add grid"));
  QPushButton* deleteSet = named<QPushButton>("deleteGridSet", t("Delete grid"));
  auto* setButtons = new QHBoxLayout;
  setButtons->addWidget(addSet);
  setButtons->addWidget(deleteSet);
  setButtons->addStretch(1);
  auto* setsBox = new QGroupBox(t("Grid sets"));
  auto* setsLayout = new QVBoxLayout(setsBox);
  setsLayout->addWidget(sets_);
  setsLayout->addLayout(setButtons);

  axesOf_ = new QLabel;
  axes_ =
      recordTable("axisTable", {t("Name"), t("Direction"), t("Position (mm)"), t("On this story")});
  QPushButton* addX = named<QPushButton>("addXAxis", t("Add X axis"));
  QPushButton* addY = named<QPushButton>("addYAxis", t("Add Y axis"));
  QPushButton* deleteAxisButton = named<QPushButton>("deleteAxis", t("Delete axis"));
  QPushButton* cycle = named<QPushButton>("axisStories", t("Automatic / shown / hidden here"));
  QPushButton* copy = named<QPushButton>("copyAxis", t("Copy with offset"));
  copyOffset_ = lengthBox("copyOffset", -100000, 100000);
  auto* axisButtons = new QHBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{addX, addY, deleteAxisButton, cycle, copy, copyOffset_})
    axisButtons->addWidget(w);
  axisButtons->addStretch(1);

  nx_ = named<QSpinBox>("genNx");
  ny_ = named<QSpinBox>("genNy");
  for (QSpinBox* n : {nx_, ny_}) n->setRange(1, 100);
  sx_ = lengthBox("genSx", 100, 20000);
  sy_ = lengthBox("genSy", 100, 20000);
  QPushButton* generateButton = named<QPushButton>("generate", t("Generate"));
  QPushButton* fromWalls = named<QPushButton>("gridFromWalls", t("Grid from walls"));
  auto* generateRow = new QHBoxLayout;
  generateRow->addWidget(new QLabel(t("X axes")));
  generateRow->addWidget(nx_);
  generateRow->addWidget(new QLabel(t("every")));
  generateRow->addWidget(sx_);
  generateRow->addWidget(new QLabel(t("Y axes")));
  generateRow->addWidget(ny_);
  generateRow->addWidget(new QLabel(t("every")));
  generateRow->addWidget(sy_);
  generateRow->addWidget(generateButton);
  generateRow->addStretch(1);
  generateRow->addWidget(fromWalls);

  auto* axesBox = new QGroupBox(t("Axes"));
  auto* axesLayout = new QVBoxLayout(axesBox);
  axesLayout->addWidget(axesOf_);
  axesLayout->addWidget(axes_, 1);
  axesLayout->addLayout(axisButtons);
  axesLayout->addLayout(generateRow);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(moduleForm);
  layout->addLayout(drawRow);
  layout->addWidget(setsBox);
  layout->addWidget(axesBox, 1);

  const auto ids = [] { return workspaceIds().fn(); };
  // Shared by the handlers that edit through a Draft operation. It captures only the dialog, so
  // the connections can keep copies of it; the operations passed in may hold references to a
  // handler's locals because they run before apply returns.
  auto apply = [this](std::string_view label, const std::function<std::string(Draft&)>& op) {
    applyAndFlash(store_, label, op);
    refresh();  // also after a refusal: the tables show the project, not what was typed
  };

  // This signal also fires when code changes the index, which is why refresh blocks the box before
  // choosing an entry. Without that, showing the project would edit it.
  connect(module_, &QComboBox::currentIndexChanged, this, [this, apply] {
    const double module = module_->currentData().toDouble();
    apply(kModuleLabel, [&](Draft& d) { return setGridModule(d, module); });
  });
  connect(snapStep_, &QDoubleSpinBox::valueChanged, this,
          [this](double step) { setGridValue("Snap step", "snapStep", step); });
  connect(show_, &QCheckBox::toggled, this,
          [this](bool on) { setGridValue("Show grid axes", "show", on); });
  connect(perLevel_, &QCheckBox::toggled, this,
          [this](bool on) { setGridValue("Axes per level", "planAxes", on ? "level" : "all"); });
  connect(chains_, &QCheckBox::toggled, this,
          [this](bool on) { setGridValue("Grid dimension chains", "chains", on); });

  // The main grid's entry carries an empty id, which is handed on as nullopt. Changing the set
  // drawn on goes through drawOnGridSet rather than a Draft, and a refusal arrives as an exception
  // whose text is flashed.
  connect(drawOn_, &QComboBox::currentIndexChanged, this, [this] {
    const QString id = drawOn_->currentData().toString();
    try {
      store_.flash(
          drawOnGridSet(store_, id.isEmpty() ? std::nullopt : std::optional(id.toStdString())));
    } catch (const std::invalid_argument& e) {
      store_.flash(e.what());
    }
    refresh();
  });
  connect(fromWall, &QPushButton::clicked, this, [this, ids] {
    try {
      store_.flash(gridFromSelectedWall(store_, ids()));
    } catch (const std::invalid_argument& e) {
      store_.flash(e.what());
    }
    refresh();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    store_.flash(drawOnGridSet(store_, std::nullopt));
    refresh();
  });

  connect(sets_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { setEdited(item); });
  connect(addSet, &QPushButton::clicked, this, [apply, ids] {
    apply(kAddGridSetLabel, [&](Draft& d) { return addGridSet(d, ids()).message; });
  });
  // The id is read before the edit because refresh refills the table. If the state still names
  // this set as the one drawn on, that choice is cleared afterwards, so the next axes go to the
  // main grid.
  connect(deleteSet, &QPushButton::clicked, this, [this, apply] {
    const std::string id = rowId(*sets_, sets_->currentRow()).toStdString();
    if (id.empty()) return store_.flash(harv::tr("Choose a grid set in the list first."));
    apply(kDeleteGridSetLabel, [&](Draft& d) { return deleteGridSet(d, id); });
    if (store_.state().gridSet == id) store_.set({.gridSet = std::optional<std::string>()});
  });

  connect(axes_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { axisEdited(item); });
  // One loop serves both buttons. The direction is copied into each handler, since the pair it
  // comes from is gone by the time a button is clicked.
  for (const auto& [b, axisDir] : {std::pair{addX, 'x'}, std::pair{addY, 'y'}})
    connect(b, &QPushButton::clicked, this, [this, apply, ids, dir = axisDir] {
      const std::string set = activeSet();
      apply(kAddAxisLabel, [&](Draft& d) { return addAxis(d, dir, set, ids()).message; });
    });
  // The buttons that act on the axis chosen in the table.
  auto onAxis = [this](const std::function<void(const std::string&)>& act) {
    const std::string id = currentAxis();
    if (id.empty()) return store_.flash(harv::tr("Choose an axis in the list first."));
    act(id);
  };
  connect(deleteAxisButton, &QPushButton::clicked, this, [onAxis, apply] {
    onAxis([&](const std::string& id) {
      apply(kDeleteAxisLabel, [&](Draft& d) { return deleteAxis(d, id); });
    });
  });
  connect(cycle, &QPushButton::clicked, this, [this, onAxis, apply] {
    // The story is taken from the state at the click, so the override lands on the story shown now
    // and not on the one shown when the dialog opened.
    const std::string story = store_.state().story;
    onAxis([&](const std::string& id) {
      apply(kAxisStoriesLabel, [&](Draft& d) { return cycleAxisStory(d, id, story); });
    });
  });
  connect(copy, &QPushButton::clicked, this, [this, onAxis, apply, ids] {
    const double offset = copyOffset_->value();
    onAxis([&](const std::string& id) {
      apply(kCopyAxisLabel, [&](Draft& d) { return copyAxis(d, id, offset, ids()).message; });
    });
  });
  connect(generateButton, &QPushButton::clicked, this, [this] { generate(); });
  connect(fromWalls, &QPushButton::clicked, this, [apply, ids] {
    apply(kGridFromWallsLabel, [&](Draft& d) { return gridFromWalls(d, GridFromWalls{}, ids()); });
  });

  // Subscribing comes after everything else because the callback touches nearly all the widgets.
  // The explicit refresh fills them for the first time.
  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The callback holds a pointer to this dialog, so it must be withdrawn before the dialog goes.
GridDialog::~GridDialog() { store_.unsubscribe(subscription_); }

// The state can still name a set that the project no longer has, for example after an undo.
// Checking against the project here spares callers that case: a non-empty result always names an
// existing set.
std::string GridDialog::activeSet() const {
  const std::optional<std::string>& set = store_.state().gridSet;
  return set && findGridSet(store_.project(), *set) ? *set : std::string();
}

// Callers read an empty id as no axis chosen.
std::string GridDialog::currentAxis() const {
  return rowId(*axes_, axes_->currentRow()).toStdString();
}

// Writes one key of the grid record and leaves the others alone. A project without a grid object
// gets one first, since a key can't be set on another kind of value. The empty answer means there
// is nothing to report for such a change.
void GridDialog::setGridValue(std::string_view label, const char* key, Json value) {
  applyAndFlash(store_, label, [&](Draft& d) {
    d.edit("grid", [&](Json& grid) {
      if (!grid.is_object()) grid = Json::object();
      grid[key] = value;
    });
    return std::string();
  });
  refresh();
}

// Brings the controls in line with the project. The blockers last only for the inner block;
// refreshSets and refreshAxes set up their own for the tables.
void GridDialog::refresh() {
  const Project& project = store_.project();
  const Json& grid = gridRecord(project);
  const double module = gridNumber(project, "module", 910);
  {
    const QSignalBlocker a(module_), b(snapStep_), c(show_), d(perLevel_), e(chains_);
    int index = module_->findData(module);
    // A project may use a module that is not among the choices. It is then added as an entry of
    // its own, labelled with its number, and stays in the list, so the next refresh finds it.
    if (index < 0) {
      module_->addItem(number(module), module);
      index = module_->count() - 1;
    }
    module_->setCurrentIndex(index);
    // Without a stored step half the module is shown: 455 for a module of 910. The value is only
    // displayed, not written, so it keeps following the module until the user sets a step.
    snapStep_->setValue(gridNumber(project, "snapStep", module / 2));
    show_->setChecked(grid.value("show", false));
    perLevel_->setChecked(textOr(grid, "planAxes") == "level");
    // Chains are on unless the record says false, whereas the axes above are off unless it says
    // true.
    chains_->setChecked(!grid.contains("chains") || grid["chains"] != false);
  }
  refreshSets();
  refreshAxes();
  proposeGeneration();
}

// Refills the list of sets and the table together, so both follow the order of the project.
// Clearing and filling drawOn_ changes its index, which unblocked would switch the set drawn on
// and call refresh again from within.
void GridDialog::refreshSets() {
  const Project& project = store_.project();
  const Json& grid = gridRecord(project);
  const Json sets = grid.contains("sets") && grid["sets"].is_array() ? grid["sets"] : Json::array();
  const std::string active = activeSet();
  const QSignalBlocker a(drawOn_), b(sets_);
  drawOn_->clear();
  drawOn_->addItem(t("Main grid"), QString());
  sets_->setRowCount(static_cast<int>(sets.size()));
  int row = 0;
  for (const Json& set : sets) {
    const std::string id = textOr(set, "id"), name = textOr(set, "name");
    drawOn_->addItem(q(name), q(id));
    // Origin and angle come from gridFrame, not straight from the record, so the cells show the
    // frame the model works with.
    const GridFrame frame = gridFrame(project, id);
    showRow(*sets_, row++,
            {q(name), number(frame.origin.x), number(frame.origin.y), number(frame.angle)}, q(id));
  }
  // findData gives -1 for an id it can't find; the max turns that into row 0, the main grid.
  drawOn_->setCurrentIndex(std::max(0, drawOn_->findData(q(active))));
}

void GridDialog::refreshAxes() {
  const Project& project = store_.project();
  const std::string set = activeSet(), story = store_.state().story;
  // The set can be dereferenced without a test because activeSet returns an id only after finding
  // it in this project.
  axesOf_->setText(set.empty() ? t("Axes of the main grid")
                               : q(fill(harv::tr("Axes of grid {name}"),
                                        {{"name", textOr(*findGridSet(project, set), "name")}})));
  // The choice is remembered by id before the rows are rewritten. An added, deleted or moved axis
  // can shift the rows, and keeping the row number would then leave another axis chosen for Delete
  // or Copy.
  const std::string chosen = currentAxis();
  const std::vector<const Json*> axes = axesOfSet(project, set);
  const QSignalBlocker block(axes_);
  axes_->setRowCount(static_cast<int>(axes.size()));
  for (int row = 0; row < static_cast<int>(axes.size()); ++row) {
    const Json& axis = *axes[static_cast<std::size_t>(row)];
    const std::string id = textOr(axis, "id");
    // Any direction other than "x" is shown as Y.
    const QString dir = textOr(axis, "dir") == "x" ? QStringLiteral("X") : QStringLiteral("Y");
    showRow(*axes_, row,
            {q(textOr(axis, "name")), dir, number(axis.value("pos", 0.0)),
             t(storyVisibility(axis, story))},
            q(id), {kAxisDir, kAxisStory});
    if (id == chosen) axes_->setCurrentCell(row, axes_->currentColumn());
  }
}

// Fills the generation boxes and the copy offset with suggestions, but only when the set or the
// module has changed. The key joins both, so the main grid with a module of 910 gives "|910".
// While it stays the same the function returns early, and numbers the user has typed survive the
// refresh that follows every store change.
void GridDialog::proposeGeneration() {
  const std::string set = activeSet();
  const std::string key =
      set + "|" + number(gridNumber(store_.project(), "module", 910)).toStdString();
  if (key == proposedFor_) return;
  proposedFor_ = key;
  const AxisGeneration g = proposedGeneration(store_.project(), set);
  // These boxes need no blockers: nothing listens to them, and generate and the copy button read
  // them when clicked.
  nx_->setValue(g.nx);
  ny_->setValue(g.ny);
  sx_->setValue(g.sx);
  sy_->setValue(g.sy);
  copyOffset_->setValue(gridNumber(store_.project(), "module", 910));
}

void GridDialog::setEdited(QTableWidgetItem* item) {
  const std::string id = item->data(Qt::UserRole).toString().toStdString();
  const int row = item->row();
  std::string_view label = kGridSetFrameLabel;
  std::function<std::string(Draft&)> op;
  if (item->column() == kSetName) {
    label = kRenameGridSetLabel;
    op = [&](Draft& d) { return renameGridSet(d, id, item->text().trimmed().toStdString()); };
  } else {
    double values[kSetColumns] = {};
    // A frame is made of all three numbers, so the whole row is read even when one cell was
    // edited.
    for (int col = kSetX; col < kSetColumns; ++col) {
      bool ok = false;
      values[col] = sets_->item(row, col)->text().toDouble(&ok);
      if (!ok || !std::isfinite(values[col])) {
        store_.flash(harv::tr("Type a number."));
        return refresh();
      }
    }
    op = [&](Draft& d) {
      return setGridSetFrame(d, id, {values[kSetX], values[kSetY]}, values[kSetAngle]);
    };
  }
  applyAndFlash(store_, label, op);
  refresh();
}

// A change in any column but the name is taken as a new position. The axis is found by the id
// stored in the cell, not by its row.
void GridDialog::axisEdited(QTableWidgetItem* item) {
  const std::string id = item->data(Qt::UserRole).toString().toStdString();
  const QString typed = item->text().trimmed();
  if (item->column() == kAxisName) {
    applyAndFlash(store_, kRenameAxisLabel,
                  [&](Draft& d) { return renameAxis(d, id, typed.toStdString()); });
  } else {
    bool ok = false;
    const double pos = typed.toDouble(&ok);
    if (ok && std::isfinite(pos))
      applyAndFlash(store_, kMoveAxisLabel, [&](Draft& d) { return moveAxis(d, id, pos); });
    else
      store_.flash(harv::tr("Type a number."));
  }
  refresh();
}

// The boxes and the active set are read before the question is asked, so the question and the
// generation concern the same set.
void GridDialog::generate() {
  AxisGeneration g;
  g.set = activeSet();
  g.nx = nx_->value();
  g.ny = ny_->value();
  g.sx = sx_->value();
  g.sy = sy_->value();
  const std::string question = generateConfirmation(store_.project(), g.set);
  // An empty question means there is nothing to confirm. If there is a question but no confirm
  // function is set, it counts as a no and nothing is replaced.
  if (!question.empty() && !(confirm && confirm(question))) return;
  applyAndFlash(store_, kGenerateAxesLabel,
                [&](Draft& d) { return generateAxes(d, g, workspaceIds().fn()); });
  refresh();
}

}  // namespace harv
