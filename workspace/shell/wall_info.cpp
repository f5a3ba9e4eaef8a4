/*
 * Fills a form from the selected walls and turns each user input into an edit of all of them.
 * refresh() reads the walls from the store and writes the fields; the constructor wires each field
 * to a handler, which passes its value through editWalls() to the draft. Typed fields first go
 * through typed(), which parses the text or restores the field. The store subscription and
 * editWalls() both lead back to refresh(), so setting a field from code must not start another
 * edit.
 */
#include "workspace/shell/wall_info.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>
#include <optional>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall.hpp"
#include "workspace/model/wall_edits.hpp"
#include "workspace/model/wall_heights.hpp"
#include "workspace/shell/build_up_picker.hpp"
#include "workspace/shell/panel_widgets.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
QString mm(double v) { return q(gridread::shortNumber(v, 1)); }

// Heights closer than this are one height (a flat top).
constexpr double kSameHeight = 0.05;

// The value every wall shares; nullopt when they differ.
template <class T, class F>
std::optional<T> shared(const std::vector<Wall>& walls, F value) {
  std::optional<T> out;
  for (const Wall& w : walls) {
    const T v = value(w);
    // Stops at the first value that differs from the one before: 2500, 2500, 2700 ends at the
    // third wall. An empty list also gives nullopt, as no value was ever stored.
    if (out && !(*out == v)) return std::nullopt;
    out = v;
  }
  return out;
}

void showNumber(QLineEdit* field, std::optional<double> v) { showLength(*field, v); }
void choose(QComboBox* box, const QString& data) { chooseByData(*box, data); }

}  // namespace

