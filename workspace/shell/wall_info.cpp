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

const Json& topOf(const Json& wall) {
  static const Json none = Json::object();
  auto it = wall.find("top");
  return it != wall.end() && it->is_object() ? *it : none;
}

std::string topMode(const Json& wall) {
  const std::string mode = textField(topOf(wall), "mode");
  return mode.empty() ? "height" : mode;
}

double wallLength(const Json& wall) {
  const std::optional<Point> a = readPoint(wall.value("a", Json())),
                             b = readPoint(wall.value("b", Json()));
  return a && b ? distance(*a, *b) : 0;
}

// The value every wall shares; nullopt when they differ.
template <class T, class F>
std::optional<T> shared(const std::vector<const Json*>& walls, F value) {
  std::optional<T> out;
  for (const Json* w : walls) {
    const T v = value(*w);
    if (out && !(*out == v)) return std::nullopt;
    out = v;
  }
  return out;
}

void showNumber(QLineEdit* field, std::optional<double> v) { showLength(*field, v); }
void choose(QComboBox* box, const QString& data) { chooseByData(*box, data); }

}  // namespace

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
  connect(ref_, &QComboBox::activated, this, [this] {
    const std::string ref = ref_->currentData().toString().toStdString();
    editWalls(kLabelReferenceLine, [&](Json& w) { w["ref"] = ref; });
  });
  connect(length_, &QLineEdit::editingFinished, this, [this] {
    typed(length_, [this](double length) {
      length = std::max(length, kMinWallLength);
      editWalls(
          kLabelWallLength,
          [&](Json& w) {
            const std::optional<Point> a = readPoint(w.value("a", Json())),
                                       b = readPoint(w.value("b", Json()));
            if (!a || !b || distance(*a, *b) <= 0) return;
            writePoint(w["b"], *a + unit(*b - *a) * length);
          },
          true);
    });
  });
  connect(top_, &QComboBox::activated, this, [this] { topChosen(); });
  connect(offset_, &QLineEdit::editingFinished, this, [this] {
    typed(offset_, [this](double v) {
      editWalls(kLabelWallTopOffset, [&](Json& w) { setNumber(w["top"], "offset", v); });
    });
  });
  connect(height_, &QLineEdit::editingFinished, this, [this] {
    typed(height_, [this](double v) {
      editWalls(kLabelWallHeight, [&](Json& w) { setNumber(w["top"], "height", v); });
    });
  });
  connect(objects_, &QCheckBox::toggled, this, [this](bool on) {
    editWalls(on ? kLabelTopCutToObjects : kLabelTopNotCutToObjects, [&](Json& w) {
      if (on)
        w["top"]["objects"] = true;
      else if (w["top"].is_object())
        w["top"].erase("objects");
    });
  });
  connect(computed_, &QLineEdit::editingFinished, this,
          [this] { typed(computed_, [this](double v) { setComputedHeight(v); }); });
  connect(onFrame_, &QComboBox::activated, this, [this] {
    const bool on = onFrame_->currentData().toBool();
    editWalls(kLabelWallOnFrame, [&](Json& w) {
      if (on)
        w["onFrame"] = true;
      else
        w.erase("onFrame");
    });
  });
  connect(bottom_, &QLineEdit::editingFinished, this, [this] {
    typed(bottom_, [this](double v) {
      editWalls(kLabelWallBottom, [&](Json& w) {
        setNumber(w, "bottomOffset", v);
        w.erase("onFrame");
      });
    });
  });
  connect(structure_, &QComboBox::activated, this, [this] {
    const std::string role = structure_->currentData().toString().toStdString();
    editWalls(kLabelStructure, [&](Json& w) { w["structure"] = role; });
  });

  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

WallInfo::~WallInfo() { store_.unsubscribe(subscription_); }

std::vector<std::string> WallInfo::wallIds() const {
  std::vector<std::string> out;
  for (const std::string& id : store_.state().selection)
    if (const Json* el = store_.project().element(id); el && textField(*el, "kind") == "wall")
      out.push_back(id);
  return out;
}

