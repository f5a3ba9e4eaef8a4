/*
 * Keeps the story table and the level settings in step with the store in both directions. Store
 * changes come in through the subscription, and refresh() writes them into the widgets with their
 * signals blocked; user input comes in through widget signals and goes to the model operations as
 * a change on a Draft, mostly by way of edit(). The blocking keeps the two directions from feeding
 * each other. The current row and the store's current story mirror each other as well, and
 * handlers find their story by id, so they do not depend on the row order.
 */
#include "workspace/shell/story_panel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
// At most 12 significant digits and no trailing zeros: 2800.0 is shown as 2800 and 2800.5 as
// 2800.5.
QString mm(double v) { return QString::number(v, 'g', 12); }

// The link counts as off when the project has no `frame` object or the object has no `on`.
bool frameOn(const Project& project) {
  const Json& frame = project.get("frame");
  return frame.is_object() && frame.value("on", false);
}

// Sets `key` of the top-level record `top` (made an object when it is not one).
void setInRecord(Draft& d, std::string_view top, const char* key, Json value) {
  // `value` is moved into the record, so the callback is good for a single run.
  d.edit(top, [&](Json& record) {
    if (!record.is_object()) record = Json::object();
    record[key] = std::move(value);
  });
}

}  // namespace

// Builds and fills the widgets first, then connects their signals, and subscribes to the store
// last, because refresh() writes to nearly every widget and needs them all to exist.
StoryPanel::StoryPanel(Store& store, QWidget* parent)
    : QWidget(parent), confirm(askWithMessageBox(this)), store_(store) {
  setObjectName("storyPanel");
  setWindowTitle(t("Story settings"));
  // The headings stand in the order of the Column enum, whose values serve as column numbers in
  // refresh(), showPost() and cellEdited().
  table_ = recordTable("storyTable", {t("Name"), t("Level"), t("FL from GL (mm)"), t("Height (mm)"),
                                      t("Ceiling (mm)"), t("Post (mm)")});

  // This choice lives only in the widget. refresh() never sets it, so it survives project changes
  // for as long as the panel exists.
  moveAbove_ = named<QCheckBox>("moveAbove", t("Move the stories above"));
  moveAbove_->setChecked(true);
  addAbove_ = named<QPushButton>("addAbove", t("Add story above"));
  addBelow_ = named<QPushButton>("addBelow", t("Add story below"));
  delete_ = named<QPushButton>("deleteStory", t("Delete story"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addAbove_);
  buttons->addWidget(addBelow_);
  buttons->addWidget(delete_);
  buttons->addStretch(1);

  // Both combo boxes are filled before they are connected: the first addItem() moves the index
  // from -1 to 0, which would otherwise run an edit while the panel is being built. The item order
  // matters too, since refresh() selects by position (0 or 1) while the handlers store the item
  // data.
  datum_ = named<QComboBox>("datumChoice");
  datum_->addItem(t("1FL (lowest floor)"), "1FL");
  datum_->addItem(t("GL (design ground level)"), "GL");
  flRef_ = named<QComboBox>("flRefChoice");
  flRef_->addItem(t("Top of the finished floor"), "finish");
  flRef_->addItem(t("Top of the floor ply"), "ply");
  frameOn_ = named<QCheckBox>("frameLink", t("Link floor levels to the timber frame"));
  putOnFrame_ = named<QPushButton>("putOnFrame", t("Put all walls, posts and stems on the frame"));
  auto* form = new QFormLayout;
  form->addRow(t("Levels from"), datum_);
  form->addRow(t("FL is"), flRef_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(moveAbove_);
  layout->addLayout(buttons);
  layout->addLayout(form);
  layout->addWidget(frameOn_);
  layout->addWidget(putOnFrame_);

  connect(table_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { cellEdited(item); });
  // Choosing a row makes its story the current one. The signal also comes when only the column
  // changes, and the comparison keeps such a move from setting the store again.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    const std::string id = rowId(*table_, row).toStdString();
    if (!id.empty() && id != store_.state().story) store_.set({.story = id});
  });
  connect(addAbove_, &QPushButton::clicked, this, [this] { addAbove(); });
  connect(addBelow_, &QPushButton::clicked, this, [this] { addBelow(); });
  connect(delete_, &QPushButton::clicked, this, [this] { deleteCurrent(); });
  connect(putOnFrame_, &QPushButton::clicked, this, [this] { putOnFrame(); });
  connect(datum_, &QComboBox::currentIndexChanged, this, [this] {
    const std::string value = datum_->currentData().toString().toStdString();
    edit("Level datum", [&](Draft& d) {
      setInRecord(d, "levels", "displayDatum", value);
      return std::string();
    });
  });
  connect(flRef_, &QComboBox::currentIndexChanged, this, [this] {
    const std::string value = flRef_->currentData().toString().toStdString();
    edit("FL reference", [&](Draft& d) {
      setInRecord(d, "levels", "flRef", value);
      return std::string();
    });
  });
  connect(frameOn_, &QCheckBox::toggled, this, [this](bool on) {
    edit("Timber-frame level link", [&](Draft& d) {
      setInRecord(d, "frame", "on", on);
      return std::string();
    });
  });

  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The subscribed callback holds `this`, so it has to be gone before the panel is.
StoryPanel::~StoryPanel() { store_.unsubscribe(subscription_); }

void StoryPanel::refresh() {
  const Project& project = store_.project();
  const bool linked = frameOn(project);
  std::vector<const Json*> stories = storiesByLevel(project);
  // The list comes lowest story first; reversed, the top row is the highest story.
  std::reverse(stories.begin(), stories.end());
  {
    // Items are updated in place: a refresh may come from inside the table's own edit signal.
    const QSignalBlocker block(table_);
    table_->setRowCount(static_cast<int>(stories.size()));
    table_->setColumnHidden(kPost, !linked);
    // Stays -1 when the store's current story matches no row, and the table's current cell is then
    // left as it is.
    int current = -1;
    for (int row = 0; row < static_cast<int>(stories.size()); ++row) {
      const Json& story = *stories[static_cast<std::size_t>(row)];
      const std::string id = storyId(story);
      if (id == store_.state().story) current = row;
      // One text for each column from kName to kCeiling, in that order; the post column holds a
      // widget and is filled by showPost().
      const QStringList texts = {q(storyName(story)), q(storyLabel(project, story, false)),
                                 mm(storyElevation(story)), mm(storyHeight(story)),
                                 mm(storyCeiling(story))};
      showRow(*table_, row, texts, q(id), {kLevel});
      showPost(row, story, linked);
    }
    // Keeps the column the user is working in. With no current cell currentColumn() is -1, and the
    // first column is used.
    if (current >= 0)
      table_->setCurrentCell(current, table_->currentColumn() >= 0 ? table_->currentColumn() : 0);
  }
  // These widgets run edit() when they change. Without the blockers, showing a project would write
  // its own values back as new edits.
  const QSignalBlocker blockMove(moveAbove_), blockDatum(datum_), blockRef(flRef_),
      blockFrame(frameOn_);
  datum_->setCurrentIndex(levelDatum(project) == LevelDatum::Ground ? 1 : 0);
  const Json& levels = project.get("levels");
  // Everything other than `ply`, a missing `levels` record included, is shown as the finished
  // floor.
  flRef_->setCurrentIndex(levels.is_object() && levels.value("flRef", "") == "ply" ? 1 : 0);
  frameOn_->setChecked(linked);
}

// Brings the post cell of one row in line with its story: no box while the frame link is off,
// otherwise a box refilled with the lengths postChoices() offers for that story.
void StoryPanel::showPost(int row, const Json& story, bool linked) {
  auto* box = qobject_cast<QComboBox*>(table_->cellWidget(row, kPost));
  if (!linked) {
    if (box) table_->removeCellWidget(row, kPost);
    return;
  }
  const std::string id = storyId(story);
  if (!box) {
    box = named<QComboBox>("postChoice");
    table_->setCellWidget(row, kPost, box);
  }
  // The combo box of a row is reused; its story is whatever the row shows now.
  box->disconnect(this);
  // Clearing, filling and selecting each move the index, and none of these moves is a choice by
  // the user.
  const QSignalBlocker block(box);
  box->clear();
  // This entry carries no data, which is how postChosen() tells it from a length.
  box->addItem(t("manual"));
  for (double length : postChoices(story)) box->addItem(mm(length), length);
  const bool hasPost = story.contains("post") && story["post"].is_number();
  // A stored length that is not among the choices makes findData() return -1, so the box shows no
  // entry instead of wrongly showing "manual".
  box->setCurrentIndex(hasPost ? box->findData(story["post"].get<double>()) : 0);
  connect(box, &QComboBox::currentIndexChanged, this, [this, id, box] { postChosen(id, box); });
}

void StoryPanel::postChosen(const std::string& storyId, QComboBox* box) {
  // Read before the edit, because the refresh that the edit brings refills this same box. "manual"
  // gives an invalid QVariant and so an empty optional; an entry for 2800 gives 2800.0.
  const QVariant value = box->currentData();
  const std::optional<double> post =
      value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
  edit(kLabelPostLength, [&](Draft& d) {
    setStoryPost(d, storyId, post);
    return std::string();
  });
}

// Sorts an edit by its column. The name is handled first and stays text, so a story may be called
// "2"; the other columns need a number in mm.
void StoryPanel::cellEdited(QTableWidgetItem* item) {
  const std::string id = item->data(Qt::UserRole).toString().toStdString();
  const QString typed = item->text().trimmed();
  const int column = item->column();
  if (column == kName) {
    const std::string name = typed.toStdString();
    edit(kLabelRenameStory, [&](Draft& d) {
      renameStory(d, id, name);
      return std::string();
    });
    return;
  }
  bool number = false;
  const double value = typed.toDouble(&number);
  if (!number || !std::isfinite(value)) {
    store_.flash(harv::tr("Type a length in mm."));
    refresh();
    return;
  }
  const bool moveAbove = moveAbove_->isChecked();
  if (column == kElevation)
    edit(kLabelStoryLevel, [&](Draft& d) { return setStoryLevel(d, id, value, moveAbove); });
  else if (column == kHeight)
    edit(kLabelStoryHeight, [&](Draft& d) { return setStoryHeight(d, id, value, moveAbove); });
  else if (column == kCeiling)
    edit(kLabelStoryCeiling, [&](Draft& d) {
      setStoryCeiling(d, id, value);
      return std::string();
    });
}

// `op` works on the draft and returns the text to flash; operations with nothing to tell return an
// empty string.
void StoryPanel::edit(std::string_view label, const std::function<std::string(Draft&)>& op) {
  applyAndFlash(store_, label, op);
  // Also after a refused or empty change: the table shows the project again, not what was typed.
  refresh();
}

// `added` is filled inside the callback and read after it. The new story becomes current only when
// the change was made, so a refusal leaves the user on the same story.
void StoryPanel::addAbove() {
  const std::string current = store_.state().story;
  const bool moveAbove = moveAbove_->isChecked();
  AddedStory added;
  const bool changed = applyAndFlash(store_, kLabelAddStoryAbove, [&](Draft& d) {
    added = addStoryAbove(d, current, moveAbove, workspaceIds().fn());
    return added.message;
  });
  if (changed) store_.set({.story = added.id});
}

// Unlike addAbove(), this depends on neither the current story nor the "Move the stories above"
// box.
void StoryPanel::addBelow() {
  AddedStory added;
  const bool changed = applyAndFlash(store_, kLabelAddStoryBelow, [&](Draft& d) {
    added = addStoryBelow(d, workspaceIds().fn());
    return added.message;
  });
  if (changed) store_.set({.story = added.id});
}

void StoryPanel::deleteCurrent() {
  const std::string current = store_.state().story;
  // An empty question means that no confirmation is needed. When there is a question, an unset
  // `confirm` counts as a no and nothing is deleted.
  const std::string question = deleteStoryConfirmText(store_.project(), current);
  // The only story is refused by the operation itself, without asking first.
  if (!question.empty() && storiesByLevel(store_.project()).size() > 1 &&
      !(confirm && confirm(question)))
    return;
  applyAndFlash(store_, kLabelDeleteStory, [&](Draft& d) {
    deleteStory(d, current);
    return std::string();
  });
  // Looking the story up again covers both outcomes: after a refusal it still exists and stays
  // current, and once it is gone storyToShow() names the one to show instead.
  if (!findStory(store_.project(), current))
    store_.set({.story = storyToShow(store_.project(), current, std::nullopt)});
}

// Goes through the elements of the whole project, not just those of the current story.
void StoryPanel::putOnFrame() {
  int marked = 0;
  applyAndFlash(store_, "Put on the frame", [&](Draft& d) {
    for (const JsonPtr& el : d.project().elements()) {
      const std::string kind = el->value("kind", "");
      // Elements already on the frame are neither rewritten nor counted: with 10 walls of which 4
      // are marked, the message says 6.
      if ((kind == "wall" || kind == "column") && !el->value("onFrame", false)) {
        d.editElement(el->value("id", ""), [](Json& e) { e["onFrame"] = true; });
        ++marked;
      }
    }
    return fill(harv::tr("{n} walls and posts put on the frame."), {{"n", std::to_string(marked)}});
  });
}

}  // namespace harv
