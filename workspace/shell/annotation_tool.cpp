/*
 * Turns clicks in the plan into annotation elements and shows a ghost of them beforehand. A tool
 * gathers snapped points in move() and down(), builds a Json of fields and hands it to
 * addFromTemplate(), which creates the element in a draft and selects it. overlay() passes fields
 * built the same way to ghostOf(), so preview and result come from one template.
 * AnnotationSettings writes per-tool settings into the store, and the text, level mark and label
 * tools read them again at each click and redraw, so panel and tools meet only in the store.
 */
#include "workspace/shell/annotation_tool.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QtCore/qnamespace.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/shell/panel_widgets.hpp"
#include "workspace/tools/element_ops.hpp"
#include "workspace/tools/kind_templates.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// The pick tolerance of the label's target, screen pixels.
constexpr double kTargetPx = 6;
// How far the dimension line of the ghost lies beyond the points while they are clicked,
// paper mm (× S).
constexpr double kGhostLineOffset = 8;

// The tools whose settings AnnotationSettings shows.
bool hasSettings(std::string_view tool) { return tool == "text" || tool == "levelmark" || tool == "label"; }

// The element `kind` would make from `fields` drawn as it will look; nothing when the template
// refuses the fields.
std::vector<Primitive> ghostOf(const ToolContext& ctx, std::string_view kind, const Json& fields) {
  // Runs on each redraw with whatever the pointer gives, so a refusal is normal here and is
  // swallowed without a message. The list is cleared in that case because the drawing may have
  // added part of the element before it threw.
  const StoreState& st = ctx.store.state();
  std::vector<Primitive> out;
  try {
    const Json el = annotationRecord(st.project, st.story, kind, fields);
    PlanOptions options;
    options.S = ctx.scale;
    drawAnnotationsPlan(st.project, st.story, ElementList{&el}, options, out);
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

// The settings' fields among `keys` that are set (texts non-empty, numbers finite).
Json chosenFields(const Json& settings, std::initializer_list<const char*> keys) {
  // A key that is left out lets the template's default apply, so an empty text or a non-finite
  // number must not be passed on as if the user had chosen it. Values that are neither text nor
  // number are dropped as well.
  Json out = Json::object();
  for (const char* key : keys) {
    auto it = settings.find(key);
    if (it == settings.end()) continue;
    if ((it->is_string() && !it->get<std::string>().empty()) || (it->is_number() && std::isfinite(it->get<double>())))
      out[key] = *it;
  }
  return out;
}

// Esc of the one-click tools: back to the Arrow tool.
bool escapeToArrow(const PlanKey& k, ToolContext& ctx) {
  if (k.key != Qt::Key_Escape) return false;
  backToArrow(ctx);
  return true;
}

std::optional<std::string> askWithDialog() {
  bool ok = false;
  const QString text =
      QInputDialog::getText(QApplication::activeWindow(), t("Text"), t("Text to place:"), QLineEdit::Normal, {}, &ok);
  // A text of blanks alone counts as cancelled. The trimming is for this test only; the text is
  // returned with its outer spaces as typed.
  if (!ok || text.trimmed().isEmpty()) return std::nullopt;
  return text.toStdString();
}

}  // namespace

// ---- shared ----

Json annotationRecord(const Project& project, std::string_view story, std::string_view kind, const Json& fields) {
  // The record is laid down in layers, and a later one wins: kind and story first, then what the
  // template makes, then the given fields. A "story" among the fields would therefore replace the
  // argument.
  const KindTemplate* tpl = kindTemplate(kind);
  if (!tpl) refuse("No template for " + std::string(kind) + ".");
  Json given = fields;
  const Json defaults = tpl->make(project, std::string(story), given);
  Json el = Json::object();
  el["kind"] = kind;
  el["story"] = std::string(story);
  for (auto it = defaults.begin(); it != defaults.end(); ++it) el[it.key()] = it.value();
  for (auto it = given.begin(); it != given.end(); ++it) el[it.key()] = it.value();
  return el;
}

bool addFromTemplate(ToolContext& ctx, std::string_view label, std::string_view kind, const Json& fields) {
  // The ids leave the draft callback through a captured variable, because the callback itself
  // returns just a string. Other exceptions from createElements() are rethrown as
  // std::invalid_argument, so that a refusal takes the same way as any other refused edit.
  const std::string story = ctx.store.state().story;
  std::vector<std::string> ids;
  const bool changed = applyAndFlash(ctx.store, label, [&](Draft& d) {
    try {
      ids = createElements(d, Json{{"kind", kind}, {"story", story}, {"fields", fields}}, workspaceIds().fn()).ids;
    } catch (const std::exception& e) {
      throw std::invalid_argument(e.what());  // refused: flashed, nothing changes
    }
    return std::string();
  });
  // Selecting waits until the draft has been applied, as the store does not know the new ids
  // before that.
  if (changed && !ids.empty()) selectIds(ctx, ids);
  return changed;
}

// Collects both ends of the story's walls and both jambs of the openings in them, and keeps the
// best candidate so far in `best`. A null result means that nothing lay within the tolerance.
Json dimensionRef(const Project& project, std::string_view story, Point p, double tolerance) {
  const BuildUpThicknesses thicknesses = buildUpThicknesses(project);
  Json best;
  double nearest = tolerance;
  // The nearest wins; of targets alike (two walls meeting at a corner) the first.
  auto consider = [&](Point at, const std::string& el, const char* end) {
    // The first hit may lie exactly on the tolerance; after that a candidate must be strictly
    // nearer. With a tolerance of 60, a first end at 60 is taken, a second at 60 is ignored and
    // one at 59 replaces it.
    if (const double d = distance(at, p); d < nearest || (best.is_null() && d <= nearest)) {
      nearest = d;
      best = Json{{"el", el}, {"end", end}};
    }
  };
  for (const JsonPtr& ptr : project.elements()) {
    const Json& el = *ptr;
    const std::string kind = textField(el, "kind");
    if (kind == "wall" && textField(el, "story") == story) {
      for (const char* end : {"a", "b"})
        if (const auto at = readPoint(el.value(end, Json()))) consider(*at, textField(el, "id"), end);
    } else if (isOpeningKind(kind)) {
      // An opening is placed by distances along its wall, so both its story and its points come
      // from the wall. With the wall's a at (0, 0), d = (1, 0) and an opening from 1000 to 1800,
      // the jambs are (1000, 0) and (1800, 0).
      const auto o = readOpening(el);
      const Json* wall = o ? project.element(o->wall) : nullptr;
      if (!wall || textField(*wall, "story") != story) continue;
      const auto g = wallGeometry(*wall, thicknesses);
      if (!g) continue;
      consider(g->a + g->d * o->start(), o->id, "start");
      consider(g->a + g->d * o->end(), o->id, "end");
    }
  }
  return best;
}

Point measuringDirection(const std::vector<Point>& pts, bool alongFirst) {
  // Two equal first points give no direction to normalise, so that case falls through to the
  // extents even when Shift is held.
  if (alongFirst && pts.size() >= 2 && distance(pts[0], pts[1]) > 0) return unit(pts[1] - pts[0]);
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (const Point& p : pts) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // Points (0, 0) and (3000, 400) span 3000 by 400 and are measured along x. Equal extents also
  // give x. The test for no points comes first because the extents are still infinite then.
  return pts.empty() || x1 - x0 >= y1 - y0 ? Point{1, 0} : Point{0, 1};
}

// Splits positions into a part along `u` and a part across it; `u` must have length 1 for this.
// The points give the range along `u`, `through` gives the place across it. For u = (1, 0), points
// (0, 0) and (3000, 500) and through (1200, -800), the range is 0 to 3000, the base is (0, -800)
// and the line runs from (0, -800) to (3000, -800).
std::pair<Point, Point> dimensionLine(const std::vector<Point>& pts, Point u, Point through) {
  double s0 = HUGE_VAL, s1 = -HUGE_VAL;
  for (const Point& p : pts) {
    s0 = std::min(s0, dot(p, u));
    s1 = std::max(s1, dot(p, u));
  }
  // Without points the range would stay infinite; both ends then fall on `through` itself.
  if (pts.empty()) s0 = s1 = dot(through, u);
  const Point base = through - u * dot(through, u);
  return {base + u * s0, base + u * s1};
}

// ---- dimension ----

namespace {

// The fields of a dimension of `pts` measured along `u` with its line through `through`.
Json dimensionFields(const std::vector<Point>& pts, Point u, Point through) {
  const auto [p, q] = dimensionLine(pts, u, through);
  return Json{{"pts", pointsRecord(pts)}, {"line", Json::array({pointRecord(p), pointRecord(q)})}};
}

}  // namespace

std::string DimensionTool::hint(const ToolContext&) const {
  if (placing_)
    return tr("Dimension: click where the dimension line lies · measured horizontally or vertically by the points' "
              "main direction, Shift+click: along the first two points · Esc cancels");
  return tr("Dimension: click the points to measure · Enter (or a click on the last point again) ends them · "
            "Backspace removes the last point · Esc cancels");
}

void DimensionTool::move(const PlanEvent& e, ToolContext& ctx) {
  hover_ = snappedPoint(e, ctx);
  // Kept for overlay(), which gets no event and still has to show the direction a Shift+click
  // would give.
  shift_ = e.shift;
  points_.hover(*hover_);
}

void DimensionTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  // From here on a click no longer adds a point. Shift is read from this very click, not from the
  // last move.
  if (placing_) return commit(snappedPoint(e, ctx), e.shift, ctx);
  polyClick(points_, e, ctx, [&](const std::vector<Point>& pts) {
    placed_ = pts;
    placing_ = true;
  });
}