void WallInfo::refresh() {
  const Project& project = store_.project();
  std::vector<const Json*> walls;
  for (const std::string& id : wallIds()) walls.push_back(project.element(id));
  if (walls.empty()) return;
  const Json& first = *walls.front();

  const std::optional<std::string> buildUp =
      shared<std::string>(walls, [](const Json& w) { return textField(w, "buildUp"); });
  const Json* record = buildUp ? findById(project, "buildUps", *buildUp) : nullptr;
  buildUp_->setText(record ? q(textField(*record, "name")) : buildUp ? q(*buildUp) : QString("…"));

  const auto ref = shared<std::string>(walls, [](const Json& w) {
    const std::string r = textField(w, "ref");
    return r.empty() ? std::string("core") : r;
  });
  choose(ref_, ref ? q(*ref) : QString());
  showNumber(length_, shared<double>(walls, wallLength));

  // The top: a fixed height, up to the roof, or linked to any story but the wall's own.
  const auto mode = shared<std::string>(walls, [](const Json& w) {
    const std::string m = topMode(w);
    return m == "story" ? "story:" + textField(topOf(w), "story") : m;
  });
  {
    const QSignalBlocker block(top_);
    top_->clear();
    top_->addItem(t("Height"), "height");
    top_->addItem(t("Up to roof"), "roof");
    for (const Json* story : storiesByLevel(project))
      if (storyId(*story) != textField(first, "story"))
        top_->addItem(q(fill(harv::tr("{story} (linked)"), {{"story", storyName(*story)}})),
                      q("story:" + storyId(*story)));
    top_->setCurrentIndex(mode ? top_->findData(q(*mode)) : -1);
  }
  const std::string m = mode ? mode->substr(0, mode->find(':')) : std::string();
  showNumber(offset_, shared<double>(
                          walls, [](const Json& w) { return numberField(topOf(w), "offset", 0); }));
  showNumber(height_, shared<double>(
                          walls, [](const Json& w) { return numberField(topOf(w), "height", 0); }));
  form_->setRowVisible(offset_, m == "story");
  form_->setRowVisible(height_, m == "height" || m == "roof");
  if (auto* label = qobject_cast<QLabel*>(form_->labelForField(height_)))
    label->setText(m == "roof" ? t("Height if no roof above") : t("Wall height"));
  {
    const QSignalBlocker block(objects_);
    objects_->setChecked(flagField(topOf(first), "objects"));
  }

  // Bottom → top: one number for a flat top, the range where the top varies along the wall.
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < walls.size(); ++i) {
    const double bottom = wallBottom(project, *walls[i]);
    const auto [top0, top1] = wallTopRange(project, *walls[i]);
    lo = i == 0 ? top0 - bottom : std::min(lo, top0 - bottom);
    hi = i == 0 ? top1 - bottom : std::max(hi, top1 - bottom);
  }
  const bool flat = hi - lo < kSameHeight;
  {
    const QSignalBlocker block(computed_);
    computed_->setText(flat ? mm(lo) : mm(lo) + " – " + mm(hi));
    computed_->setReadOnly(!flat);
  }

  const Json& frame = project.get("frame");
  form_->setRowVisible(onFrame_, frame.is_object() && flagField(frame, "on"));
  const auto onFrame = shared<bool>(walls, [](const Json& w) { return flagField(w, "onFrame"); });
  {
    const QSignalBlocker block(onFrame_);
    onFrame_->setCurrentIndex(onFrame ? (*onFrame ? 0 : 1) : -1);
  }
  showNumber(bottom_, shared<double>(
                          walls, [](const Json& w) { return numberField(w, "bottomOffset", 0); }));
  const auto structure =
      shared<std::string>(walls, [](const Json& w) { return textField(w, "structure"); });
  choose(structure_, structure ? q(*structure) : QString());
}

void WallInfo::editWalls(std::string_view label, const std::function<void(Json&)>& change,
                         bool clamp) {
  const std::vector<std::string> ids = wallIds();
  if (ids.empty()) return;
  applyAndFlash(store_, label, [&](Draft& d) {
    for (const std::string& id : ids)
      d.editElement(id, [&](Json& w) {
        if (!w.contains("top") || !w["top"].is_object()) w["top"] = Json::object();
        change(w);
      });
    // A shorter wall must not leave its doors and windows sticking out past its end.
    if (clamp) clampOpenings(d, ids);
    return std::string();
  });
  // Also after a refused or empty change: the fields show the walls again, not what was typed.
  refresh();
}

void WallInfo::typed(QLineEdit* field, const std::function<void(double)>& use) {
  if (field->isReadOnly()) return;
  if (const std::optional<double> v = typedNumber(store_, *field))
    use(*v);
  else
    refresh();
}

void WallInfo::topChosen() {
  const QString choice = top_->currentData().toString();
  const Project& project = store_.project();
  editWalls(kLabelWallTop, [&](Json& w) {
    Json& top = w["top"];
    // The fields of the other modes stay as written, so switching back restores them; a wall
    // that never had a height takes the one it has now.
    if (!top.contains("height")) {
      const Json& wall = *project.element(textField(w, "id"));
      const double floor = wallBottom(project, wall) - numberField(wall, "bottomOffset", 0);
      setNumber(top, "height", wallTopRange(project, wall).second - floor);
    }
    if (!top.contains("offset")) top["offset"] = 0;
    if (choice.startsWith("story:")) {
      top["mode"] = "story";
      top["story"] = choice.mid(6).toStdString();
    } else {
      top["mode"] = choice.toStdString();
      top.erase("story");
    }
  });
}

void WallInfo::setComputedHeight(double height) {
  const Project& project = store_.project();
  // The top moves by the difference: the offset of a linked top, else the (fallback) height.
  editWalls(topMode(*project.element(wallIds().front())) == "story" ? kLabelWallTopOffset
                                                                    : kLabelWallHeight,
            [&](Json& w) {
              const Json& wall = *project.element(textField(w, "id"));
              const double delta =
                  height - (wallTopRange(project, wall).second - wallBottom(project, wall));
              Json& top = w["top"];
              if (topMode(wall) == "story") {
                setNumber(top, "offset", numberField(top, "offset", 0) + delta);
                w.erase("onFrame");
              } else {
                setNumber(top, "height", numberField(top, "height", 0) + delta);
              }
            });
}

BuildUpPicker* WallInfo::openPicker() {
  if (!picker_) {
    picker_ = new BuildUpPicker(store_, this);
    picker_->setWindowFlags(Qt::Popup);
    picker_->setUses({"wall"});
    picker_->picked = [this](const std::string& id) {
      picker_->close();
      editWalls(kLabelChangeBuildUp, [&](Json& w) { w["buildUp"] = id; });
    };
  }
  const std::vector<std::string> ids = wallIds();
  if (!ids.empty())
    picker_->setCurrent(textField(*store_.project().element(ids.front()), "buildUp"));
  picker_->move(buildUp_->mapToGlobal(QPoint(0, buildUp_->height())));
  picker_->show();
  return picker_;
}

}  // namespace harv
