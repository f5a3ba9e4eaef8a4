/*
 * Turns clicks on the plan into 2D drafting elements and edits the defaults they are made with.
 * DraftingTool collects snapped points, in corners_ for the multi-point shapes and in pts_ for the
 * others, and once a shape is complete commit passes them with the merged settings to draftFields,
 * which either gives the element's fields or refuses the points. The overlay calls the same
 * draftFields with the pointer as an extra point, so preview and result follow the same rules.
 * DraftingSettings writes the tool defaults into the store, and its subscription brings changes
 * back into the widgets through refresh.
 */
#include "workspace/shell/drafting_tool.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QtCore/qnamespace.h>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/shell/annotation_tool.hpp"
#include "workspace/shell/panel_widgets.hpp"
#include "workspace/shell/room_tool.hpp"
#include "workspace/tools/kind_templates.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// Angles are kept to a hundredth of a degree.
constexpr double kAngleStep = 0.01;

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// The direction of d in degrees counter-clockwise from +x, in [0, 360).
double degreesOf(Point d) {
  // Rounding comes before the wrap into range. atan2 gives −180 to 180, so a direction straight
  // down, (0, −1), is −90 and becomes 270.
  double a = std::round(std::atan2(d.y, d.x) / kDegree / kAngleStep) * kAngleStep;
  if (a < 0) a += 360;
  return a >= 360 ? a - 360 : a;
}

bool hasText(const Json& settings, const char* key) { return !textField(settings, key).empty(); }

// Copies a setting that is set (a number, a flag or a non-empty text).
void copySetting(Json& out, const Json& settings, const char* key) {
  auto it = settings.find(key);
  // Null and empty text both count as unset and leave the field out, so the element template's
  // default can apply. Zero and false are real values and are copied.
  if (it == settings.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty())) return;
  out[key] = *it;
}

bool fillTool(DraftShape s) { return s == DraftShape::Polygon || s == DraftShape::Fill; }

}  // namespace

const std::vector<DraftToolEntry>& draftTools() {
  // The table is static and never changes, so the pointers draftTool hands out stay valid, and
  // DraftingSettings can compare them with nullptr alone.
  static const std::vector<DraftToolEntry> entries = {
      {DraftShape::Line, "line2d", "line2d", "Add line"},
      {DraftShape::Arrow, "arrow2d", "line2d", "Add arrow"},
      {DraftShape::Polyline, "poly2d", "poly2d", "Add polyline"},
      {DraftShape::Polygon, "polygon2d", "poly2d", "Add polygon"},
      {DraftShape::Fill, "fill2d", "poly2d", "Add fill"},
      {DraftShape::Arc, "arc2d", "arc2d", "Add arc"},
      {DraftShape::Circle, "circle2d", "circle2d", "Add circle"},
      {DraftShape::Cloud, "revcloud", "revcloud", "Add revision cloud"},
  };
  return entries;
}

const DraftToolEntry* draftTool(std::string_view toolId) {
  for (const DraftToolEntry& s : draftTools())
    if (toolId == s.id) return &s;
  return nullptr;
}

Json draftToolSettings(const ToolContext& ctx, const DraftToolEntry& entry) {
  // The shared group goes in first and the tool's own keys overwrite it: {pen: 3} under {pen: 5,
  // fill: "x"} gives pen 5 and fill "x".
  Json out = toolSettings(ctx, kDraftSettings);
  const Json own = toolSettings(ctx, entry.id);  // kept alive for the loop over its items
  for (const auto& [key, value] : own.items()) out[key] = value;
  return out;
}

std::size_t draftMinPoints(DraftShape shape) {
  switch (shape) {
    case DraftShape::Line:
    case DraftShape::Arrow:
    case DraftShape::Polyline:
    case DraftShape::Circle: return 2;
    default: return 3;
  }
}

