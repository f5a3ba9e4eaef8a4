/*
 * Draws the current story's plan and passes pointer and key events to the active tool. A store
 * change goes through storeChanged, which only marks the kept primitives stale; primitives()
 * rebuilds them, with the axis marks, when they are next asked for. A paint runs from paintEvent
 * to paintPlan: updateBase brings the kept picture up to date, drawBase copies it, and the
 * selection, the tool's overlay and the typed fields go on top. The centre and the mm per pixel
 * tie model points to pixels throughout, so painting, snapping and events agree on the view.
 */
#include "workspace/shell/plan_canvas.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/declutter.hpp"
#include "workspace/drawing/grid_plan.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/paint/painter.hpp"
#include "workspace/shell/arrow_tool.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/shell/edit_tools.hpp"

namespace harv {

namespace {

// Limits of the view's scale, applied by setView and zoomAt: at 0.05 one model mm covers 20 px, at
// 2000 one pixel covers 2 m.
constexpr double kMinMmPerPx = 0.05;
constexpr double kMaxMmPerPx = 2000;
constexpr double kModuleMinPx = 8;        // module lines closer than this are left out
constexpr double kMinDetailPx = 2;        // texts and hatches finer than this are left out
constexpr int kZoomSettleMs = 150;        // a wheel zoom ends when the wheel rests this long

const QColor kSelection{0x1E, 0x6F, 0xE8};
const QColor kPreSelection{0x1E, 0x6F, 0xE8, 0x70};
const QColor kGhost{0xE2, 0x60, 0x1C};
const QColor kModuleLine{0xE6, 0xE9, 0xED};
const QColor kAxisLine{0x9A, 0xA3, 0xAE};

// Never below 1, so the pixels per paper mm that paintBase derives from it stay above zero even
// for a site scale of 0.
double paperScale(const Project& p) {
  const Json& site = p.get("site");
  return std::max(1.0, numberField(site, "scale", 100));
}

}  // namespace

PlanCanvas::PlanCanvas(Store& store, QWidget* parent)
    : QWidget(parent), store_(store), tools_(std::make_unique<PlanToolRegistry>()) {
  setObjectName("planCanvas");
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is held, and the tools would get no
  // hover.
  setMouseTracking(true);
  // Qt no longer clears the background, so a paint has to cover the whole widget itself; drawBase
  // does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  // Taken before subscribing, so that storeChanged sees a difference only when the tool really
  // changes.
  toolId_ = store_.state().tool;
  listener_ = store_.subscribe([this] { storeChanged(); });
  // Started again by each wheel step, so it fires once, after the last one. The repaint it asks
  // for finds the timer inactive, which lets updateBase paint afresh.
  zoomSettle_.setSingleShot(true);
  zoomSettle_.setInterval(kZoomSettleMs);
  connect(&zoomSettle_, &QTimer::timeout, this, [this] { update(); });
}

// The listener captures `this`, so it must go before the canvas does; the store therefore has to
// outlive the canvas.
PlanCanvas::~PlanCanvas() { store_.unsubscribe(listener_); }

// ---- view ----

void PlanCanvas::setView(Point centre, double mmPerPx) {
  centre_ = centre;
  mmPerPx_ = std::clamp(mmPerPx, kMinMmPerPx, kMaxMmPerPx);
  // A view has been chosen: the next paintEvent must not replace it with fit().
  fitted_ = true;
  update();
}

// Measured from the widget's middle, with y turned over because pixels count downwards and the
// model counts north. With a 200 px wide widget, centre x 3185 and 20 mm per pixel, pixel x 150 is
// 3185 + 50 * 20 = 4185.
Point PlanCanvas::toModel(QPointF s) const {
  return {centre_.x + (s.x() - width() / 2.0) * mmPerPx_, centre_.y - (s.y() - height() / 2.0) * mmPerPx_};
}

// The exact inverse of toModel; the two must change together, or clicks land beside what is drawn.
QPointF PlanCanvas::toScreen(Point p) const {
  return {width() / 2.0 + (p.x - centre_.x) / mmPerPx_, height() / 2.0 - (p.y - centre_.y) / mmPerPx_};
}

void PlanCanvas::zoomAt(QPointF screen, double factor) {
  // Read at the old scale, before mmPerPx_ changes. From centre x 0 at 20 mm per pixel, a point
  // 100 px right of the middle is x 2000; factor 1.25 gives 16 mm per pixel, and the centre moves
  // to 2000 - 1600 = 400.
  const Point fixed = toModel(screen);
  const double next = std::clamp(mmPerPx_ / factor, kMinMmPerPx, kMaxMmPerPx);
  mmPerPx_ = next;
  // Keep `fixed` under the pointer.
  centre_ = {fixed.x - (screen.x() - width() / 2.0) * mmPerPx_, fixed.y + (screen.y() - height() / 2.0) * mmPerPx_};
  fitted_ = true;
  update();
}

// The centre moves against the drag so the plan follows the pointer: at 20 mm per pixel, 10 px to
// the right takes 200 mm off centre x. The y sign is the other way round because screen y points
// down.
void PlanCanvas::panBy(QPointF d) {
  centre_ = {centre_.x - d.x() * mmPerPx_, centre_.y + d.y() * mmPerPx_};
  fitted_ = true;
  update();
}

void PlanCanvas::settleZoom() {
  // Stopping a timer does not fire its timeout, so the repaint is asked for here.
  zoomSettle_.stop();
  update();
}

void PlanCanvas::fit() {
  const Project& p = store_.project();
  // An inside-out box: the first point taken sets all four sides, and x0 > x1 afterwards means
  // that no point was taken.
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  auto take = [&](Point q) {
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  };
  const std::string& story = store_.state().story;
  // Called for its side effect: it brings axisMarks_ up to date before they are read.
  primitives();
  for (const AxisMark& m : axisMarks_) take(m.bubbleA), take(m.bubbleB);
  for (const JsonPtr& el : p.elements())
    if (elementOnStory(p, *el, story))
      for (const Point& k : elementKeyPoints(p, *el)) take(k);
  // Nothing to show: a 10 m square from the origin stands in.
  if (x0 > x1) x0 = y0 = 0, x1 = y1 = 10000;
  const double margin = 3000;
  const double w = x1 - x0 + 2 * margin, h = y1 - y0 + 2 * margin;
  // The coarser of the two scales, so that both directions fit. The empty square with its margins
  // is 16000 mm each way; on 800 x 400 px that is max(20, 40) = 40 mm per pixel. A widget without
  // width or height counts as 1 px, which avoids a division by zero.
  const double perPx = std::max(w / std::max(1, width()), h / std::max(1, height()));
  setView({(x0 + x1) / 2, (y0 + y1) / 2}, perPx);
}

// ---- tools ----

PlanTool& PlanCanvas::activeTool() { return tools_->resolve(toolId_); }
// The cast is unchecked: the registry's arrow() has to be an ArrowTool.
ArrowTool& PlanCanvas::arrow() { return static_cast<ArrowTool&>(tools_->arrow()); }

// Built anew for each event or paint. Its functions capture the canvas and read the scale and axes
// when called, whereas the paper scale is read once, here; a context must not outlive the canvas.
ToolContext PlanCanvas::context() {
  return ToolContext{store_, [this] { return mmPerPx_; },
                     [this](Point raw, const SnapAsk& ask) { return snap(raw, ask); }, paperScale(store_.project()),
                     [this]() -> const std::vector<AxisMark>& {
                       primitives();  // brings the kept axes up to date with the project
                       return axisMarks_;
                     }};
}

SnapResult PlanCanvas::snap(Point raw, const SnapAsk& ask) {
  const Project& project = store_.project();
  const StoreState& st = store_.state();
  primitives();  // brings the kept inputs up to date with the project
  // Collected once per story and reused from one pointer move to the next. primitives() drops it
  // whenever it rebuilds the drawing, which is why that call comes first.
  if (!snapInput_ || snapInput_->story != st.story) snapInput_ = snapInputFor(project, st.story);
  // A copy, so that what belongs to this one question does not stay in the kept input.
  SnapInput in = *snapInput_;
  in.project = &project;
  in.raw = raw;
  // Pixels to model mm, so the reach looks the same at any zoom: 10 px at 20 mm per pixel is 200
  // mm.
  in.tolerance = ask.tolerancePx * mmPerPx_;
  in.gridSnap = st.snap;
  in.objectSnap = st.snapObj;
  in.exclude = ask.exclude;
  in.alt = ask.alt;
  in.shift = ask.shift;
  in.previous = ask.previous;
  // A grid set that gridFrame refuses leaves the frame as it was, and snapping goes on.
  try {
    in.frame = gridFrame(project, st.gridSet.value_or(""));
  } catch (const std::invalid_argument&) {
  }
  SnapResult r = snapPoint(in);
  return r;
}

PlanEvent PlanCanvas::event(const QMouseEvent& e) const {
  PlanEvent pe;
  pe.screen = {e.position().x(), e.position().y()};
  pe.p = toModel(e.position());
  pe.shift = e.modifiers() & Qt::ShiftModifier;
  pe.alt = e.modifiers() & Qt::AltModifier;
  pe.ctrl = e.modifiers() & Qt::ControlModifier;
  // Space is not a Qt modifier, so it comes from the flag kept by the key events.
  pe.space = space_;
  // Whatever is neither middle nor right becomes Left. That includes moves, for which Qt reports
  // no button, so the button of a move says nothing about what is held.
  pe.button = e.button() == Qt::MiddleButton  ? PointerButton::Middle
              : e.button() == Qt::RightButton ? PointerButton::Right
                                              : PointerButton::Left;
  return pe;
}

QString PlanCanvas::hint() {
  ToolContext ctx = context();
  return QString::fromStdString(activeTool().hint(ctx));
}

std::string PlanCanvas::typedField() {
  ToolContext ctx = context();
  const std::vector<TrackerField> fields = activeTool().tracker(ctx);
  // The index is kept while the tool's fields may become fewer, so it is wrapped to their present
  // count; paintTracker wraps it the same way to mark the same field.
  return fields.empty() ? std::string() : fields[typedIndex_ % fields.size()].key;
}

// Follows the calls that hand a tool an event: the hint is sent only when its text changed, but
// the repaint is always asked for, since the overlay may have moved.
void PlanCanvas::afterToolEvent() {
  const QString h = hint();
  if (h != lastHint_) {
    lastHint_ = h;
    Q_EMIT hintChanged(h);
  }
  update();
}

void PlanCanvas::storeChanged() {
  const StoreState& st = store_.state();
  if (st.tool != toolId_) {
    // Must come before toolId_ changes: activeTool() looks the tool up by that id, and it is the
    // old tool that has to drop its unfinished work.
    activeTool().cancel();
    toolId_ = st.tool;
  }
  // Compared with what the last rebuild recorded. Other changes, such as the selection or the
  // tool, keep the primitives and cost only a repaint.
  if (!drawnProject_ || !drawnProject_->sameAs(st.project) || drawnStory_ != st.story || drawnPenSet_ != st.penSet ||
      drawnCombo_ != st.combo)
    primsValid_ = false;
  // Another project (opened, new) is shown whole.
  const Json& idValue = st.project.get("id");
  const std::string id = idValue.is_string() ? idValue.get<std::string>() : std::string();
  if (id != shownProjectId_) {
    shownProjectId_ = id;
    // The fit itself waits for the next paintEvent.
    fitted_ = false;
  }
  afterToolEvent();
}

// The reference points at the kept list, whose contents are replaced by the next rebuild; do not
// hold on to it across a store change.
const std::vector<Primitive>& PlanCanvas::primitives() {
  const StoreState& st = store_.state();
  // The store tells every change (storeChanged), so a kept drawing is known to be current.
  if (!primsValid_ || drawnStory_ != st.story) {
    // What storeChanged later compares with the store; a new input of the drawing has to be
    // recorded here and compared there.
    drawnProject_ = st.project;
    drawnStory_ = st.story;
    drawnPenSet_ = st.penSet;
    drawnCombo_ = st.combo;
    snapInput_.reset();
    axisMarks_ = axisMarks(st.project, st.story, paperScale(st.project));
    const PlanOptions options{paperScale(st.project)};
    std::vector<Primitive> prims = planPrimitives(st.project, st.story, options);
    // The grid's dimension chains as the drawn plan has them; its axes and bubbles the canvas
    // draws itself (pickable, following the view).
    if (const std::size_t drawn = prims.size(); drawn > 0) {
      drawPlanGrid(st.project, st.story, options, prims);
      // Begins at the old end of the list, so only what drawPlanGrid just added is filtered, and
      // "l-grid" primitives of the plan itself stay. The `drawn > 0` test means that an empty plan
      // gets no dimension chains.
      prims.erase(std::remove_if(prims.begin() + static_cast<std::ptrdiff_t>(drawn), prims.end(),
                                 [](const Primitive& p) { return p.layer == "l-grid"; }),
                  prims.end());
    }
    prims_ = declutterLabels(std::move(prims), options);
    // The index was built over the old list and must not be used with the new one; paintBase
    // builds another when it next paints.
    paintIndex_.reset();
    primsValid_ = true;
    // Part of the picture's key, so updateBase sees that the kept picture is out of date.
    ++primsVersion_;
  }
  return prims_;
}

// ---- events ----

void PlanCanvas::mousePressEvent(QMouseEvent* e) {
  // Keys typed after a click on the plan should reach the canvas.
  setFocus(Qt::MouseFocusReason);
  lastScreen_ = e->position();
  // Space with the left button pans unless the tool wants that click for itself. The tool is not
  // told of a press that starts a pan, nor of the moves and the release that belong to it.
  if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && space_ && !activeTool().takesSpaceClick())) {
    panFrom_ = e->position();
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  ToolContext ctx = context();
  activeTool().down(event(*e), ctx);
  afterToolEvent();
}