bool DimensionTool::key(const PlanKey& k, ToolContext& ctx) {
  if (placing_) {
    if (k.key == Qt::Key_Escape) {
      cancel();
      return true;
    }
    if (k.key != Qt::Key_Backspace) return false;
    // Back to clicking points, without the last one.
    placed_.pop_back();
    // The points that are left go back through click(), so points_ holds the row again and placed_
    // can be emptied. This undoes what the end of the row did and leaves the user one point short
    // of it.
    for (const Point& p : placed_) points_.click(p, 0);
    placed_.clear();
    placing_ = false;
    return true;
  }
  return polyKey(points_, k, ctx, [&](const std::vector<Point>& pts) {
    placed_ = pts;
    placing_ = true;
  });
}

void DimensionTool::cancel() {
  points_.clear();
  placed_.clear();
  placing_ = false;
  hover_.reset();
}

void DimensionTool::commit(Point through, bool alongFirst, ToolContext& ctx) {
  // Copied first, because cancel() empties placed_. The tool is reset before the element is made,
  // so it is ready for the next dimension even if this one is refused.
  const std::vector<Point> pts = placed_;
  cancel();
  const StoreState& st = ctx.store.state();
  Json fields = dimensionFields(pts, measuringDirection(pts, alongFirst), through);
  Json refs = Json::array();
  bool linked = false;
  for (const Point& p : pts) {
    // One entry per point, null where nothing is near, so that refs and pts share their index: if
    // just the second of three points sits on a wall end, the list is [null, link, null]. The
    // tolerance is in screen pixels; at 10 mm per pixel, 6 pixels reach 60 mm.
    refs.push_back(dimensionRef(st.project, st.story, p, kDimensionRefPx * ctx.mmPerPx()));
    linked = linked || !refs.back().is_null();
  }
  // A list of nothing but nulls is not stored.
  if (linked) fields["refs"] = std::move(refs);
  addFromTemplate(ctx, "Add dimension", "dimension", fields);
}