// Works from the points and settings alone and changes no state, which lets the overlay call it
// for unfinished shapes as often as it likes.
std::optional<Json> draftFields(DraftShape shape, const std::vector<Point>& pts, const Json& settings) {
  if (pts.size() < draftMinPoints(shape)) return std::nullopt;
  Json f = Json::object();
  switch (shape) {
    case DraftShape::Line:
    case DraftShape::Arrow:
      // Written as !(… > 0) so that a distance that is not a number is refused along with zero;
      // the other length and area tests do the same.
      if (!(distance(pts[0], pts[1]) > 0)) return std::nullopt;
      f["a"] = pointRecord(pts[0]);
      f["b"] = pointRecord(pts[1]);
      if (shape == DraftShape::Arrow) f["arrows"] = "end";
      break;
    case DraftShape::Polyline:
      f["pts"] = pointsRecord(pts);
      f["closed"] = false;
      break;
    case DraftShape::Polygon:
    case DraftShape::Fill:
    case DraftShape::Cloud:
      // Corners on one line enclose nothing.
      if (!(std::abs(signedArea(pts)) > 0)) return std::nullopt;
      f["pts"] = pointsRecord(pts);
      // A cloud takes only its points here; the closed flag and the fill settings belong to
      // Polygon and Fill.
      if (shape == DraftShape::Cloud) break;
      f["closed"] = true;
      // A Polygon without a chosen fill gets no fill fields at all, not even an outline flag. Fill
      // always gets one, falling back to the solid fill, and the outline is on unless the settings
      // say otherwise.
      if (shape == DraftShape::Fill || hasText(settings, "fill")) {
        f["fill"] = hasText(settings, "fill") ? textField(settings, "fill") : std::string(kSolidFill);
        copySetting(f, settings, "fillPen");
        copySetting(f, settings, "fillBg");
        f["outline"] = settings.contains("outline") ? flagField(settings, "outline") : true;
      }
      break;
    case DraftShape::Arc: {
      const double r = distance(pts[0], pts[1]);
      // The third point gives only a direction, but it must differ from the centre to have one.
      // With centre (0, 0), start (1000, 0) and end (0, 500) the radius is 1000 and the arc runs
      // from 0 to 90 degrees.
      if (!(r > 0) || !(distance(pts[0], pts[2]) > 0)) return std::nullopt;
      const double a0 = degreesOf(pts[1] - pts[0]), a1 = degreesOf(pts[2] - pts[0]);
      // The angles are already rounded, so ends less than about a hundredth of a degree apart can
      // compare equal and are refused. A full turn can't be drawn as an arc.
      if (a0 == a1) return std::nullopt;
      f["c"] = pointRecord(pts[0]);
      f["r"] = mmRounded(r);
      f["a0"] = mmValue(a0);
      f["a1"] = mmValue(a1);
      break;
    }
    case DraftShape::Circle: {
      const double r = distance(pts[0], pts[1]);
      if (!(r > 0)) return std::nullopt;
      f["c"] = pointRecord(pts[0]);
      f["r"] = mmRounded(r);
      break;
    }
  }
  copySetting(f, settings, "pen");
  if (shape == DraftShape::Cloud)
    copySetting(f, settings, "rev");
  else
    copySetting(f, settings, "lineType");
  return f;
}

// ---- the tool ----

DraftingTool::DraftingTool(const DraftToolEntry& entry)
    : entry_(entry),
      corners_(entry.shape != DraftShape::Polyline, draftMinPoints(entry.shape)) {}

// Decides which store holds the clicked points: true means corners_, false pts_. points(), down
// and key all branch on it, so a new shape must be placed on the right side.
bool DraftingTool::polygonal() const {
  return entry_.shape == DraftShape::Polyline || fillTool(entry_.shape) || entry_.shape == DraftShape::Cloud;
}

// The closed shapes are the polygonal ones except Polyline, the same split the constructor gives
// to corners_.
bool DraftingTool::closed() const { return polygonal() && entry_.shape != DraftShape::Polyline; }

std::string DraftingTool::hint(const ToolContext&) const {
  const std::size_t n = points().size();
  switch (entry_.shape) {
    case DraftShape::Line:
      return n == 0 ? tr("Line: click the start point")
                    : tr("Line: click the end point · each click goes on from the last end · Shift = 45° steps · "
                         "a second click on the same point or Esc ends");
    case DraftShape::Arrow:
      return n == 0 ? tr("Arrow: click the tail of the arrow")
                    : tr("Arrow: click the tip · Shift = 45° steps · Esc cancels");
    case DraftShape::Arc:
      if (n == 0) return tr("Arc: click the centre");
      if (n == 1) return tr("Arc: click the start of the arc (it sets the radius) · Shift = 45° steps");
      return tr("Arc: click the end of the arc, counter-clockwise from the start · Esc cancels");
    case DraftShape::Circle:
      return n == 0 ? tr("Circle: click the centre") : tr("Circle: click a point on the circle · Esc cancels");
    case DraftShape::Polyline:
      return tr("Polyline: click the points · Enter or a second click on the last point ends · Backspace removes "
                "the last point · Esc cancels");
    case DraftShape::Polygon:
      return tr("Polygon: click the corners · Enter, a second click on the last point or the first point closes · "
                "Backspace removes the last point · Esc cancels");
    case DraftShape::Fill:
      return tr("Fill: click the corners · Enter, a second click on the last point or the first point closes · "
                "fill and outline in the Info Box");
    case DraftShape::Cloud:
      return tr("Revision cloud: click the corners · Enter, a second click on the last point or the first point "
                "closes · the tag in the Info Box");
  }
  return {};
}

