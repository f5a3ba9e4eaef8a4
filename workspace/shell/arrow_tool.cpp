/*
 * Selects, moves and reshapes elements and grid axes in the plan. down() decides what a press
 * means and starts one gesture: a move, a marquee or an axis drag; move() updates it, and up(), a
 * second click or a typed value finishes it. Element edits go through runEdit(), both in commit()
 * and for the ghost in overlay(), so the preview is the very edit that will be applied. Until then
 * the store's project is untouched, and cancelling just drops the gesture's state. Pick-up and
 * inject copy settings between elements and bypass the gestures.
 */
#include "workspace/shell/arrow_tool.hpp"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/shell/wall_edit_tools.hpp"

namespace harv {

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// Fields that place or name an element rather than set it up: picking settings leaves them.
bool isPlacement(const std::string& key) {
  // These names add to kPlacingKeys. A field missing from both lists is treated as a setting, and
  // inject() would then write it over other elements.
  static const std::set<std::string> kNaming{"id",   "kind",   "story",  "t",    "wall",
                                             "name", "nameJa", "number", "mark", "attach"};
  return kNaming.count(key) > 0 || std::find(std::begin(kPlacingKeys), std::end(kPlacingKeys), key) != std::end(kPlacingKeys);
}

std::string kindOf(const Project& p, const std::string& id) {
  // An unknown id gives an empty kind, so comparisons with a real kind fail without a separate
  // check.
  const Json* el = p.element(id);
  return el ? textField(*el, "kind") : std::string();
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}


}  // namespace

// ---- hints ----

std::string ArrowTool::moveWhat(const ToolContext& ctx) const {
  // Needs move_ to be set. The handle edits have fixed wording; a plain move goes on to look at
  // what is being moved.
  switch (move_->op) {
    case Op::Insert: return tr("INSERT POINT — a new corner on this edge");
    case Op::Offset: return tr("OFFSET EDGE — the edge moves parallel");
    case Op::Node: return tr("STRETCH CORNER — only this corner moves");
    case Op::End: return tr("STRETCH END — only this end moves, doors & windows stay in place");
    case Op::Move: break;
  }
  const Project& p = ctx.store.project();
  const bool onlyOpenings = std::all_of(move_->ids.begin(), move_->ids.end(), [&](const std::string& id) {
    const std::string k = kindOf(p, id);
    return k == "door" || k == "window";
  });
  // std::all_of is true for an empty list, hence the extra test. Doors and windows get their own
  // wording just when nothing else moves with them.
  if (!move_->ids.empty() && onlyOpenings) return tr("MOVE — slides along its wall");
  const bool carries = std::any_of(move_->ids.begin(), move_->ids.end(), [&](const std::string& id) {
    return kindOf(p, id) == "wall" && !openingsOfWall(p, id).empty();
  });
  return carries ? tr("MOVE — the whole element moves (with its doors & windows)") : tr("MOVE — the whole element moves");
}

std::string ArrowTool::hint(const ToolContext& ctx) const {
  if (pick_ == PickMode::Pick)
    return tr("Pick up: click any element to copy its settings (also sets the tool) · Esc stops");
  if (pick_ == PickMode::Inject)
    return tr(
        "Inject: click an element of the same kind to paste the picked settings (a selection takes them all) · more "
        "clicks, more elements · Esc stops");
  if (axisDrag_ && axisDrag_->dragging) {
    std::string name;
    for (const AxisMark& m : ctx.axes())
      if (m.id == axisDrag_->grabbed) name = m.name;
    return fill(tr("MOVE AXIS {name} — across the axis · snaps to walls, columns, other axes and the module · type "
                   "the offset + Enter · Alt = free · Esc cancels"),
                {{"name", name}});
  }
  if (move_ && move_->mode != Mode::Press)
    return fill(tr("{what}: {drop} · Ctrl = horizontal / vertical · Shift = 45° · Alt = free (no snap) · type a "
                   "distance + Enter (Tab: angle, Δx, Δy) · Esc cancels"),
                {{"what", moveWhat(ctx)},
                 {"drop", move_->mode == Mode::Carry ? tr("Click to drop") : tr("Release to drop")}});
  return tr(
      "Click to select · Shift+click adds · drag to move · Alt+click: pick up settings · Ctrl+Alt+click: paste them · "
      "Ctrl+D drag · Ctrl+E rotate · Ctrl+M mirror");
}

// ---- handles ----

std::vector<ArrowTool::Grab> ArrowTool::selectionHandles(const ToolContext& ctx) const {
  std::vector<Grab> out;
  const Project& p = ctx.store.project();
  for (const std::string& id : ctx.store.state().selection)
    if (const Json* el = p.element(id))
      for (Handle& h : elementHandles(p, *el)) out.push_back({id, std::move(h)});
  return out;
}

// ---- press ----