void PlanCanvas::mouseMoveEvent(QMouseEvent* e) {
  lastScreen_ = e->position();
  if (panFrom_) {
    const QPointF d = e->position() - *panFrom_;
    // Moved along with the pointer, so each event pans only by the step since the one before.
    panFrom_ = e->position();
    panBy(d);
    return;
  }
  ToolContext ctx = context();
  PlanEvent pe = event(*e);
  activeTool().move(pe, ctx);
  afterToolEvent();
}

void PlanCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (panFrom_) {
    panFrom_.reset();
    unsetCursor();
    return;
  }
  ToolContext ctx = context();
  activeTool().up(event(*e), ctx);
  afterToolEvent();
}

void PlanCanvas::wheelEvent(QWheelEvent* e) {
  // Qt counts a wheel in eighths of a degree, 120 to a usual notch. One notch zooms by 1.25, and a
  // fine wheel reporting 60 by 1.25^0.5, about 1.12.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps != 0) {
    // Running before the zoom asks for its repaint, so updateBase keeps the old picture and
    // drawBase scales it.
    zoomSettle_.start();
    zoomAt(e->position(), std::pow(1.25, steps));
  }
  e->accept();
}

bool PlanCanvas::focusNextPrevChild(bool) { return false; }  // Tab belongs to the tools