// Builds the fields, lays them out, connects them and then fills them. The data strings given to
// the combo boxes are what the handlers pass to the edits and what refresh() looks up again, so
// both sides must use the same spelling. The store is kept by reference and must outlive this
// widget, because the destructor still uses it.
WallInfo::WallInfo(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("wallInfo");
  buildUp_ = named<QPushButton>("wallBuildUp");
  buildUp_->setToolTip(t("Change build-up"));
  ref_ = named<QComboBox>("wallRef");
  ref_->addItem(t("Outside"), "outside");
  ref_->addItem(t("Core"), "core");
  ref_->addItem(t("Inside"), "inside");
  length_ = named<QLineEdit>("wallLength");
  top_ = named<QComboBox>("wallTop");
  offset_ = named<QLineEdit>("wallTopOffset");
  height_ = named<QLineEdit>("wallHeight");
  objects_ = named<QCheckBox>("wallTopObjects", t("Cut to objects"));
  computed_ = named<QLineEdit>("wallComputedHeight");
  onFrame_ = named<QComboBox>("wallOnFrame");
  // The order of these two items matters: refresh() selects them by position, 0 for on the frame
  // and 1 for free.
  onFrame_->addItem(t("Frame"), true);
  onFrame_->addItem(t("Free"), false);
  bottom_ = named<QLineEdit>("wallBottom");
  structure_ = named<QComboBox>("wallStructure");
  structure_->addItem(t("Bearing"), "load-bearing");
  structure_->addItem(t("Non-bearing"), "non-bearing");

  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->addRow(t("Build-up"), buildUp_);
  form_->addRow(t("Reference line"), ref_);
  form_->addRow(t("Wall length"), length_);
  form_->addRow(t("Wall top"), top_);
  form_->addRow(t("Wall top offset"), offset_);
  form_->addRow(t("Wall height"), height_);
  form_->addRow(QString(), objects_);
  form_->addRow(t("Height bottom → top"), computed_);
  form_->addRow(t("Wall on frame"), onFrame_);
  form_->addRow(t("Wall bottom"), bottom_);
  form_->addRow(t("Structure"), structure_);

  connect(buildUp_, &QPushButton::clicked, this, [this] { openPicker(); });
  // Qt emits activated only when the user picks an entry, not when code changes the index, so
  // refresh() can set the box without starting an edit.
  connect(ref_, &QComboBox::activated, this, [this] {
    const std::string ref = ref_->currentData().toString().toStdString();
    editWalls(kLabelReferenceLine, [&](Draft& d, const WallIds& ids) { setWallRef(d, ids, ref); });
  });
  // Qt emits editingFinished on Enter and when the field loses focus, but not for setText, so
  // filling the field from refresh() does not count as typing.
  connect(length_, &QLineEdit::editingFinished, this, [this] {
    typed(length_, [this](double length) {
      editWalls(kLabelWallLength,
                [&](Draft& d, const WallIds& ids) { setWallLength(d, ids, length); });
    });
  });
  connect(top_, &QComboBox::activated, this, [this] { topChosen(); });
  connect(offset_, &QLineEdit::editingFinished, this, [this] {
    typed(offset_, [this](double v) {
      editWalls(kLabelWallTopOffset,
                [&](Draft& d, const WallIds& ids) { setWallTopOffset(d, ids, v); });
    });
  });
  connect(height_, &QLineEdit::editingFinished, this, [this] {
    typed(height_, [this](double v) {
      editWalls(kLabelWallHeight, [&](Draft& d, const WallIds& ids) { setWallHeight(d, ids, v); });
    });
  });
  // Unlike activated, toggled also fires when code calls setChecked with a new state. That is why
  // refresh() blocks this box's signals while setting it.
  connect(objects_, &QCheckBox::toggled, this, [this](bool on) {
    editWalls(on ? kLabelTopCutToObjects : kLabelTopNotCutToObjects,
              [&](Draft& d, const WallIds& ids) { setWallTopCutToObjects(d, ids, on); });
  });
  connect(computed_, &QLineEdit::editingFinished, this,
          [this] { typed(computed_, [this](double v) { setComputedHeight(v); }); });
  connect(onFrame_, &QComboBox::activated, this, [this] {
    const bool on = onFrame_->currentData().toBool();
    editWalls(kLabelWallOnFrame, [&](Draft& d, const WallIds& ids) { setWallOnFrame(d, ids, on); });
  });
  connect(bottom_, &QLineEdit::editingFinished, this, [this] {
    typed(bottom_, [this](double v) {
      editWalls(kLabelWallBottom, [&](Draft& d, const WallIds& ids) { setWallBottom(d, ids, v); });
    });
  });
  connect(structure_, &QComboBox::activated, this, [this] {
    const std::string role = structure_->currentData().toString().toStdString();
    editWalls(kLabelStructure,
              [&](Draft& d, const WallIds& ids) { setWallStructure(d, ids, role); });
  });

  // The callback captures this, so the id is kept for the destructor. The direct refresh after it
  // fills the fields without waiting for a first store change.
  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// Ends the subscription before the object goes away; otherwise the store would call refresh() on a
// destroyed widget.
WallInfo::~WallInfo() { store_.unsubscribe(subscription_); }

// Walks the selection in its own order and drops ids that have no element in the project or belong
// to something other than a wall. The order matters because refresh() and openPicker() take the
// first id as representative.
std::vector<std::string> WallInfo::wallIds() const {
  std::vector<std::string> out;
  for (const std::string& id : store_.state().selection)
    if (const Json* el = store_.project().element(id); el && isWall(*el))
      out.push_back(id);
  return out;
}

// Reads every selected wall once, then derives each field from that list. The elements and walls
// vectors run in parallel: index i is the same wall in both, which the height loop below depends
// on.
void WallInfo::refresh() {
  const Project& project = store_.project();
  std::vector<const Json*> elements;
  std::vector<Wall> walls;
  for (const std::string& id : wallIds()) {
    elements.push_back(project.element(id));
    walls.push_back(*readWall(*elements.back()));
  }
  // With no wall selected the fields keep their last contents, and the code below may rely on a
  // first wall.
  if (walls.empty()) return;
  const Wall& first = walls.front();

  const std::optional<std::string> buildUp =
      shared<std::string>(walls, [](const Wall& w) { return w.buildUp; });
  const Json* record = buildUp ? findById(project, "buildUps", *buildUp) : nullptr;
  // Three cases: the record's name when the walls share a build-up that exists, the bare id when
  // they share one without a record, and an ellipsis when they differ.
  buildUp_->setText(record ? q(textField(*record, "name")) : buildUp ? q(*buildUp) : QString("…"));

  const auto ref = shared<std::string>(walls, [](const Wall& w) { return w.refLine(); });
  choose(ref_, ref ? q(*ref) : QString());
  showNumber(length_, shared<double>(walls, [](const Wall& w) { return w.length(); }));

  // The top: a fixed height, up to the roof, or linked to any story but the wall's own.
  const auto mode = shared<std::string>(walls, [](const Wall& w) {
    // A linked top carries its story in the value, so walls linked to different stories count as
    // different. A top linked to story s2 gives "story:s2"; the other modes stay plain words such
    // as "roof". The result matches the item data built below.
    const std::string m = w.topOrNone().modeOrHeight();
    return m == "story" ? "story:" + w.topOrNone().story : m;
  });
  {
    // The list is rebuilt on each refresh because its stories come from the project and leave out
    // the first wall's own story. Clearing and refilling changes the current index several times,
    // and those signals must not get out.
    const QSignalBlocker block(top_);
    top_->clear();
    top_->addItem(t("Height"), "height");
    top_->addItem(t("Up to roof"), "roof");
    for (const Json* story : storiesByLevel(project))
      if (storyId(*story) != first.story)
        top_->addItem(q(fill(harv::tr("{story} (linked)"), {{"story", storyName(*story)}})),
                      q("story:" + storyId(*story)));
    // Index -1 leaves the box without a selection, both when the walls differ and when findData
    // finds no matching entry.
    top_->setCurrentIndex(mode ? top_->findData(q(*mode)) : -1);
  }
  // Cuts the story id off again: "story:s2" becomes "story". "height" has no colon, so find
  // returns npos and substr keeps the whole word. Differing walls give an empty string, which
  // hides both rows below.
  const std::string m = mode ? mode->substr(0, mode->find(':')) : std::string();
  showNumber(offset_,
             shared<double>(walls, [](const Wall& w) { return w.topOrNone().offsetOr0(); }));
  showNumber(height_, shared<double>(
                          walls, [](const Wall& w) { return w.topOrNone().height.value_or(0); }));
  form_->setRowVisible(offset_, m == "story");
  // The height stays visible for a top up to the roof, because there it serves as the fallback,
  // and the label is changed to say so.
  form_->setRowVisible(height_, m == "height" || m == "roof");
  if (auto* label = qobject_cast<QLabel*>(form_->labelForField(height_)))
    label->setText(m == "roof" ? t("Height if no roof above") : t("Wall height"));
  {
    const QSignalBlocker block(objects_);
    objects_->setChecked(first.topOrNone().objects);
  }

  // Bottom → top: one number for a flat top, the range where the top varies along the wall.
  double lo = 0, hi = 0;
  // Widens one range over all walls, each measured from its own bottom. The first wall sets both
  // ends, so the starting zeros never count. One wall from 0 to 2500 and another from 100 to 2800
  // give lo 2500 and hi 2700.
  for (std::size_t i = 0; i < walls.size(); ++i) {
    const double bottom = wallBottom(project, *elements[i]);
    const auto [top0, top1] = wallTopRange(project, *elements[i]);
    lo = i == 0 ? top0 - bottom : std::min(lo, top0 - bottom);
    hi = i == 0 ? top1 - bottom : std::max(hi, top1 - bottom);
  }
  const bool flat = hi - lo < kSameHeight;
  {
    const QSignalBlocker block(computed_);
    computed_->setText(flat ? mm(lo) : mm(lo) + " – " + mm(hi));
    // A range cannot be typed back as one height, so the field is editable only when flat. typed()
    // checks this flag and ignores a read-only field.
    computed_->setReadOnly(!flat);
  }

  const Json& frame = project.get("frame");
  // Whether a wall stands on the frame matters only when the project has a frame that is switched
  // on, so the row is hidden otherwise.
  form_->setRowVisible(onFrame_, frame.is_object() && flagField(frame, "on"));
  const auto onFrame = shared<bool>(walls, [](const Wall& w) { return w.onFrame; });
  {
    const QSignalBlocker block(onFrame_);
    onFrame_->setCurrentIndex(onFrame ? (*onFrame ? 0 : 1) : -1);
  }
  showNumber(bottom_, shared<double>(walls, [](const Wall& w) { return w.bottomOffset; }));
  const auto structure = shared<std::string>(walls, [](const Wall& w) { return w.structure; });
  choose(structure_, structure ? q(*structure) : QString());
}

// Common path of the edits in this panel: takes the selected wall ids once, runs the change on a
// draft under the given undo label and shows the result. Without a selected wall it does nothing.
void WallInfo::editWalls(std::string_view label,
                         const std::function<void(Draft&, const WallIds&)>& change) {
  const WallIds ids = wallIds();
  if (ids.empty()) return;
  applyAndFlash(store_, label, [&](Draft& d) {
    change(d, ids);
    // The callback's string result is left empty, as these edits have no message of their own.
    return std::string();
  });
  // Also after a refused or empty change: the fields show the walls again, not what was typed.
  refresh();
}

// Parses the field and hands the number on. Text that gives no number never reaches the edit;
// refresh() then puts the walls' value back in its place.
void WallInfo::typed(QLineEdit* field, const std::function<void(double)>& use) {
  if (field->isReadOnly()) return;
  if (const std::optional<double> v = typedNumber(store_, *field))
    use(*v);
  else
    refresh();
}

void WallInfo::topChosen() {
  const QString choice = top_->currentData().toString();
  const bool linked = choice.startsWith("story:");
  const std::string mode = linked ? std::string("story") : choice.toStdString();
  // Undoes the encoding of the item data: the prefix "story:" has six characters, so "story:s2"
  // gives mode "story" and story "s2". The other entries are modes already and pass an empty
  // story.
  const std::string story = linked ? choice.mid(6).toStdString() : std::string();
  editWalls(kLabelWallTop,
            [&](Draft& d, const WallIds& ids) { setWallTopMode(d, ids, mode, story); });
}

void WallInfo::setComputedHeight(double height) {
  // The top moves by the difference: the offset of a linked top, else the (fallback) height.
  const std::optional<Wall> first = readWall(*store_.project().element(wallIds().front()));
  // The undo label follows the first wall's top mode, while the edit itself is given all selected
  // walls.
  editWalls(first->topOrNone().modeOrHeight() == "story" ? kLabelWallTopOffset : kLabelWallHeight,
            [&](Draft& d, const WallIds& ids) { setWallBottomToTop(d, ids, height); });
}

// Creates the picker on first use and keeps it for later calls. It is a child of this widget, so
// Qt deletes it along with the panel.
BuildUpPicker* WallInfo::openPicker() {
  if (!picker_) {
    picker_ = new BuildUpPicker(store_, this);
    picker_->setWindowFlags(Qt::Popup);
    picker_->setUses({"wall"});
    picker_->picked = [this](const std::string& id) {
      picker_->close();
      editWalls(kLabelChangeBuildUp,
                [&](Draft& d, const WallIds& ids) { setWallBuildUp(d, ids, id); });
    };
  }
  const std::vector<std::string> ids = wallIds();
  // Several walls may have different build-ups; the picker then starts on that of the first one.
  if (!ids.empty())
    picker_->setCurrent(readWall(*store_.project().element(ids.front()))->buildUp);
  // Popups are placed in screen coordinates, so the button's lower left corner is mapped to the
  // screen and the list opens right below it.
  picker_->move(buildUp_->mapToGlobal(QPoint(0, buildUp_->height())));
  picker_->show();
  return picker_;
}

}  // namespace harv