void ArrowTool::startMove(const ToolContext& ctx, Point start, Point screen, std::optional<Grab> grab,
                          bool selectOnly) {
  // Built in a local and stored in move_ at the very end, after the grab has been read and moved
  // into it. The selection is read here, so a caller that changes it must do so before the call.
  Moving m;
  m.start = m.cur = start;
  m.startScreen = screen;
  m.selectOnly = selectOnly;
  m.ids = ctx.store.state().selection;
  if (grab) {
    switch (grab->handle.kind) {
      case HandleKind::End: m.op = Op::End; break;
      case HandleKind::Node: m.op = Op::Node; break;
      case HandleKind::EdgeMid: {
        // An edge of a closed outline moves parallel to itself; Ctrl at the press, or an open
        // outline, puts a new corner there instead.
        const Json* el = ctx.store.project().element(grab->el);
        // An outline under the key "poly" counts as closed without a flag; other elements need
        // "closed" set.
        bool closed = grab->handle.key == "poly" || (el && flagField(*el, "closed"));
        m.op = closed && !ctrl_ ? Op::Offset : Op::Insert;
        break;
      }
      case HandleKind::Centre: m.op = Op::Move; break;
    }
    // A corner, end or edge belongs to one element, so the rest of the selection stays put. The
    // centre handle keeps the full selection and moves it.
    if (m.op != Op::Move) m.ids = {grab->el};
    if (m.op == Op::End) {
      const Project& project = ctx.store.project();
      // Ends of other selected walls that meet the grabbed end are stretched along with it, so the
      // corner stays joined. They are added to m.ids as well, which excludes them from snapping
      // and fades them while the ghost shows.
      for (const std::string& id : ctx.store.state().selection) {
        const Json* el = id == grab->el ? nullptr : project.element(id);
        if (!el || textField(*el, "kind") != "wall") continue;
        for (Handle& h : elementHandles(project, *el))
          if (h.kind == HandleKind::End && distance(h.at, grab->handle.at) <= kJoinedEndMm) {
            m.joined.push_back({id, std::move(h)});
            m.ids.push_back(id);
          }
      }
    }
    // Measured from the handle itself, not from the press a few pixels beside it; otherwise the
    // handle would miss the snapped point by that gap.
    m.start = m.cur = grab->handle.at;
  }
  m.grab = std::move(grab);
  lockedAngle_.reset();
  ghost_.reset();
  move_ = std::move(m);
}

void ArrowTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  shift_ = e.shift, alt_ = e.alt, ctrl_ = e.ctrl;
  lastRaw_ = e.p;
  Store& store = ctx.store;
  const Project& project = store.project();
  const double mmPerPx = ctx.mmPerPx();
  const std::string story = store.state().story;

  // Must come before the resets below, which would throw the carried move away. The position is
  // taken once more from this click, as no move event need have come just before it.
  if (move_ && move_->mode == Mode::Carry) {  // click, move, click: the second click drops
    constrain(e, ctx);
    commit(ctx);
    return;
  }
  move_.reset();
  marquee_.reset();
  axisDrag_.reset();

  // While picking or injecting, a click never starts a gesture or changes the selection, not even
  // on empty ground.
  if (pick_ != PickMode::Off) {
    auto hits = elementsAt(project, story, e.p, kPickPx * mmPerPx);
    if (!hits.empty()) pick_ == PickMode::Pick ? pickUp(hits.front(), ctx) : inject(hits.front(), ctx);
    return;
  }

  const auto& selection = store.state().selection;
  // A point of an element that is merely hovered can be dragged at once. The handle is copied
  // before pre_ is reset, and selectOnly makes a release without a drag leave the element selected
  // rather than start a carry.
  if (pre_ && pre_->hot >= 0 && !contains(selection, pre_->el) &&
      distance(pre_->handles[pre_->hot].at, e.p) <= kHotPx * mmPerPx) {
    Grab grab{pre_->el, pre_->handles[pre_->hot]};
    store.select({pre_->el});
    pre_.reset();
    startMove(ctx, grab.handle.at, e.screen, grab, true);
    return;
  }

  // Alt and Shift are left to pick-up and adding to the selection. Ctrl is let through, because at
  // an edge handle it chooses a new corner over moving the edge.
  if (!selection.empty() && !e.alt && !e.shift) {
    std::optional<Grab> best;
    // The limit shrinks to the best distance found so far, so the nearest handle within reach
    // wins; of equally near ones the later does.
    double bestD = kHandlePx * mmPerPx;
    for (Grab& g : selectionHandles(ctx))
      if (double d = distance(g.handle.at, e.p); d <= bestD) bestD = d, best = std::move(g);
    if (best) {
      startMove(ctx, best->handle.at, e.screen, best, false);
      return;
    }
  }

  // Axis bubbles are tried before elements, with a small margin. The axis lines themselves are
  // tried after the element search found nothing, so an element lying on an axis can still be
  // clicked.
  if (pressAxis(e, ctx, 2, false)) return;
  auto hits = elementsAt(project, story, e.p, kPickPx * mmPerPx);
  // An unchanged stack keeps its index, so a repeated click at the same place does not set the Tab
  // order back to the start.
  if (hits != stack_) stack_ = hits, stackAt_ = 0;
  if (hits.empty() && pressAxis(e, ctx, 4, true)) return;
  if (!hits.empty() || !e.shift) axisSel_.clear();
  if (hits.empty()) {
    // The selection goes at the press already, so a plain click on empty ground clears it even
    // though up() then finds no marquee worth using. With Shift it is kept for the marquee to add
    // to.
    if (!e.shift && !selection.empty()) store.select({});
    marquee_ = Marquee{e.p, e.p, e.screen, e.screen, e.shift};
    return;
  }
  const std::string top = hits.front();
  if (e.alt && !e.ctrl) return pickUp(top, ctx);
  if (e.alt && e.ctrl) return inject(top, ctx);
  // Comes after the Alt cases, so settings can still be picked up from an element on a locked
  // layer.
  if (const Json* el = project.element(top); el && elementLayerLocked(project, *el)) {
    store.flash(fill(tr("Layer of this {kind} is locked"), {{"kind", tr(kindOf(project, top))}}));
    return;
  }
  if (e.ctrl && !e.shift && kindOf(project, top) == "wall") return trimWallAt(store, top, e.p);
  if (e.shift) {
    std::vector<std::string> next = selection;
    // Shift toggles: a selected element is taken out, another is added at the end. No move starts
    // from such a press.
    if (auto it = std::find(next.begin(), next.end(), top); it != next.end())
      next.erase(it);
    else
      next.push_back(top);
    store.select(std::move(next));
    return;
  }
  // Pressing on something already selected keeps the whole selection, which is what lets several
  // elements be dragged together.
  if (!contains(selection, top)) store.select({top});
  pre_.reset();
  SnapAsk ask;
  ask.tolerancePx = kPickPx * 2;
  // Read after the select() above, so the pressed element is excluded too. The start is a snapped
  // point, and later the movement is the difference of two snapped points.
  ask.exclude = store.state().selection;
  const Point start = ctx.snap(e.p, ask).point;
  startMove(ctx, start, e.screen, std::nullopt, false);
}