// Handles a key for the number being typed; true when it was used up. A tool with no tracker
// fields takes no typed input, and what was left over is dropped.
bool PlanCanvas::typedKey(QKeyEvent* e) {
  ToolContext ctx = context();
  if (activeTool().tracker(ctx).empty()) {
    typed_.clear();
    typedIndex_ = 0;
    return false;
  }
  const QString text = e->text();
  if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
    const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
    const int n = static_cast<int>(activeTool().tracker(ctx).size());
    // Going back adds n - 1 rather than subtracting 1, so the remainder is never negative: with 3
    // fields, 0 goes to (0 + 2) % 3 = 2.
    typedIndex_ = (typedIndex_ + (back ? n - 1 : 1)) % n;
    typed_.clear();
    return true;
  }
  // A minus counts only as the first character. The text is not checked further until Enter.
  if (!text.isEmpty() && (text[0].isDigit() || text == "." || (text == "-" && typed_.isEmpty()))) {
    typed_ += text;
    return true;
  }
  if (e->key() == Qt::Key_Backspace && !typed_.isEmpty()) {
    typed_.chop(1);
    return true;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !typed_.isEmpty()) {
    bool ok = false;
    const double v = typed_.toDouble(&ok);
    // Asked for before typedIndex_ is reset, since typedField() depends on it.
    const std::string field = typedField();
    typed_.clear();
    typedIndex_ = 0;
    // Text that is no number, such as "1.2.3", is thrown away without reaching the tool; the key
    // still counts as used.
    if (ok) activeTool().typed(field, v, ctx);
    return true;
  }
  return false;
}

