/*
 * Turns key chords, clicks and typed numbers on the plan into changes of the store. A chord either
 * acts at once or sets the store's tool; from then on down() gathers snapped points in pts_ until
 * clicks() of them are there, and finish() runs the subclass's edit() inside one store.apply.
 * overlay() runs the same edit() on a throwaway draft, so the ghost and the commit come from the
 * same code. The step and rotate tools' typed() builds the missing points itself and joins at
 * finish(). There cancel() has to come last, because it drops the copy count and paste anchor that
 * label() and edit() read.
 */
#include "workspace/shell/edit_tools.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_transform.hpp"
#include "workspace/shell/wall_edit_tools.hpp"

namespace harv {

namespace {

// Radians in one degree: angles are kept and typed in degrees and converted just before cos and
// sin, so 90 becomes about 1.5708.
constexpr double kDegree = std::numbers::pi / 180;
// The smallest step, turn or mirror line that counts, in model mm.
constexpr double kMinMm = 0.5;
// Snap tolerance of the clicked points in screen pixels.
constexpr double kSnapPx = 12;
// Copies one Multiply makes at most.
constexpr int kMaxCopies = 1000;

// An id the project doesn't hold gives an empty kind instead of a null dereference.
std::string kindOf(const Project& p, const std::string& id) {
  const Json* el = p.element(id);
  return el ? textField(*el, "kind") : std::string();
}

// "{verb} {kind}" for one element, "{verb} {n} elements" for more: the undo step's name.
std::string stepName(const char* verb, const Project& p, const std::vector<std::string>& ids) {
  if (ids.size() == 1) return fill("{verb} {kind}", {{"verb", verb}, {"kind", kindOf(p, ids.front())}});
  return fill("{verb} {n} elements", {{"verb", verb}, {"n", std::to_string(ids.size())}});
}

void toArrow(Store& store) {
  StateChange change;
  change.tool = "arrow";
  store.set(change);
}

// "Paste {kind}" or "Paste {n} elements" for the clipboard's elements.
std::string pasteName(const Json& clip) {
  // A clipboard without "elements" counts as an empty list, so the name becomes "Paste 0 elements"
  // rather than a failed lookup.
  const Json& elements = clip.contains("elements") ? clip["elements"] : Json::array();
  if (elements.size() == 1) return fill("Paste {kind}", {{"kind", textField(elements[0], "kind")}});
  return fill("Paste {n} elements", {{"n", std::to_string(elements.size())}});
}

// Pastes the clipboard in place as one step and selects the copies.
void pasteInPlace(Store& store, const EditClipboard& clip) {
  std::vector<std::string> made;
  const std::string story = store.state().story;
  store.apply(pasteName(clip.get()),
              [&](Draft& d) { made = pasteElements(d, clip.get(), {0, 0}, story, workspaceIds().fn()); });
  // The new ids are known only once apply has run the lambda, so selecting comes second.
  store.select(made);
}

}  // namespace

// ---- typed input ----

// ---- clipboard and keys ----

void EditClipboard::set(Json clip) {
  // The own copy is stored first, so copy and paste work without a system clipboard. The cast
  // guards the rest: QGuiApplication::clipboard() needs a GUI application, and with a plain
  // QCoreApplication, or none, the cast gives null.
  clip_ = std::move(clip);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QClipboard* board = QGuiApplication::clipboard()) board->setText(QString::fromStdString(clip_.dump()));
}

// Paste checks rely on this: a missing "elements", one that is no array, and an array of length 0
// all count as empty.
bool EditClipboard::empty() const {
  auto it = clip_.find("elements");
  return it == clip_.end() || !it->is_array() || it->empty();
}

// Built on the first call and alive until the program ends, so the reference a PasteTool keeps
// stays valid.
EditClipboard& appClipboard() {
  static EditClipboard clip;
  return clip;
}

namespace {

void startTool(Store& store, const char* tool) {
  StateChange change;
  change.tool = tool;
  store.set(change);
}

// Ctrl+Alt keys of the wall editing tools.
bool wallToolShortcut(const PlanKey& k, Store& store) {
  switch (k.key) {
    case Qt::Key_S:
    case Qt::Key_T:
      if (k.shift) return false;
      startTool(store, k.key == Qt::Key_S ? "wallsplit" : "walltrim");
      return true;
    case Qt::Key_O: startWallOffset(store, k.shift); return true;
    default: return false;
  }
}

}  // namespace