// ---- move ----

void ArrowTool::constrain(const PlanEvent& e, ToolContext& ctx) {
  Moving& m = *move_;
  const Project& project = ctx.store.project();
  Point cur;
  if (e.alt) {
    cur = e.p;
  } else if (e.ctrl && !e.shift) {
    // Horizontal or vertical in the active grid's frame.
    GridFrame frame;
    // If gridFrame() refuses the active set, the default frame stays in use and the drag goes on.
    try {
      frame = gridFrame(project, ctx.store.state().gridSet.value_or(""));
    } catch (const std::invalid_argument&) {
    }
    SnapAsk ask;
    ask.exclude = m.ids;
    const Point snapped = ctx.snap(e.p, ask).point;
    const Point d = snapped - m.start;
    const Point u = frame.u(), v = frame.v();
    const double du = dot(d, u), dv = dot(d, v);
    // The larger part wins, and a tie goes to u. With u = (1, 0) and v = (0, 1), a snapped step of
    // (3000, 400) becomes (3000, 0).
    cur = std::abs(du) >= std::abs(dv) ? m.start + u * du : m.start + v * dv;
  } else {
    SnapAsk ask;
    ask.exclude = m.ids;
    // Openings move with their wall. Without this the wall would snap to its own doors and
    // windows, which still lie at the old place in the project.
    for (const std::string& id : m.ids)
      if (kindOf(project, id) == "wall")
        for (std::string& o : openingsOfWall(project, id)) ask.exclude.push_back(std::move(o));
    ask.shift = e.shift;
    ask.previous = m.start;
    cur = ctx.snap(e.p, ask).point;
  }
  // A typed angle overrules whatever the modifiers gave: the position is projected onto the ray's
  // line. For an angle of 0 from (0, 0), the pointer at (2000, 700) gives (2000, 0). Moving to the
  // far side of the start gives a negative length.
  if (lockedAngle_) {
    const Point dir{std::cos(*lockedAngle_ * kDegree), std::sin(*lockedAngle_ * kDegree)};
    cur = m.start + dir * dot(cur - m.start, dir);
  }
  m.cur = cur;
}