Overlay DimensionTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  // While points are being clicked, the pointer counts as the next point of the ghost; once they
  // are given, it sets the place of the line instead and must not be measured.
  std::vector<Point> pts = placing_ ? placed_ : points_.points();
  if (!placing_ && hover_) pts.push_back(*hover_);
  out.marks = placing_ ? placed_ : points_.points();
  if (pts.size() < 2) return out;
  const Point u = measuringDirection(pts, shift_);
  Point through;
  if (placing_ && hover_) {
    through = *hover_;
  } else {
    // Beyond the points on the left of the measuring direction until the line is placed.
    const Point n = leftPerpendicular(u);
    // Only the distance along `n` matters, since dimensionLine() drops the part along `u`. At a
    // scale of 100 the line lies 8 × 100 = 800 mm beyond the farthest point.
    double beyond = -HUGE_VAL;
    for (const Point& p : pts) beyond = std::max(beyond, dot(p, n));
    through = n * (beyond + kGhostLineOffset * ctx.scale);
  }
  out.prims = ghostOf(ctx, "dimension", dimensionFields(pts, u, through));
  return out;
}

// ---- text ----

TextTool::TextTool(AskText ask) : ask_(ask ? std::move(ask) : AskText(askWithDialog)) {}

std::string TextTool::hint(const ToolContext&) const {
  return tr("Text: click to place the text · text, size and angle in the Info Box (asked for when empty) · Esc ends");
}