// True means the key is taken, even if all it did was flash a message, as Ctrl+C does with nothing
// selected. False leaves it to the caller, as for Ctrl+Shift+C. Alt is tested first, so Ctrl+Alt
// chords never reach the switch below.
bool editShortcut(const PlanKey& k, Store& store, EditClipboard& clip) {
  if (!k.ctrl) return false;
  if (k.alt) return wallToolShortcut(k, store);
  // Taken by value, so the list passed on to remove() doesn't depend on the store's state while
  // the store is changing it.
  const std::vector<std::string> selection = store.state().selection;
  const auto needSelection = [&] {
    if (selection.empty()) store.flash(tr("Select elements first."));
    return !selection.empty();
  };
  switch (k.key) {
    case Qt::Key_C:
    case Qt::Key_X:
      if (k.shift) return false;
      if (needSelection()) {
        // The clipboard has to be filled before the cut removes the elements, since it is built
        // from the project that still holds them.
        clip.set(clipboardOf(store.project(), selection));
        if (k.key == Qt::Key_X)
          store.remove(selection);
        else
          store.flash(fill(tr("Copied {n} to the clipboard"), {{"n", std::to_string(clip.get()["elements"].size())}}));
      }
      return true;
    case Qt::Key_V:
      if (clip.empty())
        store.flash(tr("Nothing to paste."));
      else if (k.shift)
        pasteInPlace(store, clip);
      else
        startTool(store, "paste");
      return true;
    case Qt::Key_U:
    case Qt::Key_D:
    case Qt::Key_E:
    case Qt::Key_M:
      if (k.shift) return false;
      if (needSelection())
        startTool(store, k.key == Qt::Key_U ? "multiply" : k.key == Qt::Key_D ? "drag" : k.key == Qt::Key_E ? "rotate" : "mirror");
      return true;
    case Qt::Key_Minus:
      if (selectedWalls(store).empty())
        store.flash(tr("Adjust: select the walls to extend / shorten first, then Ctrl+-"));
      else
        startTool(store, "walladjust");
      return true;
    case Qt::Key_Equal:
      // Exactly two walls are intersected at once; with none, one or three selected the tool
      // starts instead.
      if (const std::vector<std::string> walls = selectedWalls(store); walls.size() == 2)
        intersectWallPair(store, walls[0], walls[1]);
      else
        startTool(store, "wallintersect");
      return true;
    default: return false;
  }
}

// ---- the clicking ----

Point ClickTool::snapped(const PlanEvent& e, ToolContext& ctx) const {
  // Alt bypasses snapping altogether, so Shift has no effect with it. Without Alt, Shift counts
  // only after the first click, as its 45° steps need a previous point to start from.
  if (e.alt) return e.p;
  SnapAsk ask;
  ask.tolerancePx = kSnapPx;
  ask.shift = e.shift && !pts_.empty();
  if (!pts_.empty()) ask.previous = pts_.back();
  return ctx.snap(e.p, ask).point;
}

// Drops the half-made input before switching tools. An empty message leaves silently.
void ClickTool::leave(ToolContext& ctx, const std::string& message) {
  cancel();
  if (!message.empty()) ctx.store.flash(message);
  toArrow(ctx.store);
}

void ClickTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  if (needsSelection() && ctx.store.state().selection.empty()) return leave(ctx, tr("Select elements first."));
  const Point p = snapped(e, ctx);
  // Works on a copy, so that an ignored click leaves pts_ as it was and the user can simply click
  // again.
  std::vector<Point> pts = pts_;
  pts.push_back(p);
  if (pts.size() > 1 && idle(pts)) return;  // a click on the last point: wait for a real one
  if (pts.size() < clicks()) {
    pts_ = std::move(pts);
    // The pointer starts at the clicked point, so the overlay and tracker show a step of zero
    // until the mouse moves.
    cur_ = p;
    return;
  }
  finish(std::move(pts), ctx);
}

void ClickTool::move(const PlanEvent& e, ToolContext& ctx) { cur_ = snapped(e, ctx); }

void ClickTool::finish(std::vector<Point> pts, ToolContext& ctx) {
  // Asked again because typed values come here without passing down(): a typed length of 0 makes
  // no undo step and the tool stays active.
  if (idle(pts)) return;
  std::vector<std::string> made;
  try {
    // edit() reports a change it can't make by throwing std::invalid_argument. That skips the
    // select and committed() and flashes the text; other exceptions pass through. Success and
    // refusal both end in the Arrow tool.
    ctx.store.apply(label(ctx), [&](Draft& d) { made = edit(d, pts, ctx); });
    if (!made.empty()) ctx.store.select(made);
    committed(ctx);
  } catch (const std::invalid_argument& err) {
    ctx.store.flash(tr(err.what()));
  }
  cancel();
  toArrow(ctx.store);
}