void ArrowTool::updateHover(const PlanEvent& e, ToolContext& ctx) {
  const double mmPerPx = ctx.mmPerPx();
  hover_.reset();
  std::optional<Grab> best;
  double bestD = kHandlePx * mmPerPx;
  // Handles of the selection are checked on each move event and hide the preview of other
  // elements, so the two do not compete for the same pointer position.
  for (Grab& g : selectionHandles(ctx))
    if (double d = distance(g.handle.at, e.p); d <= bestD) bestD = d, best = std::move(g);
  if (best) {
    hover_ = std::move(best);
    pre_.reset();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Searching the plan for elements is limited to one run per kHoverEvery. Returning here leaves
  // the earlier pre_ standing, so the preview does not flicker between searches.
  if (now - lastHover_ < kHoverEvery) return;
  lastHover_ = now;
  const Project& project = ctx.store.project();
  const auto& selection = ctx.store.state().selection;
  pre_.reset();
  for (const std::string& id : elementsAt(project, ctx.store.state().story, e.p, kPickPx * mmPerPx)) {
    const Json* el = project.element(id);
    // Elements that a press would not start with are passed over, and the next one beneath is
    // taken. A hot index of -1 means that no handle of it is near enough.
    if (!el || contains(selection, id) || elementLayerLocked(project, *el)) continue;
    Pre pre{id, elementHandles(project, *el), -1};
    double hotD = kHotPx * mmPerPx;
    for (std::size_t i = 0; i < pre.handles.size(); ++i)
      if (double d = distance(pre.handles[i].at, e.p); d <= hotD) hotD = d, pre.hot = static_cast<int>(i);
    pre_ = std::move(pre);
    break;
  }
}

void ArrowTool::move(const PlanEvent& e, ToolContext& ctx) {
  shift_ = e.shift, alt_ = e.alt, ctrl_ = e.ctrl;
  lastRaw_ = e.p;
  if (marquee_) {
    marquee_->cur = e.p;
    marquee_->curScreen = e.screen;
    return;
  }
  if (axisDrag_) {
    dragAxis(e, ctx);
    return;
  }
  if (move_) {
    if (move_->mode == Mode::Press) {
      // The limit is in screen pixels, so a shaky click is forgiven alike at any zoom. Once
      // passed, the mode stays Drag even if the pointer returns to the start.
      if (distance(e.screen, move_->startScreen) < kDragPx) return;
      move_->mode = Mode::Drag;
    }
    constrain(e, ctx);
    return;
  }
  updateHover(e, ctx);
}

// ---- release and commit ----

void ArrowTool::up(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  if (axisDrag_) {
    if (axisDrag_->dragging) commitAxes(ctx);
    axisDrag_.reset();
    return;
  }
  if (marquee_) {
    Marquee mq = *marquee_;
    marquee_.reset();
    // Small in both directions means a click. A long, thin box still counts.
    if (std::abs(e.screen.x - mq.startScreen.x) < kMarqueePx && std::abs(e.screen.y - mq.startScreen.y) < kMarqueePx)
      return;
    // The box may be drawn in any direction: from (500, 0) to (100, 300) gives the corners (100,
    // 0) and (500, 300).
    const Point lo{std::min(mq.start.x, e.p.x), std::min(mq.start.y, e.p.y)};
    const Point hi{std::max(mq.start.x, e.p.x), std::max(mq.start.y, e.p.y)};
    std::vector<std::string> ids = elementsInBox(ctx.store.project(), ctx.store.state().story, lo, hi);
    if (mq.add) {
      std::vector<std::string> next = ctx.store.state().selection;
      for (std::string& id : ids)
        if (!contains(next, id)) next.push_back(std::move(id));
      ids = std::move(next);
    }
    ctx.store.select(std::move(ids));
    return;
  }
  if (!move_) return;
  if (move_->mode == Mode::Press) {
    // A handle that is clicked without dragging sticks to the pointer until the next click. A
    // click on the body of an element, or on a previewed point, has done its work by selecting.
    if (move_->grab && !move_->selectOnly)
      move_->mode = Mode::Carry;
    else
      move_.reset();
    return;
  }
  if (move_->mode == Mode::Drag) commit(ctx);
}

// Changes nothing but the given draft, which may be the store's or the throwaway one of the ghost.
// It must stay free of side effects, since overlay() calls it while the user is still moving.
void ArrowTool::runEdit(Draft& draft) const {
  const Moving& m = *move_;
  const Point delta = m.cur - m.start;
  if (!m.grab) {
    moveElements(draft, m.ids, delta);
    return;
  }
  const Grab& g = *m.grab;
  switch (m.op) {
    case Op::Move: moveElements(draft, m.ids, delta); break;
    case Op::End:
      stretchEnd(draft, g.el, g.handle.index, g.handle.at + delta);
      // Joined ends go to the grabbed end's target, not by the same step from their own place, so
      // a small gap between them closes.
      for (const Grab& other : m.joined) stretchEnd(draft, other.el, other.handle.index, g.handle.at + delta);
      break;
    case Op::Node: moveNode(draft, g.el, g.handle.key, g.handle.index, g.handle.at + delta); break;
    case Op::Insert: insertNode(draft, g.el, g.handle.key, g.handle.index, g.handle.at + delta); break;
    // An edge takes the displacement; the corner edits above take the final position.
    case Op::Offset: offsetEdge(draft, g.el, g.handle.key, g.handle.index, delta); break;
  }
}

std::string ArrowTool::label(const ToolContext& ctx) const {
  switch (move_->op) {
    case Op::Insert: return "Insert node";
    case Op::Offset: return "Offset edge";
    case Op::Node: return "Move node";
    case Op::End: return fill("Stretch {kind}", {{"kind", kindOf(ctx.store.project(), move_->grab->el)}});
    case Op::Move: break;
  }
  if (move_->ids.size() == 1) return fill("Move {kind}", {{"kind", kindOf(ctx.store.project(), move_->ids.front())}});
  return fill("Move {n} elements", {{"n", std::to_string(move_->ids.size())}});
}

void ArrowTool::commit(ToolContext& ctx) {
  if (!move_) return;
  // A move this short would leave an undo step with no visible change.
  if (distance(move_->cur, move_->start) < kMinMoveMm || move_->ids.empty()) {
    move_.reset();
    return;
  }
  const std::string name = label(ctx);
  try {
    ctx.store.apply(name, [&](Draft& d) { runEdit(d); });
  } catch (const std::invalid_argument& e) {
    ctx.store.flash(tr(e.what()));
  }
  move_.reset();
  ghost_.reset();
  lockedAngle_.reset();
}

// ---- typed input ----

std::vector<TrackerField> ArrowTool::tracker(const ToolContext&) const {
  if (axisDrag_ && axisDrag_->dragging) return {{"offset", tr("Offset"), trackerNumber(axisDrag_->offset), "mm"}};
  if (!move_ || move_->mode == Mode::Press) return {};
  return stepFields(move_->cur - move_->start, lockedAngle_);
}

void ArrowTool::typed(const std::string& field, double value, ToolContext& ctx) {
  if (axisDrag_) {
    // Typing works from the press on, before the drag threshold is passed. Other fields are
    // ignored while an axis is held.
    if (field == "offset" || field == "L") {
      axisDrag_->offset = value;
      commitAxes(ctx);
      axisDrag_.reset();
    }
    return;
  }
  if (!move_) return;
  Moving& m = *move_;
  if (m.mode == Mode::Press) m.mode = Mode::Drag;
  const Point d = m.cur - m.start;
  const double len = std::hypot(d.x, d.y);
  if (field == "A") {
    lockedAngle_ = value;
    // An angle does not finish the move; it turns the current step and stays locked for the length
    // that follows. A step of (3000, 0) with 90 typed becomes (0, 3000). With no step yet, 1000
    // gives the ray a visible length.
    const double keep = len > 0 ? len : 1000;
    m.cur = m.start + Point{std::cos(value * kDegree), std::sin(value * kDegree)} * keep;
    return;
  }
  if (field == "L") {
    // Direction comes from the locked angle, else from the current step, else it is along +x. With
    // 90 locked, a length of 2000 ends at start + (0, 2000).
    const double a = lockedAngle_ ? *lockedAngle_ * kDegree : (len > 0 ? std::atan2(d.y, d.x) : 0);
    m.cur = m.start + Point{std::cos(a), std::sin(a)} * value;
  } else if (field == "dx") {
    // The other coordinate keeps its present value, except under Ctrl, where the move is meant to
    // run along one axis and it becomes 0.
    m.cur = m.start + Point{value, ctrl_ ? 0 : d.y};
  } else if (field == "dy") {
    m.cur = m.start + Point{ctrl_ ? 0 : d.x, value};
  } else {
    return;
  }
  commit(ctx);
}

// ---- keys ----

bool ArrowTool::deleteNodeKey(ToolContext& ctx) {
  std::optional<Grab> node;
  if (move_ && move_->mode == Mode::Carry && move_->grab && move_->grab->handle.kind == HandleKind::Node)
    node = move_->grab;
  else if (hover_ && hover_->handle.kind == HandleKind::Node)
    node = hover_;
  // Returning false lets key() go on to delete the axes or the selection.
  if (!node) return false;
  // Dropped before the edit, since their node indices no longer fit once a node is gone. `node` is
  // a copy and stays valid.
  move_.reset();
  hover_.reset();
  try {
    ctx.store.apply("Delete node",
                    [&](Draft& d) { deleteNode(d, node->el, node->handle.key, node->handle.index); });
  } catch (const std::invalid_argument& e) {
    ctx.store.flash(tr(e.what()));
  }
  return true;
}

void ArrowTool::cycle(int step, ToolContext& ctx) {
  const int n = static_cast<int>(stack_.size());
  // Adding n before the second remainder keeps the index from going negative: of three, stepping
  // back from 0 gives (-1 + 3) % 3 = 2. An empty stack must not get here; key() asks for at least
  // two.
  stackAt_ = ((stackAt_ + step) % n + n) % n;
  ctx.store.select({stack_[stackAt_]});
  ctx.store.flash(fill(tr("{i} of {n} here: {kind} · Tab = next, Shift+Tab = previous"),
                       {{"i", std::to_string(stackAt_ + 1)},
                        {"n", std::to_string(n)},
                        {"kind", tr(kindOf(ctx.store.project(), stack_[stackAt_]))}}));
}

bool ArrowTool::key(const PlanKey& k, ToolContext& ctx) {
  switch (k.key) {
    case Qt::Key_Escape:
      // Esc undoes the innermost state first: axis drag, then pick mode, then a move under way,
      // then the axis selection, and at last the element selection. Each press takes one level.
      if (axisDrag_) {
        const bool dragging = axisDrag_->dragging;
        axisDrag_.reset();
        if (dragging) ctx.store.flash(tr("Move cancelled"));
      } else if (pick_ != PickMode::Off) {
        pick_ = PickMode::Off;
        ctx.store.flash(tr("Pick up / Inject stopped"));
      } else if (move_ && move_->mode != Mode::Press) {
        move_.reset();
        ghost_.reset();
        lockedAngle_.reset();
        ctx.store.flash(tr("Move cancelled"));
      } else if (!axisSel_.empty()) {
        axisSel_.clear();
      } else {
        move_.reset();
        marquee_.reset();
        ctx.store.select({});
      }
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (deleteNodeKey(ctx)) return true;
      // Selected elements come before selected axes; axes are deleted when no element is selected.
      if (ctx.store.state().selection.empty() && !axisSel_.empty()) {
        deleteAxes(ctx);
        return true;
      }
      if (ctx.store.state().selection.empty()) return false;
      ctx.store.remove(ctx.store.state().selection);
      move_.reset();
      hover_.reset();
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // During a move Tab is passed on, as it steps through the typed fields then.
      if (move_ || stack_.size() < 2) return false;
      cycle(k.key == Qt::Key_Backtab || k.shift ? -1 : 1, ctx);
      return true;
    default: return false;
  }
}

void ArrowTool::cancel() {
  // Gestures and hover state end here. The selected axes, the pick mode and the picked settings
  // are kept.
  axisDrag_.reset();
  move_.reset();
  marquee_.reset();
  hover_.reset();
  pre_.reset();
  ghost_.reset();
  lockedAngle_.reset();
}

// ---- pick up and inject ----

void ArrowTool::pickUp(const std::string& id, ToolContext& ctx) {
  const Project& project = ctx.store.project();
  const Json* el = project.element(id);
  if (!el) return;
  const std::string kind = textField(*el, "kind");
  pickedSettings_ = Json::object();
  for (auto it = el->begin(); it != el->end(); ++it)
    if (!isPlacement(it.key())) pickedSettings_[it.key()] = it.value();
  picked_ = id;
  // The tool's settings for the next element of this kind take what applies to them.
  Json defaults = ctx.store.state().defaults ? *ctx.store.state().defaults : Json::object();
  // Just the keys that the tool's defaults already have are overwritten. If they hold a height and
  // the element has a height and a note, the height is taken and the note is not added; inject()
  // pastes both.
  if (auto d = defaults.find(kind); d != defaults.end() && d->is_object())
    for (auto it = d->begin(); it != d->end(); ++it)
      if (auto v = pickedSettings_.find(it.key()); v != pickedSettings_.end()) it.value() = *v;
  StateChange change;
  change.pickup = id;
  change.tool = kind;
  // The state's defaults are shared and constant, so a changed copy replaces them instead of being
  // edited in place.
  change.defaults = std::make_shared<const Json>(std::move(defaults));
  ctx.store.set(change);
  ctx.store.flash(fill(tr("Picked up the settings of this {kind} · Ctrl+Alt+click pastes them"), {{"kind", tr(kind)}}));
}

void ArrowTool::inject(const std::string& id, ToolContext& ctx) {
  const Project& project = ctx.store.project();
  const std::string kind = kindOf(project, id);
  // A picked element that has since been deleted has an empty kind and ends in the same message.
  if (!picked_ || kindOf(project, *picked_) != kind) {
    if (!picked_ || !project.hasElement(*picked_) || kindOf(project, *picked_) != kind) {
      ctx.store.flash(fill(tr("Pick up the settings of a {kind} first (Alt+click)."), {{"kind", tr(kind)}}));
      return;
    }
  }
  std::vector<std::string> targets;
  for (const std::string& s : ctx.store.state().selection)
    if (kindOf(project, s) == kind) targets.push_back(s);
  // If the clicked element is part of the selection, the selected elements of its kind all take
  // the settings, in one step. A click outside the selection affects that element alone.
  if (!contains(targets, id)) targets = {id};
  const Json settings = pickedSettings_;
  ctx.store.apply("Inject settings", [&](Draft& d) {
    for (const std::string& t : targets)
      d.editElement(t, [&](Json& el) {
        // Fields that the picked element lacks are left as they are in the target.
        for (auto it = settings.begin(); it != settings.end(); ++it) el[it.key()] = it.value();
      });
  });
}

// ---- grid axes ----

std::string ArrowTool::axisAt(const PlanEvent& e, const ToolContext& ctx, double extraPx, bool lines) const {
  const double mmPerPx = ctx.mmPerPx();
  std::string best;
  double bestD = 1e300;
  for (const AxisMark& m : ctx.axes()) {
    // The bubble's radius and the margin are in pixels and are turned into plan millimetres
    // together, so the reach on screen is that of the bubble as drawn.
    const double reach = (bubbleRadiusPx(m, mmPerPx) + extraPx) * mmPerPx;
    for (bool atB : {false, true})
      if (double d = distance(bubbleCentre(m, atB, mmPerPx), e.p); d <= reach && d < bestD) bestD = d, best = m.id;
    if (lines) {
      const Point ab = m.b - m.a;
      // Clamped to the axis's own length, so its extension is not hit: for a = (0, 0), b = (1000,
      // 0) and a pointer at (1200, 30), t = 1.2 becomes 1 and the distance is taken to b. The
      // lower bound avoids dividing by zero for an axis without length.
      const double t = std::clamp(dot(e.p - m.a, ab) / std::max(1e-12, dot(ab, ab)), 0.0, 1.0);
      if (double d = distance(m.a + ab * t, e.p); d <= extraPx * mmPerPx && d < bestD) bestD = d, best = m.id;
    }
  }
  return best;
}

bool ArrowTool::pressAxis(const PlanEvent& e, ToolContext& ctx, double extraPx, bool lines) {
  const std::string id = axisAt(e, ctx, extraPx, lines);
  if (id.empty()) return false;
  if (e.shift) {
    if (auto it = std::find(axisSel_.begin(), axisSel_.end(), id); it != axisSel_.end())
      axisSel_.erase(it);
    else
      axisSel_.push_back(id);
  } else if (!contains(axisSel_, id)) {
    axisSel_ = {id};
  }
  // Picking an axis empties the element selection, so Delete knows which of the two is meant.
  if (!ctx.store.state().selection.empty()) ctx.store.select({});
  // A Shift+click that has just taken the axis out of the selection must not drag it. The ids are
  // copied, so the drag keeps its own list.
  if (contains(axisSel_, id)) axisDrag_ = AxisDrag{axisSel_, id, e.p, e.screen, false, 0};
  return true;
}

void ArrowTool::dragAxis(const PlanEvent& e, ToolContext& ctx) {
  AxisDrag& d = *axisDrag_;
  if (!d.dragging) {
    if (distance(e.screen, d.startScreen) < kDragPx) return;
    d.dragging = true;
  }
  const Project& project = ctx.store.project();
  const StoreState& st = ctx.store.state();
  const std::vector<AxisMark>& marks = ctx.axes();
  const auto grabbed = std::find_if(marks.begin(), marks.end(), [&](const AxisMark& m) { return m.id == d.grabbed; });
  if (grabbed == marks.end()) return;
  const double mmPerPx = ctx.mmPerPx();
  // Movement along the axis has no effect: with a normal of (0, 1), a pointer step of (500, 300)
  // gives 300.
  const double raw = dot(e.p - d.start, grabbed->normal);
  d.offset = raw;
  if (e.alt) return;
  // Object snap: a snap point within 8 px (or an object line within 6 px) puts the axis on it.
  if (st.snapObj) {
    SnapAsk ask;
    ask.tolerancePx = 8;
    SnapResult r = ctx.snap(e.p, ask);
    static const std::set<std::string> kNotObjects{"free", "ortho", "module", "axis", "guide"};
    if (!kNotObjects.count(r.kind)) {
      // Measured from the axis, not from the press, so the axis lands exactly on the snapped point
      // even if it was grabbed a little beside its line.
      d.offset = dot(r.point - grabbed->a, grabbed->normal);
      return;
    }
  }
  // Another parallel axis that is not moving, within 6 px.
  double best = 6 * mmPerPx;
  bool onAxis = false;
  for (const AxisMark& m : marks) {
    // Axes moving along cannot be targets. A cross product near zero accepts normals pointing
    // either way.
    if (contains(d.ids, m.id) || std::abs(cross(m.normal, grabbed->normal)) > 1e-9) continue;
    const double target = dot(m.a - grabbed->a, grabbed->normal);
    if (std::abs(target - raw) <= best) best = std::abs(target - raw), d.offset = target, onAxis = true;
  }
  if (onAxis) return;
  if (st.snap) {
    const double step = snapStepOf(project);
    // The resulting position is rounded, not the step: for pos = 1040, raw = 130 and a step of
    // 100, 1170 goes to 1200 and the offset is 160. An axis off the module is thus brought onto
    // it.
    if (step > 0) d.offset = std::round((grabbed->pos + raw) / step) * step - grabbed->pos;
  }
}

void ArrowTool::commitAxes(ToolContext& ctx) {
  AxisDrag& d = *axisDrag_;
  // Returns without touching axisDrag_; both callers reset it afterwards, whatever happened here.
  if (std::abs(d.offset) < 0.01) return;
  const Project& project = ctx.store.project();
  const std::vector<AxisMark>& marks = ctx.axes();
  const auto grabbed = std::find_if(marks.begin(), marks.end(), [&](const AxisMark& m) { return m.id == d.grabbed; });
  if (grabbed == marks.end()) return;
  const Point movement = grabbed->normal * d.offset;
  bool wasAttached = false;
  for (const std::string& id : d.ids)
    if (const Json* axis = findAxis(project, id); axis && axis->contains("attach")) wasAttached = true;
  ctx.store.apply(d.ids.size() == 1 ? "Move grid axis" : "Move grid axes", [&](Draft& draft) {
    // Each axis takes the part of the movement that lies along its own normal. If the grabbed one
    // moves 500 along (1, 0), a parallel axis with the same normal also moves 500, and one at
    // right angles keeps its position.
    for (const AxisMark& m : marks)
      if (contains(d.ids, m.id)) moveAxis(draft, m.id, m.pos + dot(movement, m.normal));
  });
  if (wasAttached) ctx.store.flash(tr("Moved by hand: the axis no longer follows its element."));
}

void ArrowTool::deleteAxes(ToolContext& ctx) {
  // The ids are copied because the selection is cleared before the edit. Each is looked up in the
  // draft, so one that no longer exists is skipped.
  const std::vector<std::string> ids = axisSel_;
  axisSel_.clear();
  ctx.store.apply(ids.size() == 1 ? "Delete axis" : "Delete grid axes", [&](Draft& draft) {
    for (const std::string& id : ids)
      if (findAxis(draft.project(), id)) deleteAxis(draft, id);
  });
}

// ---- overlay ----

Overlay ArrowTool::overlay(const ToolContext& ctx) const {
  Overlay o;
  if (marquee_) o.marquee = std::make_pair(marquee_->start, marquee_->cur);
  o.axes = axisSel_;
  if (axisDrag_ && axisDrag_->dragging) {
    for (const AxisMark& m : ctx.axes())
      if (m.id == axisDrag_->grabbed) {
        const Point shift = m.normal * axisDrag_->offset;
        o.lines.emplace_back(m.a + shift, m.b + shift);
      }
  }
  if (move_ && move_->mode != Mode::Press) {
    const Moving& m = *move_;
    o.lines.emplace_back(m.start, m.cur);
    o.marks.push_back(m.cur);
    // Planning the whole story is far too much work for each redraw, so the ghost is kept until
    // the start, the position, the ids or the kind of edit change.
    if (!ghost_ || ghost_->start != m.start || ghost_->cur != m.cur || ghost_->ids != m.ids || ghost_->op != m.op) {
      Ghost g{m.start, m.cur, m.ids, m.op, {}};
      try {
        Draft draft(ctx.store.project());
        runEdit(draft);
        // The edit may touch more than the moved ids, so elements the draft reports as touched are
        // drawn in the ghost too. Everything else is filtered out, as the plan shows it already.
        std::set<std::string> touched(draft.touchedElements().begin(), draft.touchedElements().end());
        touched.insert(m.ids.begin(), m.ids.end());
        for (Primitive& p : planPrimitives(draft.project(), ctx.store.state().story, PlanOptions{ctx.scale}))
          if (touched.count(p.el)) g.prims.push_back(std::move(p));
      } catch (const std::invalid_argument&) {
      }
      // Stored even when the edit was refused; the empty ghost then keeps the same failing edit
      // from being tried again at each redraw.
      ghost_ = std::move(g);
    }
    o.prims = ghost_->prims;
    o.fade = m.ids;
  }
  std::vector<Grab> handles = selectionHandles(ctx);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    o.handles.pts.push_back(handles[i].handle.at);
    // Handles are rebuilt here, so the hovered one is found by element and position rather than by
    // index.
    if (hover_ && hover_->el == handles[i].el && hover_->handle.at == handles[i].handle.at)
      o.handles.hot = static_cast<int>(i);
  }
  if (pre_ && !move_) {
    o.pre = pre_->el;
    if (pre_->hot >= 0) {
      o.handles.pts.push_back(pre_->handles[pre_->hot].at);
      // The previewed point is added last, after the selection's handles, which makes its index
      // the size minus one.
      o.handles.hot = static_cast<int>(o.handles.pts.size()) - 1;
    }
  }
  return o;
}

}  // namespace harv
