/*
 * Lets the user choose which attribute categories to bring in from another project and how to
 * settle each conflict, then runs the import. The command asks for a source project, shows the
 * dialog over the open project and that source, and imports only after the dialog is accepted.
 * Inside the dialog, the category ticks decide which conflicts are listed, and the table's combo
 * boxes themselves hold the answers. The conflict list and the table rows are matched by index, so
 * the two must be rebuilt together.
 */
#include "workspace/shell/attribute_import_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"

namespace harv {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString t(std::string_view s) { return q(harv::tr(s)); }

// The two arrays run in parallel, and a combo box index points into both: index 1 shows "Take
// theirs" and yields Resolution::Theirs. Reorder or extend them together.
constexpr Resolution kChoices[] = {Resolution::Mine, Resolution::Theirs, Resolution::Both};
constexpr const char* kChoiceTexts[] = {"Keep mine", "Take theirs", "Keep both"};

QComboBox* resolutionBox() {
  auto* box = new QComboBox;
  for (const char* text : kChoiceTexts) box->addItem(t(text));
  return box;
}

}  // namespace

AttributeImportDialog::AttributeImportDialog(const Project& mine, const Project& theirs,
                                             const std::string& sourceName, QWidget* parent)
    : QDialog(parent), mine_(mine), theirs_(theirs) {
  setObjectName("attribute-import-dialog");
  setWindowTitle(q(fill(harv::tr("Import attributes from {name}"), {{"name", sourceName}})));
  auto* layout = new QVBoxLayout(this);
  for (const ImportCategory& c : importCategories(mine, theirs)) {
    auto* box = new QCheckBox(QString("%1   %2").arg(
        q(c.label),
        q(fill(harv::tr("{fresh} new / {total}"),
               {{"fresh", std::to_string(c.fresh)}, {"total", std::to_string(c.total)}}))));
    box->setObjectName(q("category-" + c.key));
    box->setChecked(c.ticked);
    box->setEnabled(c.total > 0);
    // Connected after setChecked, so the initial ticks don't call refreshConflicts() while all_
    // and the table have yet to be created.
    connect(box, &QCheckBox::toggled, this, [this] { refreshConflicts(); });
    layout->addWidget(box);
    boxes_.emplace_back(c.key, box);
  }
  layout->addWidget(new QLabel("<b>" + t("Conflicts (same id, different content)") + "</b>"));
  auto* allRow = new QHBoxLayout;
  allRow->addWidget(new QLabel(t("For all:")));
  all_ = resolutionBox();
  all_->setObjectName("all");
  allRow->addWidget(all_);
  allRow->addStretch(1);
  layout->addLayout(allRow);
  // activated fires only on a user's choice, so the setCurrentIndex call in resolveAll() doesn't
  // trigger this again.
  connect(all_, &QComboBox::activated, this, [this](int i) { resolveAll(kChoices[i]); });
  table_ = new QTableWidget(0, 3);
  table_->setObjectName("conflicts");
  table_->setHorizontalHeaderLabels({t("Mine"), t("Theirs"), t("Resolution")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(table_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(t("Import"));
  buttons->button(QDialogButtonBox::Cancel)->setText(t("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The first fill has to wait until here, as it reads the category boxes, all_ and the table.
  refreshConflicts();
}

std::set<std::string> AttributeImportDialog::categories() const {
  std::set<std::string> out;
  for (const auto& [key, box] : boxes_)
    if (box->isChecked()) out.insert(key);
  return out;
}

void AttributeImportDialog::refreshConflicts() {
  // Choices made so far survive ticking another category.
  const Resolutions before = shown_.empty() ? Resolutions{} : resolutions();
  // Replaced only after the old answers are read, because resolutions() pairs shown_ with the rows
  // still in the table. A conflict that drops out of the list loses its answer and starts from the
  // "For all" choice if it returns.
  shown_ = importConflicts(mine_, theirs_, categories());
  table_->setRowCount(static_cast<int>(shown_.size()));
  for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
    const ImportConflict& c = shown_[row];
    table_->setItem(row, 0, new QTableWidgetItem(q(c.mineName + "  [" + c.id + "]")));
    table_->setItem(row, 1, new QTableWidgetItem(q(c.theirName)));
    QComboBox* box = resolutionBox();
    const auto it = before.find(conflictKey(c.list, c.id));
    const Resolution r = it != before.end() ? it->second : kChoices[all_->currentIndex()];
    box->setCurrentIndex(static_cast<int>(std::find(std::begin(kChoices), std::end(kChoices), r) -
                                          std::begin(kChoices)));
    // The table takes ownership of the box and disposes of the one it replaces in this cell.
    table_->setCellWidget(row, 2, box);
  }
}

// Reads the answers straight from the combo boxes, keyed by list and id rather than by row, so
// they can be carried over when rows shift.
Resolutions AttributeImportDialog::resolutions() const {
  Resolutions out;
  for (int row = 0; row < static_cast<int>(shown_.size()) && row < table_->rowCount(); ++row)
    if (auto* box = qobject_cast<QComboBox*>(table_->cellWidget(row, 2)))
      out[conflictKey(shown_[row].list, shown_[row].id)] = kChoices[box->currentIndex()];
  return out;
}

// Overwrites individual answers in every row. Setting all_ as well makes the same choice the
// default for conflicts listed later.
void AttributeImportDialog::resolveAll(Resolution resolution) {
  const int index = static_cast<int>(
      std::find(std::begin(kChoices), std::end(kChoices), resolution) - std::begin(kChoices));
  all_->setCurrentIndex(index);
  for (int row = 0; row < table_->rowCount(); ++row)
    if (auto* box = qobject_cast<QComboBox*>(table_->cellWidget(row, 2)))
      box->setCurrentIndex(index);
}

void importAttributesCommand(QWidget* parent, Store& store, ProjectFiles& files) {
  std::optional<OpenedProject> source;
  try {
    source = files.pickProject(harv::tr("Import attributes from…"));
  } catch (const std::exception& e) {
    store.flash(fill(harv::tr("Could not import attributes: {error}"), {{"error", e.what()}}));
    return;
  }
  // No project picked ends the command without a message.
  if (!source) return;
  const std::string name = fileNameOf(source->path);
  AttributeImportDialog dialog(store.project(), source->project, name, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    // The ticks and answers are read from the dialog's widgets, which still exist after exec()
    // returns because the dialog lives on this stack frame.
    store.flash(importAttributesInto(store, source->project, name, dialog.categories(),
                                     dialog.resolutions()));
  } catch (const std::exception& e) {
    store.flash(fill(harv::tr("Could not import attributes: {error}"), {{"error", e.what()}}));
  }
}

}  // namespace harv