// The order decides who gets a key: modifiers and Space, then the number being typed, the edit
// shortcuts, the active tool, and last the view and tool keys. Backspace, for instance, shortens a
// typed number before an edit shortcut or the tool can see it.
void PlanCanvas::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt) {
    // A modifier pressed during a move constrains again at once.
    QMouseEvent synthetic(QEvent::MouseMove, lastScreen_, mapToGlobal(lastScreen_), Qt::NoButton, Qt::NoButton,
                          e->modifiers());
    // Goes through the ordinary move handler at the last pointer position, so the tool works out
    // its result again without the mouse moving.
    mouseMoveEvent(&synthetic);
    return;
  }
  if (k == Qt::Key_Space && !e->isAutoRepeat()) {
    space_ = true;
    return;
  }
  if (typedKey(e)) {
    afterToolEvent();
    return;
  }
  PlanKey key{k, bool(e->modifiers() & Qt::ShiftModifier), bool(e->modifiers() & Qt::AltModifier),
              bool(e->modifiers() & Qt::ControlModifier)};
  if (editShortcut(key, store_, appClipboard())) {
    // A shortcut or a key the tool took ends the entry, so half a number is not carried into what
    // follows.
    typed_.clear();
    afterToolEvent();
    return;
  }
  ToolContext ctx = context();
  if (activeTool().key(key, ctx)) {
    typed_.clear();
    afterToolEvent();
    return;
  }
  // Qt sets the keypad modifier for keys of the number pad, so it has to be let through beside no
  // modifier at all.
  if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
    const QPointF mid(width() / 2.0, height() / 2.0);
    if (k == Qt::Key_Plus || k == Qt::Key_Equal) return zoomAt(mid, 1.25);
    if (k == Qt::Key_Minus) return zoomAt(mid, 1 / 1.25);
    if (k == Qt::Key_Home) return fit();
    if (std::string tool = toolForKey(k); !tool.empty()) {
      StateChange change;
      change.tool = tool;
      // Only the store is told; the canvas changes its own tool when storeChanged hears of it.
      store_.set(change);
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

void PlanCanvas::keyReleaseEvent(QKeyEvent* e) {
  const int k = e->key();
  // A held key repeats as pairs of release and press; ignoring the repeats keeps space_ true until
  // the key is really let go.
  if (k == Qt::Key_Space && !e->isAutoRepeat()) space_ = false;
  if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt) {
    QMouseEvent synthetic(QEvent::MouseMove, lastScreen_, mapToGlobal(lastScreen_), Qt::NoButton, Qt::NoButton,
                          e->modifiers());
    mouseMoveEvent(&synthetic);
    return;
  }
  QWidget::keyReleaseEvent(e);
}