bool ClickTool::key(const PlanKey& k, ToolContext& ctx) {
  if (k.key != Qt::Key_Escape) return false;
  leave(ctx, tr("Cancelled"));
  return true;
}

void ClickTool::cancel() {
  pts_.clear();
  cur_.reset();
  ghost_.reset();
}

// Compares just the last two points, so a single point is never idle. Tools whose points don't
// form a chain override this.
bool ClickTool::idle(const std::vector<Point>& pts) const {
  return pts.size() >= 2 && distance(pts[pts.size() - 2], pts.back()) < kMinMm;
}

std::vector<std::pair<Point, Point>> ClickTool::guides(const std::vector<Point>& pts) const {
  std::vector<std::pair<Point, Point>> out;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) out.emplace_back(pts[i], pts[i + 1]);
  return out;
}

// The pointer stands in for the next click, so a two-click tool has its full set, and thus a
// ghost, right after the first click.
std::vector<Point> ClickTool::withPointer() const {
  std::vector<Point> pts = pts_;
  if (cur_ && pts.size() < clicks()) pts.push_back(*cur_);
  return pts;
}

Overlay ClickTool::overlay(const ToolContext& ctx) const {
  Overlay o;
  const std::vector<Point> pts = withPointer();
  o.lines = guides(pts);
  o.marks = pts;
  if (pts.size() != clicks() || idle(pts)) return o;
  if (!ghost_ || ghost_->pts != pts) {
    Ghost g{pts, {}};
    // The draft is dropped afterwards, so the project keeps its state. Just the elements edit()
    // touched are drawn, and a refused edit leaves the ghost empty without a message, since this
    // runs while the pointer is still moving.
    try {
      Draft draft(ctx.store.project());
      edit(draft, pts, ctx);
      const std::set<std::string> touched(draft.touchedElements().begin(), draft.touchedElements().end());
      for (Primitive& p : planPrimitives(draft.project(), ctx.store.state().story, PlanOptions{ctx.scale}))
        if (touched.count(p.el)) g.prims.push_back(std::move(p));
    } catch (const std::invalid_argument&) {
    }
    ghost_ = std::move(g);
  }
  o.prims = ghost_->prims;
  if (fades()) o.fade = ctx.store.state().selection;
  return o;
}

// ---- a step: drag and multiply ----

bool StepTool::idle(const std::vector<Point>& pts) const {
  // Fewer than two points count as idle too, so finish() can't reach an edit() that reads pts[1].
  return pts.size() < 2 || distance(pts[0], pts[1]) < kMinMm;
}

void StepTool::cancel() {
  ClickTool::cancel();
  lockedAngle_.reset();
}

std::vector<TrackerField> StepTool::tracker(const ToolContext&) const {
  if (pts_.empty()) return {};
  return stepFields((cur_ ? *cur_ : pts_[0]) - pts_[0], lockedAngle_);
}

// Worked from base (0, 0) with the pointer at (300, 400), a length of 500: A = 90 puts the pointer
// at (0, 500) and waits, and L = 2000 then commits (0, 2000). Without the lock, dx = 1000 commits
// (1000, 400), keeping the pointer's y. Before the first click there is no base, so input is
// ignored.
void StepTool::typed(const std::string& field, double value, ToolContext& ctx) {
  if (pts_.empty()) return;
  const Point base = pts_[0];
  const Point d = (cur_ ? *cur_ : base) - base;
  const double len = std::hypot(d.x, d.y);
  if (field == "A") {
    // Locks the direction, keeping the length (1000 mm when there is none yet).
    lockedAngle_ = value;
    cur_ = base + Point{std::cos(value * kDegree), std::sin(value * kDegree)} * (len > 0 ? len : 1000);
    return;
  }
  Point target;
  if (field == "L") {
    // A locked angle wins over the pointer's direction. With neither, the step runs along +x.
    const double a = lockedAngle_ ? *lockedAngle_ * kDegree : (len > 0 ? std::atan2(d.y, d.x) : 0);
    target = base + Point{std::cos(a), std::sin(a)} * value;
  } else if (field == "dx") {
    target = base + Point{value, d.y};
  } else if (field == "dy") {
    target = base + Point{d.x, value};
  } else {
    return;
  }
  finish({base, target}, ctx);
}

std::string DragTool::hint(const ToolContext&) const {
  if (pts_.empty()) return tr("DRAG: click the base point · Esc cancels");
  return tr(
      "DRAG: click the target point · Shift = 45° · Alt = free (no snap) · type a distance + Enter (Tab: angle, Δx, "
      "Δy) · Esc cancels");
}