Point DraftingTool::place(const PlanEvent& e, ToolContext& ctx) const {
  SnapAsk ask;
  ask.alt = e.alt;
  ask.shift = e.shift;
  // Arcs and circles turn about their centre; the others go on from the last point.
  const std::vector<Point>& pts = points();
  // For an arc whose centre and start are set, Shift steps are therefore measured from the centre,
  // which is what the sweep depends on, and not from the start point.
  if (!pts.empty())
    ask.previous = entry_.shape == DraftShape::Arc || entry_.shape == DraftShape::Circle ? pts.front() : pts.back();
  // Without a snap function the raw pointer position is used, and Shift and Alt have no effect.
  return ctx.snap ? ctx.snap(e.p, ask).point : e.p;
}

bool DraftingTool::commit(const std::vector<Point>& pts, ToolContext& ctx) {
  // Settings are read at the moment of the commit, so a pen changed between two clicks applies to
  // the whole element.
  const std::optional<Json> fields = draftFields(entry_.shape, pts, draftToolSettings(ctx, entry_));
  if (!fields) {
    ctx.store.flash(tr("Nothing drawn: the points lie on one another or on one line."));
    return false;
  }
  return addFromTemplate(ctx, entry_.undo, entry_.kind, *fields);
}

void DraftingTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const Point p = place(e, ctx);
  // The old hover point belongs to the previous segment; left in place, the overlay would append
  // it after the new click.
  hover_.reset();
  if (polygonal()) {
    // The corners as the room tool takes them: a click on the last point (or the first one of a
    // closed shape) finishes.
    if (corners_.click(p, ctx.mmPerPx()) != PolyInput::Step::Finished) return;
    // Copied before clear(), which would empty the list that points() refers to.
    const std::vector<Point> pts = corners_.points();
    corners_.clear();
    commit(pts, ctx);
    return;
  }
  // The tolerance is in screen pixels turned into model millimetres, so it grows as the view zooms
  // out: at 10 mm per pixel it is ten times kCloseClickPx. For the shapes other than Line such a
  // click is ignored and the points stay.
  if (!pts_.empty() && distance(p, pts_.back()) <= kCloseClickPx * ctx.mmPerPx()) {
    // Clicking the last point again ends a chain of lines; elsewhere it would make nothing.
    if (entry_.shape == DraftShape::Line) pts_.clear();
    return;
  }
  pts_.push_back(p);
  if (pts_.size() < (entry_.shape == DraftShape::Arc ? 3u : 2u)) return;
  // The points leave pts_ before the commit, so a refused element also starts over from nothing.
  // The clear() is needed because a moved-from vector has no guaranteed content.
  const std::vector<Point> pts = std::move(pts_);
  pts_.clear();
  // A chain of lines goes on from the end of the last one.
  if (commit(pts, ctx) && entry_.shape == DraftShape::Line) pts_.push_back(pts.back());
}

void DraftingTool::move(const PlanEvent& e, ToolContext& ctx) {
  // With no point placed there is no band to stretch, so the pointer isn't tracked or snapped
  // here.
  if (points().empty()) {
    hover_.reset();
    return;
  }
  hover_ = place(e, ctx);
}

bool DraftingTool::key(const PlanKey& k, ToolContext& ctx) {
  const bool enter = k.key == Qt::Key_Return || k.key == Qt::Key_Enter;
  if (polygonal()) {
    // Enter with too few points is caught before polyKey, so the user learns the required number
    // and the points are kept. With no points at all the key goes on to polyKey.
    if (enter && !corners_.empty() && !corners_.enough()) {
      ctx.store.flash(fill(tr("Click at least {n} points."), {{"n", std::to_string(draftMinPoints(entry_.shape))}}));
      return true;
    }
    const bool used = polyKey(corners_, k, ctx, [&](const std::vector<Point>& pts) { commit(pts, ctx); });
    // polyKey may have finished, cancelled or removed the last point; in each case an empty list
    // must not leave a hover point behind.
    if (corners_.empty()) hover_.reset();
    return used;
  }
  switch (k.key) {
    case Qt::Key_Backspace:
      // Returning false reports the key as unused when there is nothing to take back.
      if (pts_.empty()) return false;
      pts_.pop_back();
      if (pts_.empty()) hover_.reset();
      return true;
    case Qt::Key_Escape:
      // Escape works in two steps: the first drops the points in progress, the next one, with none
      // left, leaves the tool.
      if (!pts_.empty()) {
        cancel();
        return true;
      }
      backToArrow(ctx);
      return true;
    default: return false;
  }
}