// ---- painting ----

void PlanCanvas::paintEvent(QPaintEvent*) {
  // Fitted here rather than earlier because the scale depends on the widget's size, which is
  // settled by the time it is painted.
  if (!fitted_) fit();
  QPainter painter(this);
  paintPlan(painter);
}

void PlanCanvas::paintModule(QPainter& painter) {
  const StoreState& st = store_.state();
  if (!st.showModule) return;
  const Json& grid = store_.project().get("grid");
  const double module = numberField(grid, "module", 910);
  // Checks the sign first: a step of zero or less would keep the loops below from ending. At 20 mm
  // per pixel a 910 mm module is 45.5 px apart and drawn; at 200 it is 4.55 px and left out.
  if (module <= 0 || module / mmPerPx_ < kModuleMinPx) return;
  GridFrame frame;
  try {
    frame = gridFrame(store_.project(), st.gridSet.value_or(""));
  } catch (const std::invalid_argument&) {
  }
  // The visible area in the set's frame.
  double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
  // All four corners are needed because a set's frame may be turned against the screen, and then
  // two opposite corners do not bound the view.
  for (QPointF c : {QPointF(0, 0), QPointF(width(), 0), QPointF(0, height()), QPointF(width(), height())}) {
    const Point s = frame.toSet(toModel(c));
    u0 = std::min(u0, s.x), u1 = std::max(u1, s.x), v0 = std::min(v0, s.y), v1 = std::max(v1, s.y);
  }
  painter.setPen(QPen(kModuleLine, 1));
  // Starts at a multiple of the module at or before the edge, so the lines keep their place in the
  // model while the view pans: u0 = -500 with module 910 starts at -910.
  for (double u = std::floor(u0 / module) * module; u <= u1; u += module)
    painter.drawLine(toScreen(frame.toPlan({u, v0})), toScreen(frame.toPlan({u, v1})));
  for (double v = std::floor(v0 / module) * module; v <= v1; v += module)
    painter.drawLine(toScreen(frame.toPlan({u0, v})), toScreen(frame.toPlan({u1, v})));
}

void PlanCanvas::paintAxes(QPainter& painter, const Overlay& overlay) {
  // Brings axisMarks_ up to date.
  primitives();
  const std::vector<AxisMark>& marks = axisMarks_;
  if (marks.empty()) return;
  const std::set<std::string> selected(overlay.axes.begin(), overlay.axes.end());
  for (const AxisMark& m : marks) {
    const bool sel = selected.count(m.id) > 0;
    const QColor colour = sel ? kSelection : kAxisLine;
    const double r = bubbleRadiusPx(m, mmPerPx_);
    QFont font = painter.font();
    // Follows the bubble's radius, but not below 8 px: a radius of 20 gives 18 px, a radius of 5
    // gives 8.
    font.setPixelSize(std::max(8, int(r * 0.9)));
    painter.setFont(font);
    painter.setPen(QPen(colour, sel ? 2 : 1, Qt::DashDotLine));
    painter.drawLine(toScreen(m.a), toScreen(m.b));
    // The bubbles come after the line so that their fill covers it and the name stays readable.
    for (bool atB : {false, true}) {
      const QPointF c = toScreen(bubbleCentre(m, atB, mmPerPx_));
      painter.setPen(QPen(colour, sel ? 2 : 1));
      painter.setBrush(sel ? QColor(0xE8, 0xF0, 0xFD) : QColor(Qt::white));
      painter.drawEllipse(c, r, r);
      painter.setPen(QPen(QColor(0x44, 0x4B, 0x55)));
      painter.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QString::fromStdString(m.name));
    }
  }
  painter.setBrush(Qt::NoBrush);
}