void TextTool::move(const PlanEvent& e, ToolContext& ctx) { hover_ = snappedPoint(e, ctx); }

void TextTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const Point at = snappedPoint(e, ctx);
  Json fields = chosenFields(toolSettings(ctx, id()), {"text", "size", "angle"});
  // chosenFields() drops an empty text, so a missing key covers both "not set" and "set to
  // nothing". The click point was taken before the dialog opens, and cancelling the dialog adds
  // nothing.
  if (!fields.contains("text")) {
    const std::optional<std::string> text = ask_();
    if (!text) return;
    fields["text"] = *text;
  }
  fields["at"] = pointRecord(at);
  addFromTemplate(ctx, "Add text", "text", fields);
}

bool TextTool::key(const PlanKey& k, ToolContext& ctx) { return escapeToArrow(k, ctx); }

Overlay TextTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  if (!hover_) return out;
  out.marks.push_back(*hover_);
  Json fields = chosenFields(toolSettings(ctx, id()), {"text", "size", "angle"});
  // With no text set there is nothing to draw yet, so just the mark at the pointer shows; asking
  // is left to the click.
  if (!fields.contains("text")) return out;
  fields["at"] = pointRecord(*hover_);
  out.prims = ghostOf(ctx, "text", fields);
  return out;
}

// ---- level mark ----

namespace {

// Used by both the click and the ghost, which keeps the two from drifting apart when a setting is
// added.
Json levelMarkFields(const ToolContext& ctx, Point at) {
  Json fields = chosenFields(toolSettings(ctx, "levelmark"), {"offset", "label"});
  fields["at"] = pointRecord(at);
  return fields;
}

}  // namespace

std::string LevelMarkTool::hint(const ToolContext&) const {
  return tr("Level mark: click to place it · offset from FL and label in the Info Box · Esc ends");
}

void LevelMarkTool::move(const PlanEvent& e, ToolContext& ctx) { hover_ = snappedPoint(e, ctx); }

void LevelMarkTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  addFromTemplate(ctx, "Add level mark", "levelmark", levelMarkFields(ctx, snappedPoint(e, ctx)));
}

bool LevelMarkTool::key(const PlanKey& k, ToolContext& ctx) { return escapeToArrow(k, ctx); }

Overlay LevelMarkTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  if (hover_) out.prims = ghostOf(ctx, "levelmark", levelMarkFields(ctx, *hover_));
  return out;
}

// ---- label ----

std::string LabelTool::hint(const ToolContext& ctx) const {
  if (leader_.empty())
    return tr("Label: click the tip of the leader · head, mode and text in the Info Box (auto: the build-up of "
              "the element under the tip) · Esc ends");
  (void)ctx;
  return tr("Label: click the leader's next point · Enter (or a click on the last point again) ends · Backspace "
            "removes the last point · Esc cancels");
}

// In any mode but "auto" the target stays unset. In "auto" the first element under the tip that is
// not itself an annotation becomes the target; skipping annotations keeps a label from pointing at
// a text or dimension lying over the wall.
Json LabelTool::labelFields(const ToolContext& ctx, const std::vector<Point>& pts) const {
  const Json settings = toolSettings(ctx, id());
  Json fields = chosenFields(settings, {"head", "mode", "text", "size"});
  fields["pts"] = pointsRecord(pts);
  if (textField(fields, "mode") != "auto" || pts.empty()) return fields;
  const StoreState& st = ctx.store.state();
  for (const std::string& id : elementsAt(st.project, st.story, pts.front(), kTargetPx * ctx.mmPerPx())) {
    const Json* el = st.project.element(id);
    const std::string kind = el ? textField(*el, "kind") : std::string();
    if (kind.empty() || std::find(kAnnotationKinds.begin(), kAnnotationKinds.end(), kind) != kAnnotationKinds.end())
      continue;
    fields["target"] = id;
    break;
  }
  return fields;
}