std::vector<std::string> DragTool::edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const {
  moveElements(draft, ctx.store.state().selection, pts[1] - pts[0]);
  // No ids to select: the moved elements keep theirs, so the selection still fits.
  return {};
}

std::string DragTool::label(const ToolContext& ctx) const {
  return stepName("Drag", ctx.store.project(), ctx.store.state().selection);
}

std::string MultiplyTool::hint(const ToolContext&) const {
  if (pts_.empty()) return tr("MULTIPLY: click the base point · Esc cancels");
  return fill(tr("MULTIPLY ×{n}: click where the first copy goes · Shift = 45° · Alt = free (no snap) · type the "
                 "number of copies (N), a distance or an angle + Enter · Esc cancels"),
              {{"n", std::to_string(count_)}});
}

std::vector<TrackerField> MultiplyTool::tracker(const ToolContext& ctx) const {
  std::vector<TrackerField> out = StepTool::tracker(ctx);
  if (!out.empty()) out.push_back({"N", tr("Copies"), std::to_string(count_), ""});
  return out;
}

void MultiplyTool::typed(const std::string& field, double value, ToolContext& ctx) {
  if (field != "N") return StepTool::typed(field, value, ctx);
  // Rounded before the range test, so 2.6 gives 3 copies and 0.4 is refused. A refused number
  // leaves the old count in place.
  const double n = std::round(value);
  if (n < 1 || n > kMaxCopies) {
    ctx.store.flash(fill(tr("The number of copies is 1 to {max}."), {{"max", std::to_string(kMaxCopies)}}));
    return;
  }
  count_ = static_cast<int>(n);
}

// finish() calls this after the commit, so a typed count holds for one use and the next starts at
// 1 again.
void MultiplyTool::cancel() {
  StepTool::cancel();
  count_ = 1;
}

std::vector<std::string> MultiplyTool::edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const {
  const std::vector<std::string>& ids = ctx.store.state().selection;
  const NewId newId = workspaceIds().fn();
  std::vector<std::string> made;
  for (int k = 1; k <= count_; ++k) {
    // Each round copies the originals with a multiple of the step, not the previous copy: a step
    // of (1000, 0) and a count of 3 give offsets of 1000, 2000 and 3000.
    std::vector<std::string> copies = copyElements(draft, ids, (pts[1] - pts[0]) * k, newId);
    made.insert(made.end(), copies.begin(), copies.end());
  }
  return made;
}

std::string MultiplyTool::label(const ToolContext& ctx) const {
  return fill("{what} ×{n}", {{"what", stepName("Multiply", ctx.store.project(), ctx.store.state().selection)},
                             {"n", std::to_string(count_)}});
}

// ---- rotate ----

double RotateTool::turnOf(const std::vector<Point>& pts) {
  if (pts.size() < 3) return 0;
  double turn = directionDeg(pts[0], pts[2]) - directionDeg(pts[0], pts[1]);
  // Brings the difference into one turn around zero: from a reference at 350° to 10° it is −340,
  // +540 gives 200, and −180 leaves 20, the short way round.
  turn = std::fmod(turn + 540, 360) - 180;  // (−180, 180]
  return std::round(turn * 1e9) / 1e9;
}

bool RotateTool::idle(const std::vector<Point>& pts) const {
  // Reached by the second click: one on the centre gives no direction and is ignored.
  if (pts.size() == 2) return distance(pts[0], pts[1]) < kMinMm;  // no reference direction
  return pts.size() < 3 || distance(pts[0], pts[2]) < kMinMm || std::abs(turnOf(pts)) < 1e-6;
}

std::vector<std::pair<Point, Point>> RotateTool::guides(const std::vector<Point>& pts) const {
  std::vector<std::pair<Point, Point>> out;
  // Rays from the centre to each later point, where the base class would chain the points.
  for (std::size_t i = 1; i < pts.size(); ++i) out.emplace_back(pts[0], pts[i]);
  return out;
}

std::string RotateTool::hint(const ToolContext&) const {
  if (pts_.empty()) return tr("ROTATE: click the centre · Esc cancels");
  if (pts_.size() == 1)
    return tr("ROTATE: click a point of the reference direction · or type an angle + Enter · Esc cancels");
  return tr("ROTATE: click the new direction · Shift = 45° · type an angle + Enter · Esc cancels");
}