void PlanCanvas::paintOverlay(QPainter& painter, const Overlay& o) {
  painter.setBrush(Qt::NoBrush);
  if (!o.prims.empty()) {
    QPen pen(kGhost, 1.5);
    painter.setPen(pen);
    for (const Primitive& p : o.prims) {
      // One point makes no line.
      if (p.pts.size() < 2) continue;
      QPolygonF poly;
      for (const Point& q : p.pts) poly << toScreen(q);
      p.closed ? painter.drawPolygon(poly) : painter.drawPolyline(poly);
    }
  }
  painter.setPen(QPen(kGhost, 1, Qt::DashLine));
  for (const auto& [a, b] : o.lines) painter.drawLine(toScreen(a), toScreen(b));
  for (const Point& m : o.marks) {
    const QPointF c = toScreen(m);
    painter.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
    painter.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
  }
  if (o.marquee) {
    QRectF r(toScreen(o.marquee->first), toScreen(o.marquee->second));
    painter.setPen(QPen(kSelection, 1, Qt::DashLine));
    painter.setBrush(QColor(0x1E, 0x6F, 0xE8, 0x18));
    // The marquee may be dragged in any direction; normalizing gives the rectangle a positive
    // width and height.
    painter.drawRect(r.normalized());
    painter.setBrush(Qt::NoBrush);
  }
  for (std::size_t i = 0; i < o.handles.pts.size(); ++i) {
    const QPointF c = toScreen(o.handles.pts[i]);
    const bool hot = static_cast<int>(i) == o.handles.hot;
    painter.setPen(QPen(kSelection, 1));
    painter.setBrush(hot ? QBrush(kSelection) : QBrush(Qt::white));
    // A fixed 7 px square around the point, whatever the zoom.
    painter.drawRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7));
  }
  painter.setBrush(Qt::NoBrush);
}

void PlanCanvas::paintTracker(QPainter& painter) {
  ToolContext ctx = context();
  const std::vector<TrackerField> fields = activeTool().tracker(ctx);
  if (fields.empty()) return;
  QString text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const bool active = static_cast<int>(i) == typedIndex_ % static_cast<int>(fields.size());
    // Typed text takes the place of the active field's own value, with a bar as its cursor.
    const QString value = active && !typed_.isEmpty() ? typed_ + "▏" : QString::fromStdString(fields[i].value);
    if (!text.isEmpty()) text += "   ";
    // The three texts go into one arg() call, which fills the places in a single pass; chained
    // calls could replace a "%1" occurring inside a value.
    text += QString(active ? "[%1 %2 %3]" : "%1 %2 %3")
                .arg(QString::fromStdString(fields[i].key), value, QString::fromStdString(fields[i].unit));
  }
  const QPointF at = lastScreen_ + QPointF(16, 24);
  // The text's bounds are relative to its baseline start, so they are moved to `at`, where the
  // text is drawn.
  const QRectF box = painter.fontMetrics().boundingRect(text).adjusted(-4, -2, 4, 2).translated(at.toPoint());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 230));
  painter.drawRect(box);
  painter.setPen(QColor(0x22, 0x22, 0x22));
  painter.drawText(at, text);
}

// Paints the plan within `area`, given in widget pixels: the whole widget for updateBase, one
// uncovered strip for scrollBase. The mapping describes the whole view in both cases, so a strip
// joins the pixels beside it.
void PlanCanvas::paintBase(QPainter& painter, const Overlay& overlay, const QRectF& area) {
  painter.fillRect(area, Qt::white);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintModule(painter);
  paintAxes(painter, overlay);
  const std::vector<Primitive>& prims = primitives();
  const StoreState& st = store_.state();
  const double scale = paperScale(st.project);
  if (!paintIndex_) paintIndex_.emplace(prims, scale);
  DeviceMapping mapping;
  mapping.scale = scale;
  // Pixels per mm of paper: scale 100 at 20 mm per pixel gives 5.
  mapping.pxPerMm = scale / mmPerPx_;
  const Point corner = toModel(QPointF(0, 0));
  // The visible model rectangle as left, bottom, right, top. Pixel (0, 0) is its top left corner,
  // so the bottom lies the widget's height below it.
  mapping.extent = {corner.x, corner.y - height() * mmPerPx_, corner.x + width() * mmPerPx_, corner.y};
  mapping.origin = QPointF(0, 0);
  mapping.hairlines = true;
  // Line widths stop growing at the screen's real size: at 96 dpi that is 96 / 25.4, about 3.78 px
  // per mm, so the 5 above is held to 3.78 while the geometry still uses 5.
  mapping.penPxPerMm = std::min(mapping.pxPerMm, logicalDpiX() / 25.4);
  mapping.area = area;
  mapping.minDetailPx = kMinDetailPx;
  const DrawingStyle style = drawingStyle(st.project, st.penSet, st.combo, scale);
  if (overlay.fade.empty()) {
    paintPrimitives(painter, prims, *paintIndex_, mapping, style);
    return;
  }
  std::set<std::string> faded(overlay.fade.begin(), overlay.fade.end());
  // Two passes, because opacity is set on the painter and not per primitive: first the others at
  // full strength, then the faded elements over them.
  paintPrimitives(painter, prims, *paintIndex_, mapping, style,
                  [&](const Primitive& p) { return faded.count(p.el) == 0; });
  painter.setOpacity(0.3);
  paintPrimitives(painter, prims, *paintIndex_, mapping, style,
                  [&](const Primitive& p) { return faded.count(p.el) > 0; });
  painter.setOpacity(1);
}