Overlay DraftingTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  if (points().empty()) return out;
  std::vector<Point> band = points();
  // The pointer stands in for the next click. A circle with only its centre placed thus has the
  // two points draftFields needs and is previewed in full.
  if (hover_) band.push_back(*hover_);
  const StoreState& st = ctx.store.state();
  // The element as it would be made, drawn by the plan's own code for its kind.
  if (const std::optional<Json> fields = draftFields(entry_.shape, band, draftToolSettings(ctx, entry_)))
    try {
      const Json el = annotationRecord(st.project, st.story, entry_.kind, *fields);
      drawAnnotationsPlan(st.project, st.story, {&el}, PlanOptions{ctx.scale}, out.prims);
      // The radius to the start point is shown as a helper line only; it isn't part of the
      // element.
      if (entry_.shape == DraftShape::Arc) out.lines.push_back({band[0], band[1]});
      return out;
    } catch (const std::exception&) {
      // Drawing may have added some primitives before it threw, and they must not mix with the
      // band.
      out.prims.clear();  // refused by the template: the plain band below
    }
  // Also the path for points that make no element yet, such as an arc with only its centre and the
  // pointer. Two points of a closed shape stay an open line, and closing starts at three.
  out.prims.push_back(Primitive::line("", 6, band, closed() && band.size() > 2));
  return out;
}

// ---- the settings part ----