std::vector<TrackerField> RotateTool::tracker(const ToolContext&) const {
  if (pts_.empty()) return {};
  // Reads 0 until there are three points, counting the pointer.
  return {{"A", tr("Angle"), trackerNumber(turnOf(withPointer())), "°"}};
}

void RotateTool::typed(const std::string& field, double value, ToolContext& ctx) {
  if (field != "A" || pts_.empty()) return;
  const Point c = pts_[0];
  // A reference along +x replaces one already clicked, so the typed angle is the whole turn.
  // Typing 270 turns by −90, the same position; 360 comes out as 0 and is idle.
  const Point ref = c + Point{1000, 0};
  const Point to = c + Point{std::cos(value * kDegree), std::sin(value * kDegree)} * 1000;
  // The turn is read back from the points to 1e-9°, so a typed quarter turn stays exact.
  finish({c, ref, to}, ctx);
}

std::vector<std::string> RotateTool::edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const {
  const double turn = turnOf(pts);
  transformElements(draft, ctx.store.state().selection, rotationAbout(pts[0], turn), turn, false);
  return {};
}

std::string RotateTool::label(const ToolContext& ctx) const {
  return stepName("Rotate", ctx.store.project(), ctx.store.state().selection);
}

// ---- mirror ----

bool MirrorTool::idle(const std::vector<Point>& pts) const {
  return pts.size() < 2 || distance(pts[0], pts[1]) < kMinMm;
}

std::vector<std::pair<Point, Point>> MirrorTool::guides(const std::vector<Point>& pts) const {
  // overlay() asks for guides before it tests idle(), so the length is checked here: two equal
  // points have no direction to extend.
  if (pts.size() < 2 || distance(pts[0], pts[1]) < kMinMm) return {};
  // The mirror line drawn well past both points.
  const Point d = unit(pts[1] - pts[0]) * 1e5;
  return {{pts[0] - d, pts[1] + d}};
}

std::string MirrorTool::hint(const ToolContext&) const {
  if (pts_.empty()) return tr("MIRROR: click the first point of the mirror line · Esc cancels");
  return tr("MIRROR: click the second point of the mirror line · Shift = 45° · Alt = free (no snap) · Esc cancels");
}

std::vector<std::string> MirrorTool::edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const {
  // Mirroring in a line at angle a takes a direction t to 2a − t: with a line at 30°, 10° becomes
  // 50°. Hence the doubled angle.
  transformElements(draft, ctx.store.state().selection, mirrorIn(pts[0], pts[1]), 2 * directionDeg(pts[0], pts[1]),
                    true);
  return {};
}

std::string MirrorTool::label(const ToolContext& ctx) const {
  return stepName("Mirror", ctx.store.project(), ctx.store.state().selection);
}

// ---- paste ----

std::optional<Point> PasteTool::anchor(const ToolContext& ctx) {
  if (anchor_) return anchor_;
  Draft draft(ctx.store.project());
  const std::vector<std::string> ids = pasteElements(draft, clip_.get(), {0, 0}, ctx.store.state().story, tryIds());
  double x = 1e300, y = 1e300;
  for (const std::string& id : ids)
    for (Point k : elementKeyPoints(draft.project(), *draft.element(id))) x = std::min(x, k.x), y = std::min(y, k.y);
  if (x < 1e300) anchor_ = Point{x, y};
  return anchor_;
}

void PasteTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  // The anchor must be known before the base class runs, because a single click goes straight to
  // finish() and the const edit() can only read it.
  if (clip_.empty() || !anchor(ctx)) return leave(ctx, tr("Nothing to paste."));
  ClickTool::down(e, ctx);
}

void PasteTool::move(const PlanEvent& e, ToolContext& ctx) {
  // Measured before the move so that the ghost drawn next already hangs from its corner.
  if (!clip_.empty()) anchor(ctx);
  ClickTool::move(e, ctx);
}

void PasteTool::cancel() {
  ClickTool::cancel();
  anchor_.reset();
}

std::string PasteTool::hint(const ToolContext&) const {
  if (clip_.empty()) return tr("PASTE: the clipboard is empty · Esc leaves");
  return tr("PASTE: click to place the copies · Alt = free (no snap) · Esc leaves");
}

std::vector<std::string> PasteTool::edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const {
  // With the anchor at (100, 200) and a click at (1100, 700), everything shifts by (1000, 500).
  const Point delta = anchor_ ? pts[0] - *anchor_ : Point{0, 0};
  return pasteElements(draft, clip_.get(), delta, ctx.store.state().story, workspaceIds().fn());
}

std::string PasteTool::label(const ToolContext&) const {
  return pasteName(clip_.get());
}

}  // namespace harv