void LabelTool::commit(const std::vector<Point>& pts, ToolContext& ctx) {
  const Json fields = labelFields(ctx, pts);
  // A notice, not a refusal: the label is still added, without a target.
  if (textField(fields, "mode") == "auto" && !fields.contains("target"))
    ctx.store.flash(tr("Nothing under the tip of the label: it shows its own text."));
  addFromTemplate(ctx, "Add label", "label", fields);
}

void LabelTool::move(const PlanEvent& e, ToolContext& ctx) {
  hover_ = snappedPoint(e, ctx);
  leader_.hover(*hover_);
}

void LabelTool::down(const PlanEvent& e, ToolContext& ctx) {
  polyClick(leader_, e, ctx, [&](const std::vector<Point>& pts) { commit(pts, ctx); });
}

bool LabelTool::key(const PlanKey& k, ToolContext& ctx) {
  return polyKey(leader_, k, ctx, [&](const std::vector<Point>& pts) { commit(pts, ctx); });
}

Overlay LabelTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  std::vector<Point> pts = leader_.points();
  // The pointer stands in for the next leader point, so a ghost appears after one click. The
  // target depends on the tip alone and does not change as the pointer moves on.
  if (hover_) pts.push_back(*hover_);
  if (pts.size() >= 2) out.prims = ghostOf(ctx, "label", labelFields(ctx, pts));
  return out;
}

// ---- section and elevation markers ----

std::string MarkerTool::hint(const ToolContext&) const {
  if (section_)
    return a_ ? tr("Section: click the end of the cut line · Esc cancels")
              : tr("Section: click the start of the cut line, then its end · the section looks to the left of "
                   "start → end · Esc ends");
  return a_ ? tr("Elevation: click the end of the reference line · Esc cancels")
            : tr("Elevation: click the start of the reference line, then its end · the elevation looks to the left "
                 "of start → end · Esc ends");
}

void MarkerTool::move(const PlanEvent& e, ToolContext& ctx) { hover_ = snappedPoint(e, ctx); }

void MarkerTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const Point p = snappedPoint(e, ctx);
  if (!a_) {
    a_ = p;
    return;
  }
  // A second click within the closing distance of the first, such as a double click, is ignored
  // and a_ is kept; otherwise it would make a marker of almost no length.
  if (distance(*a_, p) <= kCloseClickPx * ctx.mmPerPx()) return;
  const Json fields{{"a", pointRecord(*a_)}, {"b", pointRecord(p)}};
  // Cleared before the marker is added, so the next click starts a new one whether or not this one
  // was accepted.
  a_.reset();
  addFromTemplate(ctx, section_ ? "Add section marker" : "Add elevation marker", id(), fields);
}

bool MarkerTool::key(const PlanKey& k, ToolContext& ctx) {
  // The first Esc drops the start point, the next one leaves the tool.
  if (k.key == Qt::Key_Escape && a_) {
    a_.reset();
    return true;
  }
  return escapeToArrow(k, ctx);
}

Overlay MarkerTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  if (!a_) return out;
  out.marks.push_back(*a_);
  if (hover_ && distance(*a_, *hover_) > 0)
    out.prims = ghostOf(ctx, id(), Json{{"a", pointRecord(*a_)}, {"b", pointRecord(*hover_)}});
  return out;
}

// ---- the Info Box part ----