DraftingSettings::DraftingSettings(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("draftingSettings");
  pen_ = named<QSpinBox>("draftPen");
  pen_->setRange(0, 255);
  lineType_ = named<QComboBox>("draftLineType");
  const std::pair<const char*, const char*> lineTypes[] = {
      {"solid", "Solid line"}, {"dashed", "Dashed line"}, {"dashdot", "Dash-dot line"}, {"dotted", "Dotted line"}};
  for (const auto& [type, name] : lineTypes) lineType_->addItem(t(name), type);
  fill_ = named<QComboBox>("draftFill");
  fillPen_ = named<QSpinBox>("draftFillPen");
  // −1: the fill takes the colour of its fill record.
  fillPen_->setRange(-1, 255);
  fillPen_->setSpecialValueText(t("Fill's own"));
  fillBg_ = named<QLineEdit>("draftFillBg");
  fillBg_->setPlaceholderText(t("Fill's own"));
  outline_ = named<QCheckBox>("draftOutline", t("Outline"));
  rev_ = named<QLineEdit>("draftRev");

  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->addRow(t("Pen"), pen_);
  form_->addRow(t("Line type"), lineType_);
  form_->addRow(t("Fill"), fill_);
  form_->addRow(t("Fill pen"), fillPen_);
  form_->addRow(t("Background"), fillBg_);
  form_->addRow(QString(), outline_);
  form_->addRow(t("Revision"), rev_);

  // Evaluated when a signal fires, so the value goes to the tool active at that time. With no
  // drafting tool active it is empty, and setDefault then does nothing.
  auto own = [this] { return std::string(active() ? active()->id : ""); };
  connect(pen_, &QSpinBox::valueChanged, this, [this](int v) { setDefault(kDraftSettings, "pen", v); });
  // Unlike valueChanged on the spin boxes, activated fires only on a user's choice, not when
  // refresh selects an entry.
  connect(lineType_, &QComboBox::activated, this,
          [this] { setDefault(kDraftSettings, "lineType", lineType_->currentData().toString().toStdString()); });
  connect(fill_, &QComboBox::activated, this, [this, own] {
    const std::string id = fill_->currentData().toString().toStdString();
    // The "None" entry carries empty data, which becomes null and so removes the key; draftFields
    // then sees no fill.
    setDefault(own(), "fill", id.empty() ? Json() : Json(id));
  });
  connect(fillPen_, &QSpinBox::valueChanged, this,
          [this, own](int v) { setDefault(own(), "fillPen", v < 0 ? Json() : Json(v)); });
  connect(fillBg_, &QLineEdit::editingFinished, this, [this, own] {
    const QString text = fillBg_->text().trimmed();
    static const QRegularExpression colour("^#[0-9A-Fa-f]{6}$");
    if (!text.isEmpty() && !colour.match(text).hasMatch()) {
      store_.flash(harv::tr("Type the background as #RRGGBB, or leave it empty for the fill's own."));
      // Refused text is replaced by the stored value, since refresh writes the field again from
      // the settings.
      return refresh();
    }
    // Stored in upper case, so "#a0b1c2" and "#A0B1C2" give the same setting.
    setDefault(own(), "fillBg", text.isEmpty() ? Json() : Json(text.toUpper().toStdString()));
  });
  connect(outline_, &QCheckBox::toggled, this, [this, own](bool on) { setDefault(own(), "outline", on); });
  connect(rev_, &QLineEdit::editingFinished, this, [this] {
    const std::string tag = rev_->text().trimmed().toStdString();
    setDefault("revcloud", "rev", tag.empty() ? Json() : Json(tag));
  });

  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The callback holds `this`, so it has to be gone before the widget is.
DraftingSettings::~DraftingSettings() { store_.unsubscribe(subscription_); }

const DraftToolEntry* DraftingSettings::active() const { return draftTool(store_.state().tool); }

void DraftingSettings::setDefault(const std::string& group, const char* key, const Json& value) {
  if (!group.empty()) setToolSetting(store_, group, key, value);
}

void DraftingSettings::refresh() {
  const DraftToolEntry* entry = active();
  setVisible(entry != nullptr);
  if (!entry) return;
  // Setting the widgets below would otherwise emit valueChanged and toggled, write defaults the
  // user never chose and call refresh again through the subscription.
  const QSignalBlocker b1(pen_), b2(lineType_), b3(fill_), b4(fillPen_), b5(fillBg_), b6(outline_), b7(rev_);
  const DraftShape shape = entry->shape;
  const bool fills = fillTool(shape), cloud = shape == DraftShape::Cloud;
  form_->setRowVisible(lineType_, !cloud);
  for (QWidget* w : {static_cast<QWidget*>(fill_), static_cast<QWidget*>(fillPen_), static_cast<QWidget*>(fillBg_),
                     static_cast<QWidget*>(outline_)})
    form_->setRowVisible(w, fills);
  form_->setRowVisible(rev_, cloud);

  const StoreState& st = store_.state();
  ToolContext ctx{store_, [] { return 1.0; }, {}, 100, {}};
  const Json settings = draftToolSettings(ctx, *entry);
  // Unset, the pen is the one the element template gives.
  const Json* row = kindTemplateRow(entry->kind);
  // Pen 2 is the last resort, used when the kind has no template row or the row names no pen.
  const double templatePen = row ? numberField(row->value("defaults", Json::object()), "pen", 2) : 2;
  pen_->setValue(static_cast<int>(numberField(settings, "pen", templatePen)));
  chooseByData(*lineType_, q(hasText(settings, "lineType") ? textField(settings, "lineType") : "solid"));
  if (fills) {
    // The list is rebuilt on each refresh because the fills belong to the project, and these can
    // change or be replaced with it.
    fill_->clear();
    if (shape == DraftShape::Polygon) fill_->addItem(t("None"), QString());
    bool solid = false;
    if (const Json& list = st.project.get("fills"); list.is_array())
      for (const Json& f : list) {
        const std::string id = textField(f, "id");
        if (id.empty()) continue;
        solid = solid || id == kSolidFill;
        fill_->addItem(t(textField(f, "name")), q(id));
      }
    // The solid fill must be selectable even if the project doesn't list it, as draftFields falls
    // back to it. It goes first for Fill, and at position 1 for Polygon, after "None".
    if (!solid) fill_->insertItem(shape == DraftShape::Polygon ? 1 : 0, q(kSolidFill), q(kSolidFill));
    // Shows what an unset fill means for each tool, in line with draftFields: solid for Fill,
    // "None" for Polygon.
    const std::string chosen = hasText(settings, "fill") ? textField(settings, "fill")
                                                         : (shape == DraftShape::Fill ? kSolidFill : std::string());
    chooseByData(*fill_, q(chosen));
    fillPen_->setValue(static_cast<int>(numberField(settings, "fillPen", -1)));
    fillBg_->setText(q(textField(settings, "fillBg")));
    // Unset shows as checked, matching the outline draftFields gives by default.
    outline_->setChecked(!settings.contains("outline") || flagField(settings, "outline"));
  }
  rev_->setText(q(textField(settings, "rev")));
}

}  // namespace harv