namespace {

// Moves every pixel of the picture by (dx, dy); what is uncovered keeps its old pixels.
void shiftPixels(QImage& image, int dx, int dy) {
  const int w = image.width(), h = image.height();
  const int depth = image.depth() / 8;
  // Needs |dx| below the width, or the unsigned product wraps round; scrollBase checks this before
  // calling.
  const std::size_t bytes = static_cast<std::size_t>(w - std::abs(dx)) * static_cast<std::size_t>(depth);
  auto move = [&](int y) {
    // For dx = 3 column 0 goes to column 3; for dx = -3 column 3 goes to column 0.
    uchar* to = image.scanLine(y + dy) + std::max(dx, 0) * depth;
    const uchar* from = image.constScanLine(y) + std::max(-dx, 0) * depth;
    // With dy = 0 source and target share a row and may overlap, which memcpy does not allow.
    std::memmove(to, from, bytes);
  };
  // Rows moving down are taken from the bottom and rows moving up from the top, so that no row is
  // overwritten before it has been copied.
  if (dy > 0)
    for (int y = h - 1 - dy; y >= 0; --y) move(y);
  else
    for (int y = -dy; y < h; ++y) move(y);
}

}  // namespace

// Returns false, with the picture untouched, when it cannot be scrolled; updateBase then paints it
// whole.
bool PlanCanvas::scrollBase(const Overlay& overlay, qreal ratio) {
  // The shift in device pixels; a pan moves by whole pixels, anything else is painted afresh.
  const double sx = (baseCentre_.x - centre_.x) / mmPerPx_ * ratio;
  const double sy = (centre_.y - baseCentre_.y) / mmPerPx_ * ratio;
  const double rx = std::round(sx), ry = std::round(sy);
  // A drag of 10 px at ratio 1 shifts by exactly 10. At ratio 1.5 a drag of 1 px is 1.5 device
  // pixels, which cannot be copied without blurring. The small tolerance absorbs rounding from the
  // mm arithmetic.
  if (std::abs(sx - rx) > 1e-3 || std::abs(sy - ry) > 1e-3) return false;
  const int dx = static_cast<int>(rx), dy = static_cast<int>(ry);
  const int w = base_.width(), h = base_.height();
  // A shift as large as the picture leaves nothing to keep, and shiftPixels needs whole bytes per
  // pixel.
  if (std::abs(dx) >= w || std::abs(dy) >= h || base_.depth() % 8 != 0) return false;
  shiftPixels(base_, dx, dy);
  baseCentre_ = centre_;
  // The uncovered band along the top or bottom, then the one along the side.
  std::vector<QRect> strips;
  // With h = 400 and dy = -10 the plan moved up, so rows 390 to 399 are uncovered.
  if (dy != 0) strips.emplace_back(0, dy > 0 ? 0 : h + dy, w, std::abs(dy));
  if (dx != 0)
    strips.emplace_back(dx > 0 ? 0 : w + dx, dy > 0 ? dy : 0, std::abs(dx), h - std::abs(dy));
  QPainter painter(&base_);
  for (const QRect& strip : strips) {
    // The strips are in device pixels, but a painter on an image with a device pixel ratio works
    // in widget pixels.
    const QRectF area(strip.x() / ratio, strip.y() / ratio, strip.width() / ratio, strip.height() / ratio);
    painter.save();
    // Keeps lines that cross the strip from being drawn a second time over the shifted pixels,
    // which would darken their soft edges.
    painter.setClipRect(area);
    paintBase(painter, overlay, area);
    painter.restore();
  }
  return true;
}