AnnotationSettings::AnnotationSettings(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("annotationSettings");
  text_ = named<QLineEdit>("annotationText");
  size_ = named<QLineEdit>("annotationSize");
  angle_ = named<QLineEdit>("annotationAngle");
  offset_ = named<QLineEdit>("annotationOffset");
  label_ = named<QLineEdit>("annotationLabel");
  head_ = named<QComboBox>("annotationHead");
  // The translated words are for display; the stored setting is the item data, which does not
  // change with the language.
  head_->addItem(t("Arrow"), "arrow");
  head_->addItem(t("Dot"), "dot");
  head_->addItem(t("None"), "none");
  mode_ = named<QComboBox>("annotationMode");
  mode_->addItem(t("Text"), "text");
  mode_->addItem(t("Auto (build-up)"), "auto");

  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->addRow(t("Head"), head_);
  form_->addRow(t("Mode"), mode_);
  form_->addRow(t("Text"), text_);
  form_->addRow(t("Size"), size_);
  form_->addRow(t("Angle"), angle_);
  form_->addRow(t("Offset from FL"), offset_);
  form_->addRow(t("Label"), label_);

  // editingFinished comes on Enter or when the field loses focus, so a half-typed value is not
  // stored. The combo boxes use activated, which a choice by the user emits and a change made by
  // refresh() does not.
  connect(text_, &QLineEdit::editingFinished, this, [this] { set("text", text_->text().toStdString()); });
  connect(label_, &QLineEdit::editingFinished, this, [this] { set("label", label_->text().toStdString()); });
  connect(size_, &QLineEdit::editingFinished, this, [this] { typedSetting(size_, "size"); });
  connect(angle_, &QLineEdit::editingFinished, this, [this] { typedSetting(angle_, "angle"); });
  connect(offset_, &QLineEdit::editingFinished, this, [this] { typedSetting(offset_, "offset"); });
  connect(head_, &QComboBox::activated, this, [this] { set("head", head_->currentData().toString().toStdString()); });
  connect(mode_, &QComboBox::activated, this, [this] { set("mode", mode_->currentData().toString().toStdString()); });

  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The subscribed callback holds `this`, so it must be gone before the widget is.
AnnotationSettings::~AnnotationSettings() { store_.unsubscribe(subscription_); }

void AnnotationSettings::set(const char* key, const Json& value) {
  const std::string tool = store_.state().tool;
  if (!hasSettings(tool)) return;
  // An emptied field removes the setting rather than storing "", and the template's default is in
  // force again.
  const bool empty = value.is_string() && value.get<std::string>().empty();
  setToolSetting(store_, tool, key, empty ? Json() : value);
}

void AnnotationSettings::typedSetting(QLineEdit* field, const char* key) {
  // Empty text removes the setting and a number is stored rounded. Input that gives no number is
  // discarded: refresh() writes the value still in force back into the field.
  if (field->text().trimmed().isEmpty()) return set(key, Json());
  if (const std::optional<double> v = typedNumber(store_, *field)) return set(key, mmRounded(*v));
  refresh();
}

void AnnotationSettings::refresh() {
  const std::string tool = store_.state().tool;
  setVisible(hasSettings(tool));
  if (!hasSettings(tool)) return;
  // What the tool uses: its settings over the template's defaults.
  const JsonPtr& d = store_.state().defaults;
  const Json settings = d && d->is_object() ? d->value(tool, Json::object()) : Json::object();
  const Json* row = kindTemplateRow(tool);
  const Json defaults = row ? row->value("defaults", Json::object()) : Json::object();
  // A setting wins over the template's default, so the panel shows the value the next element will
  // get even where the user has chosen nothing.
  auto shown = [&](const char* key) -> Json {
    if (settings.is_object() && settings.contains(key)) return settings[key];
    return defaults.value(key, Json());
  };
  auto showText = [&](QLineEdit* field, const char* key) {
    // Filling the field from the store must not look like an edit.
    const QSignalBlocker block(field);
    const Json v = shown(key);
    field->setText(v.is_string() ? q(v.get<std::string>()) : v.is_number() ? q(trackerNumber(v.get<double>())) : QString());
  };
  for (auto [field, key] : {std::pair{text_, "text"}, std::pair{size_, "size"}, std::pair{angle_, "angle"},
                            std::pair{offset_, "offset"}, std::pair{label_, "label"}})
    showText(field, key);
  chooseByData(*head_, q(shown("head").is_string() ? shown("head").get<std::string>() : "arrow"));
  chooseByData(*mode_, q(shown("mode").is_string() ? shown("mode").get<std::string>() : "text"));
  const bool text = tool == "text", level = tool == "levelmark", label = tool == "label";
  // Text and size are shared by the Text and Label tools, but the settings are read under the
  // active tool's name, so each keeps its own values in the same fields.
  form_->setRowVisible(head_, label);
  form_->setRowVisible(mode_, label);
  form_->setRowVisible(text_, text || label);
  form_->setRowVisible(size_, text || label);
  form_->setRowVisible(angle_, text);
  form_->setRowVisible(offset_, level);
  form_->setRowVisible(label_, level);
}

}  // namespace harv