void PlanCanvas::updateBase(const Overlay& overlay, qreal ratio) {
  const StoreState& st = store_.state();
  // Must run before the key is made: a rebuild raises primsVersion_.
  primitives();
  // What the picture depends on apart from the view. Anything new that paintBase reads has to be
  // added here, or a stale picture stays on screen.
  BaseKey key{width(),      height(),      ratio,      primsVersion_, overlay.fade,
              overlay.axes, st.showModule, st.gridSet, st.penSet,     st.combo};
  if (baseKey_ && *baseKey_ == key) {
    if (baseMmPerPx_ == mmPerPx_ && baseCentre_ == centre_) return;
    // Mid-zoom the kept picture is shown scaled (drawBase).
    if (zoomSettle_.isActive()) return;
    // Scrolling is possible only at an unchanged scale; otherwise, or when it is refused, the
    // whole picture is painted below.
    if (baseMmPerPx_ == mmPerPx_ && scrollBase(overlay, ratio)) return;
  }
  // The same picture painted over when its size stays: a new one costs its memory afresh.
  const QSize size(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
  if (base_.size() != size || base_.devicePixelRatio() != ratio) {
    base_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    base_.setDevicePixelRatio(ratio);
  }
  QPainter basePainter(&base_);
  // Clipped as a pan's strips are: a clip rounds antialiased edges a level differently, and
  // a scrolled picture must match one painted afresh.
  const QRectF all(0, 0, width(), height());
  basePainter.setClipRect(all);
  paintBase(basePainter, overlay, all);
  baseKey_ = std::move(key);
  // Recorded with the scale for drawBase and scrollBase, which work out from them how far the view
  // has moved since.
  baseCentre_ = centre_;
  baseMmPerPx_ = mmPerPx_;
}

void PlanCanvas::drawBase(QPainter& painter) const {
  if (baseCentre_ == centre_ && baseMmPerPx_ == mmPerPx_) {
    painter.drawImage(QPointF(0, 0), base_);
    return;
  }
  // The picture's model points where the view now puts them.
  const double f = baseMmPerPx_ / mmPerPx_;
  // A picture that is shrunk or moved aside does not cover the widget, and Qt has not cleared it.
  painter.fillRect(QRectF(0, 0, width(), height()), Qt::white);
  painter.save();
  // The painter applies these steps last to first: the picture's middle goes to the origin, is
  // scaled there, and is then put where its old centre now lies.
  painter.translate(width() / 2.0 + (baseCentre_.x - centre_.x) / mmPerPx_,
                    height() / 2.0 - (baseCentre_.y - centre_.y) / mmPerPx_);
  painter.scale(f, f);
  painter.translate(-width() / 2.0, -height() / 2.0);
  painter.drawImage(QPointF(0, 0), base_);
  painter.restore();
}

void PlanCanvas::paintPlan(QPainter& painter) {
  ToolContext ctx = context();
  const Overlay overlay = activeTool().overlay(ctx);
  const std::vector<Primitive>& prims = primitives();
  const StoreState& st = store_.state();
  // The plan under the overlay is painted again only when it changes: a pointer move over a
  // still plan (hover, a drag's ghost, the marquee) costs one copy of the picture.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
  // Comes before drawBase, which shows the kept picture as it is and checks only the view.
  updateBase(overlay, ratio);
  drawBase(painter);
  painter.setRenderHint(QPainter::Antialiasing, true);

  // Selected and pre-selected elements drawn over in the selection colour.
  std::set<std::string> selected(st.selection.begin(), st.selection.end());
  painter.setBrush(Qt::NoBrush);
  for (const Primitive& p : prims) {
    if (selected.empty() && !overlay.pre) break;
    const bool sel = selected.count(p.el) > 0, pre = overlay.pre && *overlay.pre == p.el;
    if (!sel && !pre) continue;
    // Filled layers are outlined by the wall's own outline primitive.
    if (p.t == PrimType::Poly && p.fill && p.pen == std::nullopt) continue;
    // An element that is both selected and pre-selected gets the selection pen; the
    // pre-selection's is wider but half transparent.
    painter.setPen(QPen(sel ? kSelection : kPreSelection, sel ? 2 : 3));
    auto draw = [&](const std::vector<Point>& pts, bool closed) {
      if (pts.size() < 2) return;
      QPolygonF poly;
      for (const Point& q : pts) poly << toScreen(q);
      closed ? painter.drawPolygon(poly) : painter.drawPolyline(poly);
    };
    if (p.t == PrimType::Poly)
      for (const Ring& r : p.rings) draw(r, true);
    else
      draw(p.pts, p.closed);
  }
  // Last, so the tool's ghost, handles and typed fields lie above the highlighted elements.
  paintOverlay(painter, overlay);
  paintTracker(painter);
}

}  // namespace harv
