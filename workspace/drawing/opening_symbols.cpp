/*
 * Turns the doors and windows hosted by walls into plan primitives: jambs, symbol and tag.
 * drawOpeningsPlan groups a storey's openings by wall, sorts out openings stacked above each other
 * and calls openingPrimitives for each one to draw. That function works in an OpeningFrame, where
 * u runs along the wall from the opening's centre and v runs across it between the faces lo and
 * hi. A Pen converts those coordinates and appends to one list, in the order jambs, symbol, tag,
 * because the window tag depends on how far the symbol reaches. Sizes multiplied by S are paper
 * mm; the rest are model mm.
 */
#include "workspace/drawing/opening_symbols.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <regex>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/text_width.hpp"
#include "workspace/model/opening_catalog.hpp"

namespace harv {

namespace {

// Pens of the plan.
constexpr int kThin = 1, kWallCut = 3, kOpening = 5, kAnnot = 14, kSizePen = 118;
// Dash and gap lengths in paper mm. kStackedDash replaces the dashes of a whole symbol that the
// plan does not cut, kSashDash draws open sashes, and kParkDash shows where a sliding leaf goes
// when it is open.
const std::vector<double> kStackedDash{2, 1.2};
const std::vector<double> kSashDash{1.2, 0.8};
const std::vector<double> kParkDash{1.5, 1};

std::string number(double v) {
  char buf[32];
  if (std::abs(v - std::round(v)) < 1e-6)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Shared by the symbol and the tag, so that both agree on which doors have no swing to keep the
// tag clear of.
bool isSlidingStyle(std::string_view style) {
  return style == "sliding" || style == "single-slide" || style == "pocket";
}

// Draws into a list in the opening's frame, every mark on the opening's layer and element.
class Pen {
 public:
  Pen(const OpeningFrame& f, std::string layer, std::string el, std::vector<Primitive>& out)
      : f_(f), layer_(std::move(layer)), el_(std::move(el)), out_(out) {}

  // Stamps the element id and appends. The returned reference points into the output vector, and
  // the next add may reallocate it, so set the extra fields (dash, role, lodBox) at once and do
  // not keep the reference.
  Primitive& add(Primitive p) {
    p.el = el_;
    out_.push_back(std::move(p));
    return out_.back();
  }
  Primitive& line(int pen, std::vector<std::pair<double, double>> uv,
                  std::vector<double> dash = {}) {
    std::vector<Point> pts;
    for (auto [u, v] : uv) pts.push_back(f_.at(u, v));
    Primitive& p = add(Primitive::line(layer_, pen, std::move(pts)));
    p.dash = std::move(dash);
    return p;
  }
  // A line across the wall (lo to hi) at u.
  void across(int pen, double u) { line(pen, {{u, f_.lo}, {u, f_.hi}}); }
  // A line along the wall at v from u0 to u1.
  Primitive& along(int pen, double v, double u0, double u1, std::vector<double> dash = {}) {
    return line(pen, {{u0, v}, {u1, v}}, std::move(dash));
  }
  // Corners run round the rectangle in order, so the ring does not cross itself. It is not closed
  // by repeating the first point.
  Ring rect(double u0, double u1, double v0, double v1) const {
    return {f_.at(u0, v0), f_.at(u1, v0), f_.at(u1, v1), f_.at(u0, v1)};
  }
  // The arc about (cu, cv) from one point to another, the shorter way round.
  void arc(int pen, double cu, double cv, std::pair<double, double> from,
           std::pair<double, double> to, std::vector<double> dash = {}) {
    const Point c = f_.at(cu, cv), a = f_.at(from.first, from.second),
                b = f_.at(to.first, to.second);
    // The radius comes from the `from` point alone; `to` gives just the end angle, so callers pass
    // two points equally far from the centre.
    const double r = distance(c, a);
    if (r <= 0) return;
    double a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
    // The two ends leave two possible arcs. When the sweep from a0 to a1 is more than half a turn,
    // swapping the ends selects the other one: a sweep of 270° becomes one of 90°.
    if (arcSweep(a0, a1) > std::numbers::pi) std::swap(a0, a1);
    Primitive& p = add(Primitive::arc(layer_, pen, c, r, a0, a1));
    p.dash = std::move(dash);
  }
  // An arrow head at (u, v) pointing along (du, dv) (a unit direction in the frame): two thin
  // strokes `length` back and `half` to either side.
  void arrowHead(double u, double v, double du, double dv, double length, double half) {
    // (bu, bv) is the foot of the head, `length` behind the tip. The offsets (-dv, du) and (dv,
    // -du) are the direction turned a quarter either way, which spreads the strokes evenly.
    const double bu = u - du * length, bv = v - dv * length;
    line(kThin, {{bu - dv * half, bv + du * half}, {u, v}, {bu + dv * half, bv - du * half}});
  }
  const OpeningFrame& frame() const { return f_; }
  const std::string& layer() const { return layer_; }

 private:
  // Held by reference, like out_ below, so the frame and the output list must outlive the Pen.
  const OpeningFrame& f_;
  std::string layer_;
  std::string el_;
  std::vector<Primitive>& out_;
};

// ---- the symbol ----

void drawFixedParts(Pen& pen, const std::vector<OpeningPart>& parts, Span hole) {
  const OpeningFrame& f = pen.frame();
  for (const OpeningPart& p : parts) {
    if (!p.fixed) continue;
    pen.along(kOpening, f.c() + 10, p.u0, p.u1);
    pen.along(kOpening, f.c() - 10, p.u0, p.u1);
    for (double u : {p.u0, p.u1})
      if (u > hole.lo + 1 && u < hole.hi - 1) pen.across(kThin, u);
  }
}

// Draws one moving part of a window over its own u range. A style that no branch names, "fixed"
// among them, ends in the last branch as two plain pane lines.
void drawWindowPart(Pen& pen, const Opening& o, const OpeningPart& p, double S) {
  const OpeningFrame& f = pen.frame();
  const double c = f.c(), m = p.length(), u0 = p.u0, u1 = p.u1;
  const std::string& style = o.style;
  if (style == "sliding" || style == "single-slide") {
    // Each sash covers 55% of the part on its own side of the centre, so they overlap by a tenth:
    // over 1600 mm they run 0 to 880 and 720 to 1600.
    pen.along(kOpening, c + 15, u0, u0 + 0.55 * m);
    pen.along(kOpening, c - 15, u0 + 0.45 * m, u1);
    if (style == "single-slide") {
      // The sash parks towards the hinge end.
      const double s = p.hingeLeft ? 1 : -1, e = p.hingeLeft ? u0 : u1, v = c - 15 - 0.9 * S;
      // The head sits 60% of the way from the hinge end and points back towards it; the shaft
      // trails behind to 85%. Both lie 0.9 paper mm inside the inner sash line so that they stay
      // readable at any scale.
      pen.arrowHead(e + s * 0.6 * m, v, -s, 0, 0.9 * S, 0.45 * S);
      pen.along(kThin, v, e + s * 0.6 * m, e + s * 0.85 * m);
    }
  } else if (style == "double-hung") {
    pen.along(kOpening, c + 15, u0, u1);
    pen.along(kOpening, c - 15, u0, u1);
    pen.line(kThin, {{(u0 + u1) / 2, c - 15}, {(u0 + u1) / 2, c + 15}});
  } else if (style == "awning" || style == "hopper") {
    pen.along(kOpening, c + 12, u0, u1);
    pen.along(kOpening, c - 12, u0, u1);
    // The projection is 22% of the window's height, held between 120 and 300 mm: a height of 400
    // gives 120, 1000 gives 220 and 2000 gives 300. An awning projects from the outer face, a
    // hopper from the inner one.
    const double a = std::min(300.0, std::max(120.0, 0.22 * o.height));
    const double face = style == "awning" ? f.hi : f.lo, out = style == "awning" ? a : -a;
    pen.line(kThin, {{u0, face}, {u0, face + out}, {u1, face + out}, {u1, face}}, kSashDash);
  } else if (style == "casement" || style == "tilt-turn") {
    pen.along(kThin, c, u0, u1);
    // A tilt-turn sash is drawn inward whatever the swing says; a casement goes outward unless its
    // swing is "in".
    const bool inward = style == "tilt-turn" || o.swing == "in";
    const double face = inward ? f.lo : f.hi, dir = inward ? -1 : 1;
    const double angle = (style == "tilt-turn" ? 90.0 : 35.0) * std::numbers::pi / 180;
    const double e = p.hingeLeft ? u0 : u1, s = p.hingeLeft ? 1 : -1, other = p.hingeLeft ? u1 : u0;
    // The tip of the sash, turned about its hinge corner by 90° for tilt-turn and 35° for
    // casement. A 600 mm casement ends about 491 mm along and 344 mm out. It stays m away from the
    // hinge, as the closed end does, so the arc below meets both.
    const std::pair<double, double> tip{e + s * m * std::cos(angle),
                                        face + dir * m * std::sin(angle)};
    pen.line(kOpening, {{e, face}, tip}, kSashDash);
    pen.arc(kThin, e, face, tip, {other, face}, kSashDash);
  } else {
    pen.along(kOpening, c + 12, u0, u1);
    pen.along(kOpening, c - 12, u0, u1);
  }
}

// A glazed door leaf's stile, or nothing for a solid leaf.
std::optional<double> glazedStile(const Json& element) {
  auto leaf = element.find("leaf");
  // A missing leaf record, or one that is not an object, counts as solid, so no glass line is
  // drawn.
  if (leaf == element.end() || !leaf->is_object()) return std::nullopt;
  const std::string type = textField(*leaf, "type");
  if (type != "glass" && type != "half-glass" && type != "frameless") return std::nullopt;
  return leafStile(*leaf);
}

// A swinging leaf from its hinge end e to its free end n, open at 90° from the face.
void drawLeaf(Pen& pen, double e, double n, double face, double dir, std::optional<double> stile) {
  // e and n may come in either order; the leaf's length is their distance, and `dir` (1 or -1)
  // picks the side it opens to. A zero length draws nothing.
  const double r = std::abs(n - e);
  if (r <= 0) return;
  pen.line(kOpening, {{e, face}, {e, face + dir * r}});
  pen.arc(kThin, e, face, {e, face + dir * r}, {n, face});
  if (stile) {
    // The glass line runs beside the leaf, 14 mm towards the free end, and stops short of both
    // ends by the stile. A leaf of 800 with a stile of 100 gets glass from 100 to 700. At the
    // hinge end the gap is at most a quarter of the leaf.
    const double u = e + (n > e ? 14 : -14);
    Primitive& g = pen.line(
        kThin, {{u, face + dir * std::min(*stile, r / 4)}, {u, face + dir * (r - *stile)}});
    g.role = "glass-line";
  }
}

// A leaf `thickness` thick over [a, b] centred on v: its rectangle.
Ring leafRect(const Pen& pen, double a, double b, double v, double thickness) {
  return pen.rect(a, b, v - thickness / 2, v + thickness / 2);
}

// Draws the panels closed, each as a rectangle on its groove. The caller has already checked that
// `tategu` is an object, which the at() below relies on.
void drawTategu(Pen& pen, const Opening& o, const Json& element, const OpeningPart& p, double S) {
  const OpeningFrame& f = pen.frame();
  const Json& tategu = element.at("tategu");
  const double t = textField(tategu, "type") == "shoji" ? 30 : 20;
  int panels = o.style == "single-slide" || o.style == "pocket"
                   ? 1
                   : static_cast<int>(numberField(tategu, "panels", 2));
  // The count comes from the record, so it is held to the four layouts below: 0 draws one panel
  // and 6 draws four.
  panels = std::clamp(panels, 1, 4);
  const double u0 = p.u0, u1 = p.u1, m = p.length();
  struct Panel {
    double from, to;
    int track;
  };
  std::vector<Panel> laid;
  if (panels == 1) {
    laid = {{u0, u1, -1}};
  } else if (panels == 2) {
    // Neighbouring panels on different tracks overlap by 30 mm. For a part of 1600 each is 815
    // long, covering 0 to 815 and 785 to 1600.
    const double e = (m + 30) / 2;
    laid = {{u0, u0 + e, 1}, {u1 - e, u1, -1}};
  } else if (panels == 3) {
    // Two overlaps of 30 are shared among three panels: a part of 1800 gives panels of 620
    // starting at 0, 590 and 1180, the last ending exactly at 1800.
    const double e = (m + 60) / 3;
    for (int k = 0; k < 3; ++k) laid.push_back({u0 + k * (e - 30), u0 + k * (e - 30) + e, 1 - k});
  } else {
    // The two middle panels share a track and meet edge to edge at the centre; each outer one
    // overlaps its neighbour by 30. A part of 3600 gives panels of 915, with the inner pair
    // covering 885 to 2715.
    const double e = (m + 60) / 4, mid = (u0 + u1) / 2;
    laid = {{u0, u0 + e, 1}, {mid - e, mid, -1}, {mid, mid + e, -1}, {u1 - e, u1, 1}};
  }
  for (const Panel& q : laid) {
    // Track 1 lies towards the outer face and -1 towards the inner. The offset of half a thickness
    // plus 2 leaves 4 mm between panels on those two tracks.
    Primitive& r = pen.add(Primitive::poly(
        pen.layer(), kOpening, {leafRect(pen, q.from, q.to, f.c() + q.track * (t / 2 + 2), t)}));
    r.role = "tategu-panel";
  }
  if (panels == 1) {
    // A single panel gets an arrow for its sliding direction, a fifth of the way in from the hinge
    // side and pointing to it, placed beyond the panel's inner face.
    const double u = p.hingeLeft ? u0 + 0.2 * m : u1 - 0.2 * m;
    pen.arrowHead(u, f.c() - t - 0.8 * S, p.hingeLeft ? -1 : 1, 0, 0.9 * S, 0.45 * S);
  }
}

// Handles three cases: the two-leaf "sliding" style, a single leaf for which slideFit finds a
// place, and a single leaf without such a fit.
void drawSlidingDoor(Pen& pen, const Opening& o, const Json& element, const OpeningPart& p,
                     double S) {
  const OpeningFrame& f = pen.frame();
  const double c = f.c(), u0 = p.u0, u1 = p.u1, m = p.length();
  const std::optional<double> stile = glazedStile(element);
  if (o.style == "sliding") {
    // Each leaf takes 53% of the part, so they overlap by 6%: over 1800 mm both are 954 long and
    // share 108.
    const double a0 = u0, a1 = u0 + 0.53 * m, b0 = u0 + 0.47 * m, b1 = u1;
    pen.add(
        Primitive::poly(pen.layer(), kOpening,
                        {leafRect(pen, a0, a1, c + 18, 20), leafRect(pen, b0, b1, c - 18, 20)}));
    pen.along(kOpening, c + 18, a0, a1);
    pen.along(kOpening, c - 18, b0, b1);
    if (stile) {
      // The stile is capped at an eighth of the part, so that a narrow door keeps a visible glass
      // line. The line lies 14 mm from the leaf's centre, which is 4 mm clear of the 20 mm thick
      // rectangle.
      const double inset = std::min(*stile, m / 8);
      pen.along(kThin, c + 18 + 14, a0 + inset, a1 - inset).role = "glass-line";
      pen.along(kThin, c - 18 - 14, b0 + inset, b1 - inset).role = "glass-line";
    }
    return;
  }
  // A swing other than "out" puts the leaf on the inner side.
  const double out = o.swing == "out" ? 1 : -1;
  const double parkDir = p.hingeLeft ? -1 : 1;  // the leaf parks on the hinge side
  if (const std::optional<SlideFit> fit = slideFit(o); fit) {
    const bool pocket = fit->fit == "pocket";
    const double face = out > 0 ? f.hi : f.lo;
    // A pocket leaf runs in the middle of the wall. Otherwise the leaf hangs in front of the face:
    // centred 20 mm off and 20 thick, it fills 10 to 30 mm, inside the frame line drawn 45 mm out.
    const double v = pocket ? c : face + out * 20;
    const Span closed = fit->closed;
    pen.add(Primitive::poly(pen.layer(), kOpening, {leafRect(pen, closed.lo, closed.hi, v, 20)}));
    if (stile) {
      // For a leaf in front of the wall the glass line goes between leaf and wall, 6 mm off the
      // face, where the leaf's outline does not cover it.
      const double inset = std::min(*stile, fit->leaf / 8), gv = pocket ? v : v - out * 14;
      pen.along(kThin, gv, closed.lo + inset, closed.hi - inset).role = "glass-line";
    }
    pen.along(kThin, v, fit->parked.lo, fit->parked.hi, kParkDash);
    if (!pocket)
      pen.line(kThin,
               {{fit->frame.lo, face},
                {fit->frame.lo, face + out * 45},
                {fit->frame.hi, face + out * 45},
                {fit->frame.hi, face}},
               fit->fit == "outset" ? kParkDash : std::vector<double>{});
    const double len = closed.length();
    const double u = parkDir < 0 ? closed.lo + 0.2 * len : closed.hi - 0.2 * len;
    pen.arrowHead(u, pocket ? v : v + out * 0.8 * S, parkDir, 0, 0.9 * S, 0.45 * S);
    return;
  }
  // Without a fit: the leaf over the part, parked over the neighbouring length on the hinge side.
  pen.add(Primitive::poly(pen.layer(), kOpening, {leafRect(pen, u0, u1, c, 20)}));
  // The parked place is as long as the part itself and starts at its hinge-side edge: a part from
  // 0 to 800 hinged left parks from -800 to 0.
  if (p.hingeLeft)
    pen.along(kThin, c, u0 - m, u0, kParkDash);
  else
    pen.along(kThin, c, u1, u1 + m, kParkDash);
  const double u = p.hingeLeft ? u0 + 0.2 * m : u1 - 0.2 * m;
  pen.arrowHead(u, c, parkDir, 0, 0.9 * S, 0.45 * S);
}

// The order of the tests matters: a tategu record overrides the style, sliding styles leave before
// the swing is read, and a style not named here falls through to a single swinging leaf.
void drawDoorPart(Pen& pen, const Opening& o, const Json& element, const OpeningPart& p, double S) {
  const OpeningFrame& f = pen.frame();
  const std::string& style = o.style;
  const double u0 = p.u0, u1 = p.u1, m = p.length();
  if (element.contains("tategu") && element["tategu"].is_object())
    return drawTategu(pen, o, element, p, S);
  if (isSlidingStyle(style)) return drawSlidingDoor(pen, o, element, p, S);
  if (style == "opening") return;
  if (style == "shutter") {
    // One dashed line just inside the outer face stands for the curtain; a shutter has no leaf or
    // arc.
    pen.along(kOpening, f.hi - 20, u0, u1, {2, 1});
    return;
  }
  const bool out = o.swing == "out";
  const double face = out ? f.hi : f.lo, dir = out ? 1 : -1;
  if (style == "folding") {
    // Leaves stand at 60° to the wall in a zigzag from the hinge end, each advancing half its
    // length. A part of 800 has two leaves of 400, with points at 0, 200 and 400 along and the
    // peak about 346 mm out. Above 900 there are four leaves.
    const int count = m > 900 ? 4 : 2;
    const double leaf = m / count, e = p.hingeLeft ? u0 : u1, s = p.hingeLeft ? 1 : -1;
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k <= count; ++k)
      pts.push_back({e + s * k * leaf * std::cos(std::numbers::pi / 3),
                     k % 2 == 0 ? face : face + dir * leaf * std::sin(std::numbers::pi / 3)});
    pen.line(kOpening, std::move(pts));
    return;
  }
  const std::optional<double> stile = glazedStile(element);
  if (style == "double") {
    drawLeaf(pen, u0, (u0 + u1) / 2, face, dir, stile);
    drawLeaf(pen, u1, (u0 + u1) / 2, face, dir, stile);
  } else if (style == "parent-child") {
    // The small leaf takes 30% of the part, held between 250 and 450 mm: a part of 1200 gives 360
    // and leaves 840 for the main one. The main leaf hangs on the hinge side and both free ends
    // meet at the same point.
    const double child = std::clamp(0.3 * m, 250.0, 450.0);
    if (p.hingeLeft) {
      drawLeaf(pen, u0, u1 - child, face, dir, stile);
      drawLeaf(pen, u1, u1 - child, face, dir, stile);
    } else {
      drawLeaf(pen, u1, u0 + child, face, dir, stile);
      drawLeaf(pen, u0, u0 + child, face, dir, stile);
    }
  } else {
    drawLeaf(pen, p.hingeLeft ? u0 : u1, p.hingeLeft ? u1 : u0, face, dir, stile);
  }
}

// Draws what spans the whole hole first (face lines, casing, grooves), then each moving part over
// its own range.
void drawSymbol(Pen& pen, const Opening& o, const Json& element, Span hole, double S) {
  const OpeningFrame& f = pen.frame();
  const std::vector<OpeningPart> parts = openingParts(o, hole);
  if (o.kind == "window") {
    // A window keeps the wall's two face lines across the hole; a door leaves the passage open.
    pen.along(kThin, f.lo, hole.lo, hole.hi);
    pen.along(kThin, f.hi, hole.lo, hole.hi);
  }
  drawFixedParts(pen, parts, hole);
  if (o.kind == "door" && o.style == "opening") {
    const std::string casing = textField(element, "casing");
    const double inner = o.width / 2 - 24;
    if (casing == "three" || casing == "four") {
      pen.across(kThin, -inner);
      pen.across(kThin, inner);
      if (casing == "four") {
        pen.along(kThin, f.c() + 12, -inner, inner);
        pen.along(kThin, f.c() - 12, -inner, inner);
      }
    }
    if (auto head = element.find("headLine");
        head != element.end() && head->is_boolean() && head->get<bool>())
      pen.along(kThin, f.c(), hole.lo, hole.hi, {2, 1.2});
  }
  // Japanese sliding panels run on two grooves across the whole width.
  if (o.kind == "door" && element.contains("tategu") && element["tategu"].is_object()) {
    // The groove lines follow the wall's thickness within 60 to 105 mm, so a wall of 150 gets them
    // 52.5 mm either side of its centre.
    const double p = std::clamp(f.thickness(), 60.0, 105.0);
    pen.along(kThin, f.c() + p / 2, hole.lo, hole.hi);
    pen.along(kThin, f.c() - p / 2, hole.lo, hole.hi);
  }
  for (const OpeningPart& p : parts) {
    // Already drawn by drawFixedParts.
    if (p.fixed) continue;
    if (o.kind == "window") {
      const bool shaped = element.contains("shape") && element["shape"].is_object() &&
                          textField(element["shape"], "kind") != "rect";
      // A copy, so that the changed style affects the symbol here while the tag still sees the
      // real opening.
      Opening shown = o;
      if (shaped) shown.style = "fixed";  // a shaped window is always a fixed light
      drawWindowPart(pen, shown, p, S);
    } else {
      drawDoorPart(pen, o, element, p, S);
    }
  }
}

// ---- the tag ----

bool fireRated(const Json& element) {
  // Either key is enough, as true or as a non-empty text. A false under the first key does not end
  // the search; the second is still read.
  for (const char* key : {"fireRated", "fire"}) {
    auto it = element.find(key);
    if (it == element.end()) continue;
    if (it->is_boolean() && it->get<bool>()) return true;
    if (it->is_string() && !it->get<std::string>().empty()) return true;
  }
  return false;
}

// The rotation (degrees) of texts along the wall, turned to read upright (within ±90°).
double uprightRotation(Point d) {
  // The result lies above -90° and up to 90°. A wall running at 135° gets texts at -45°, one at
  // 180° gets 0°, and one at -90° gets 90°, so vertical walls read the same way whichever end they
  // start from. The small tolerance keeps rounding from flipping them.
  double a = std::atan2(d.y, d.x) * 180 / std::numbers::pi;
  if (a > 90 + 1e-9) a -= 180;
  if (a <= -90 + 1e-9) a += 180;
  return a;
}

// One line of a tag. Size is in paper mm, and `lod` is "name" for the mark and "detail" for the
// rest; windowTag also finds the mark's line by it.
struct TagLine {
  std::string text;
  double size = 1.15;
  int pen = kAnnot;
  std::string lod = "detail";
  std::string role;
};

TagLine detailLine(std::string text, double size) {
  return {std::move(text), size, kAnnot, "detail", ""};
}

// Places the texts, boxes and leader of one tag on one side of the wall (side 1 is the outer face,
// -1 the inner). Texts and boxes carry the same label group, which ties them together under the
// opening's id. The Pen and the options are held by reference and must outlive the Tagger.
class Tagger {
 public:
  Tagger(Pen& pen, const Opening& o, const OpeningDrawOptions& opt, double tagSide)
      : pen_(pen), opt_(opt), side_(tagSide), rot_(uprightRotation(pen.frame().d)) {
    const OpeningFrame& f = pen.frame();
    lbl_.g = "opening:" + o.id;
    lbl_.tier = 2;
    lbl_.at = f.at(0, side_ > 0 ? f.hi : f.lo);
    const double r = rot_ * std::numbers::pi / 180;
    // The reader's upward direction for the rotated text. Its dot product with the wall normal,
    // times the side, tells whether the top of the text is its far edge or the one by the wall;
    // the line order follows from that.
    const Point up{-std::sin(r), std::cos(r)};
    upAway_ = dot(up, f.n) * side_ > 0;
  }
  double face() const { return side_ > 0 ? pen_.frame().hi : pen_.frame().lo; }
  // Whether the reader's "up" points away from the wall on the tag side.
  bool upAway() const { return upAway_; }

  Primitive& text(const TagLine& line, double u, double v, bool bg) {
    Primitive p = Primitive::label(pen_.layer(), line.pen, pen_.frame().at(u, v), line.text,
                                   line.size, TextAnchor::Middle);
    p.baseline = TextBaseline::Middle;
    p.rot = rot_;
    p.bg = bg;
    p.lod = line.lod;
    p.role = line.role;
    p.lbl = lbl_;
    return pen_.add(std::move(p));
  }
  void box(double u0, double u1, double v0, double v1, const char* lodBox) {
    Primitive& b = pen_.add(Primitive::poly(pen_.layer(), kOpening, {pen_.rect(u0, u1, v0, v1)},
                                            PolyFill{"f-empty", std::nullopt, std::nullopt, {}}));
    b.lodBox = lodBox;
    b.lbl = lbl_;
  }
  // Lines stacked out from the face at 1.5, 3.9, 5.9 … × S; `nearFirst` puts the first line
  // nearest the wall, else the order reads from the top.
  void stack(const std::vector<TagLine>& lines, double startOffset, bool bg, bool nearFirst) {
    const double S = opt_.S;
    double at = startOffset + 1.5;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // With the first line on top and "up" pointing away from the wall, the first line must lie
      // farthest out, so the list is walked backwards. If "up" points at the wall, the plain order
      // already reads from the top.
      const std::size_t k = nearFirst || !upAway_ ? i : lines.size() - 1 - i;
      text(lines[k], 0, face() + side_ * at * S, bg);
      at += i == 0 ? 2.4 : 2;
    }
  }
  void leader(double offset) {
    // An opening that is not moved out of a stack has offset 0 and needs no leader.
    if (offset <= 0) return;
    pen_.line(kOpening, {{0, face()}, {0, face() + side_ * offset * opt_.S}});
  }

 private:
  Pen& pen_;
  const OpeningDrawOptions& opt_;
  double side_;
  double rot_;
  bool upAway_ = false;
  LabelGroup lbl_;
};

// The mark says whether a stacked opening lies above or below the primary one; side 0 gives the
// bare mark.
std::string markText(const Opening& o, const OpeningDrawOptions& opt) {
  if (opt.stackSide == 0) return o.mark;
  if (opt.ja) return o.mark + (opt.stackSide > 0 ? " 上" : " 下");
  return o.mark + (opt.stackSide > 0 ? " (above)" : " (below)");
}

void windowTag(Pen& pen, const Opening& o, const Json& element, const OpeningDrawOptions& opt,
               double reach) {
  const double S = opt.S;
  Tagger tag(pen, o, opt, 1);
  // Each place in the stack moves the tag 6 paper mm farther out, so tags at different distances
  // from the primary opening start apart.
  const double shift = 6.0 * opt.stackPlace;  // stacked openings move out, with a leader
  tag.leader(shift);
  const std::string size = openingSizeText(o, element);
  if (opt.compact) {
    std::vector<TagLine> lines{{markText(o, opt), 1.8, kOpening, "name", ""}};
    if (opt.sizes)
      lines.push_back({size, opt.permit ? 1.8 : 1.5, kSizePen, "detail", "opening-size"});
    if (opt.permit && fireRated(element))
      lines.push_back({"防火設備", opt.permit ? 1.8 : 1.5, kAnnot, "detail", ""});
    // When the symbol reaches past the outer face, as an open sash does, the texts get a
    // background so that its lines do not run through them.
    tag.stack(lines, shift, reach > 1, true);
    return;
  }
  const double small = opt.permit ? 1.8 : 1.15;
  std::vector<TagLine> lines{{markText(o, opt), 2, kOpening, "name", ""}};
  for (const std::string& l : opt.productLines) lines.push_back(detailLine(l, small));
  lines.push_back(detailLine(size, small));
  lines.push_back(detailLine("SH " + number(o.sill), small));
  if (opt.permit && fireRated(element)) lines.push_back(detailLine("防火設備", small));
  // The mark is on top for the reader: nearest the wall when "up" points at it.
  if (tag.upAway()) std::reverse(lines.begin(), lines.end());
  const double gap = 0.2, pad = 0.35;
  // The total is needed before anything is drawn, because the frame must fit all the lines. A line
  // takes 1.1 times its size, with 0.2 between lines and 0.35 at the ends. A mark of 2 over a size
  // and a sill line of 1.15 gives 0.7 + 2.2 + 2 × 1.465 = 5.83 paper mm.
  double height = 2 * pad, width = 0, markWidth = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    height += 1.1 * lines[i].size + (i ? gap : 0);
    width = std::max(width, textBoxWidth(lines[i].text, lines[i].size));
  }
  const double start = 0.8 + shift, face = tag.face();
  double at = start + pad;
  for (const TagLine& l : lines) {
    const double h = 1.1 * l.size;
    // The mark gets a box of its own for the compact level of detail, found in this first pass
    // because the reversal may have put it at either end. The box round all lines, for the full
    // level, follows the loop.
    if (l.lod == "name") {
      markWidth = textBoxWidth(l.text, l.size);
      tag.box(-(markWidth / 2 + pad) * S, (markWidth / 2 + pad) * S, face + (at - pad) * S,
              face + (at + h + pad) * S, "compact");
    }
    at += h + gap;
  }
  tag.box(-(width / 2 + pad) * S, (width / 2 + pad) * S, face + start * S,
          face + (start + height) * S, "full");
  // Second pass over the same positions, after the boxes, so the texts come later in the list than
  // the fills. Its steps must match those of the first pass.
  at = start + pad;
  for (const TagLine& l : lines) {
    const double h = 1.1 * l.size;
    tag.text(l, 0, face + (at + h / 2) * S, false);
    at += h + gap;
  }
}

void doorTag(Pen& pen, const Opening& o, const Json& element, const OpeningDrawOptions& opt,
             Span hole) {
  const OpeningFrame& f = pen.frame();
  const double S = opt.S;
  const bool tategu = element.contains("tategu") && element["tategu"].is_object();
  const bool sliding = isSlidingStyle(o.style) || tategu;
  const bool plain = o.style == "opening";
  // Doors show the length of the hole, whereas a window's size text uses its nominal width.
  const std::string size = number(hole.length()) + "×" + number(o.height);
  if (o.style == "shutter") {
    Tagger tag(pen, o, opt, -1);
    if (opt.sizes) tag.text({size, 1.5, kSizePen, "detail", "opening-size"}, 0, f.c(), true);
    tag.text({markText(o, opt) + (opt.ja ? " シャッター" : " shutter"), 2, kAnnot, "name", ""}, 0,
             f.lo - 1.5 * S, false);
    if (opt.permit && fireRated(element))
      tag.text({"防火設備", 2, kAnnot, "detail", ""}, 0, f.lo - 4 * S, false);
    return;
  }
  // The tag goes on the side away from the swing: the inner side for doors swinging out.
  const double side = o.swing == "out" && !sliding && !plain ? -1 : 1;
  Tagger tag(pen, o, opt, side);
  const double shift = 6.0 * opt.stackPlace;
  tag.leader(shift);
  const std::string plainText = opt.ja ? "開口" : "開口 opening";
  if (opt.permit) {
    std::vector<TagLine> lines{{markText(o, opt), opt.compact ? 1.8 : 2, kAnnot, "name", ""}};
    if (plain) lines.push_back({plainText, 1.8, kAnnot, "detail", ""});
    if (opt.sizes) lines.push_back({size, 1.8, kSizePen, "detail", "opening-size"});
    if (fireRated(element)) lines.push_back({"防火設備", 1.8, kAnnot, "detail", ""});
    tag.stack(lines, shift, false, false);
    return;
  }
  // Outside permit plans the size stands inside the wall, with a background to keep it legible
  // over the symbol; the mark goes beyond the face.
  if (opt.sizes) tag.text({size, 1.5, kSizePen, "detail", "opening-size"}, 0, f.c(), true);
  std::vector<TagLine> lines{{markText(o, opt), opt.compact ? 1.8 : 2, kAnnot, "name", ""}};
  if (plain) lines.push_back({plainText, 1.6, kAnnot, "detail", ""});
  // Swinging doors put the mark 35% of the hole's length out, at most 900 mm: 280 mm for a hole of
  // 800. That is model mm, since it follows the leaf, while sliding and folding doors use a fixed
  // 1.6 paper mm. The stack shift is added to either.
  double at = (sliding || o.style == "folding" ? 1.6 * S : std::min(0.35 * hole.length(), 900.0)) +
              shift * S;
  for (const TagLine& l : lines) {
    tag.text(l, 0, tag.face() + side * at, false);
    at += 2.4 * S;
  }
}

// How far beyond the outer face the symbol reaches (model mm).
double reachBeyond(const std::vector<Primitive>& prims, std::size_t from, const OpeningFrame& f) {
  // Starts at 0, so a symbol that stays within the wall gives 0 and not a negative reach.
  double reach = 0;
  auto see = [&](Point p) { reach = std::max(reach, dot(p - f.origin, f.n) - f.hi); };
  for (std::size_t i = from; i < prims.size(); ++i) {
    const Primitive& p = prims[i];
    for (Point q : p.pts) see(q);
    for (const Ring& r : p.rings)
      for (Point q : r) see(q);
    // An arc counts as its full circle, so the result may exceed what is drawn but does not fall
    // short of it.
    if (p.t == PrimType::Arc) see(p.c + f.n * p.r);
  }
  return reach;
}

}  // namespace

// The origin is the point at distance t along the wall's line. Both faces are given as offsets
// along n, with the right one negated, so lo to hi also holds for walls whose line is not in their
// middle.
OpeningFrame OpeningFrame::of(const WallGeometry& wall, double t) {
  OpeningFrame f;
  f.origin = wall.a + wall.d * t;
  f.d = wall.d;
  f.n = wall.n;
  f.lo = -wall.faces.right;
  f.hi = wall.faces.left;
  return f;
}

// Splits the hole into adjoining parts from low to high u, with at least one moving part. A hinge
// other than "right" counts as left.
std::vector<OpeningPart> openingParts(const Opening& o, Span hole) {
  const double w = hole.length();
  const bool left = o.hinge != "right";
  double fixed = 0;
  if (o.fixedAt == "middle") {
    // Without a size the fixed middle leaves 400 mm for each side sash but takes at least a fifth
    // of the hole: 2000 gives 1200, and 900 gives 180. The clamp to 80% keeps room for the sashes,
    // which hinge on opposite sides.
    fixed = o.fixedSize > 0 ? o.fixedSize : std::max(0.2 * w, w - 800);
    fixed = std::clamp(fixed, 0.0, 0.8 * w);
    if (fixed > 0)
      return {
          {hole.lo, -fixed / 2 + (hole.lo + hole.hi) / 2, false, left},
          {(hole.lo + hole.hi) / 2 - fixed / 2, (hole.lo + hole.hi) / 2 + fixed / 2, true, left},
          {(hole.lo + hole.hi) / 2 + fixed / 2, hole.hi, false, !left}};
  }
  const bool atLeft = o.fixedAt == "left" || o.fixedAt == "both";
  const bool atRight = o.fixedAt == "right" || o.fixedAt == "both";
  if ((atLeft || atRight) && o.fixedSize > 0) {
    // Caps the fixed lights so that a moving part remains. In a hole of 2000 with lights of 900 at
    // both ends, each becomes 800 and 400 is left; a light at one end may take up to 1400.
    fixed = std::min(o.fixedSize, (o.fixedAt == "both" ? 0.4 : 0.7) * w);
    std::vector<OpeningPart> parts;
    if (atLeft) parts.push_back({hole.lo, hole.lo + fixed, true, left});
    parts.push_back(
        {atLeft ? hole.lo + fixed : hole.lo, atRight ? hole.hi - fixed : hole.hi, false, left});
    if (atRight) parts.push_back({hole.hi - fixed, hole.hi, true, left});
    return parts;
  }
  return {{hole.lo, hole.hi, false, left}};
}

std::string openingSizeText(const Opening& o, const Json& element) {
  const std::string base = number(o.width) + "×";
  auto shape = element.find("shape");
  const std::string kind =
      shape != element.end() && shape->is_object() ? textField(*shape, "kind") : "";
  // A non-empty kind means that the shape was found, so reading through the iterator is valid
  // here. A missing side height falls back to the opening's: 1200 wide with sides of 900 and 600
  // gives "1200×900/600".
  if (kind == "trapezoid")
    return base + number(numberField(*shape, "hL", o.height)) + "/" +
           number(numberField(*shape, "hR", o.height));
  if (kind == "triangle") return base + number(o.height) + "△";
  if (kind == "arch") return base + number(o.height) + "⌒";
  return base + number(o.height);
}

// A catalogue product with a short series name gives two lines, maker with series and type with
// size. Otherwise there is one line from the element's own product record, with gaps filled from
// the catalogue, or none when no code is found.
std::vector<std::string> openingProductLines(const Project& project, const Json& element) {
  const std::string productId = textField(element, "productId");
  std::optional<Json> product;
  if (!productId.empty()) product = findProduct(project, productId);
  if (product && !textField(*product, "seriesShort").empty()) {
    std::string type = textField(*product, "typeAbbr");
    if (type.empty()) type = textField(*product, "typeCode");
    return {textField(*product, "maker") + " " + textField(*product, "seriesShort"),
            type + " " + textField(*product, "sizeCode")};
  }
  std::string maker, code;
  if (auto p = element.find("product"); p != element.end() && p->is_object()) {
    maker = textField(*p, "maker");
    code = textField(*p, "code");
  }
  if (product) {
    if (code.empty()) code = textField(*product, "code");
    if (maker.empty()) maker = textField(*product, "maker");
  }
  if (code.empty()) return {};
  // One of the listed letter codes, an optional space and exactly five digits, as in "CF 07411".
  // Such codes, and products whose id starts with "permit-", print without a maker. Static, so the
  // expression is compiled once.
  static const std::regex permitCode(R"(^(T|TF|T/F|CF|F|C) ?\d{5}$)");
  const bool permit = productId.rfind("permit-", 0) == 0 || std::regex_match(code, permitCode);
  if (permit || maker.empty()) return {code};
  return {maker + " " + code};
}

std::vector<Polygon> planOpeningCuts(const std::vector<Opening>& openings, const WallGeometry& wall) {
  std::vector<Polygon> cuts;
  for (const OpeningStack& stack : openingStacks(openings))
    for (std::size_t i = 0; i < stack.openings.size(); ++i) {
      // Openings in a stack that this plan does not cut leave the wall whole here;
      // openingPrimitives draws them as dashed outlines instead.
      if (!cutsPlan(stack, i)) continue;
      const Opening& o = stack.openings[i];
      const Span hole = wallHole(o);
      const OpeningFrame f = OpeningFrame::of(wall, o.t);
      // The cut reaches 5 mm past both faces, so its edges do not coincide with the wall's own
      // when it is subtracted.
      cuts.push_back({f.at(hole.lo, f.lo - 5), f.at(hole.hi, f.lo - 5), f.at(hole.hi, f.hi + 5),
                      f.at(hole.lo, f.hi + 5)});
    }
  return cuts;
}

std::vector<Primitive> openingPrimitives(const Opening& o, const Json& element,
                                         const OpeningFrame& frame,
                                         const OpeningDrawOptions& options) {
  std::vector<Primitive> out;
  Pen pen(frame, textField(element, "layer"), o.id, out);
  const Span hole = wallHole(o);
  if (options.dashed) {
    // Not cut in this plan: the opening's outline across the wall instead of jambs.
    pen.line(kOpening,
             {{hole.lo, frame.lo}, {hole.hi, frame.lo}, {hole.hi, frame.hi}, {hole.lo, frame.hi}})
        .closed = true;
  } else {
    pen.across(kWallCut, hole.lo);
    pen.across(kWallCut, hole.hi);
  }
  drawSymbol(pen, o, element, hole, options.S);
  // Runs after the symbol and before the tag: it overwrites the dashes of the whole symbol but
  // leaves the tag's boxes and leader solid.
  if (options.dashed)
    for (Primitive& p : out)
      if (p.t != PrimType::Text) p.dash = kStackedDash;
  // Measured before the tag is added, or the tag itself would count as part of the symbol.
  const double reach = reachBeyond(out, 0, frame);
  if (o.kind == "window")
    windowTag(pen, o, element, options, reach);
  else
    doorTag(pen, o, element, options, hole);
  return out;
}

std::vector<Primitive> otherStoreyOpeningPrimitives(const Opening& o, const Json& element,
                                                  const OpeningFrame& frame, double S, bool above,
                                                  bool ja) {
  std::vector<Primitive> out;
  Pen pen(frame, textField(element, "layer"), o.id, out);
  const Span hole = wallHole(o);
  pen.line(kOpening,
           {{hole.lo, frame.lo}, {hole.hi, frame.lo}, {hole.hi, frame.hi}, {hole.lo, frame.hi}},
           dashes::otherStoreyOpening)
      .closed = true;
  // The diagonal sets an opening of another storey apart from a stacked one, which has the outline
  // and its symbol.
  pen.line(kOpening, {{hole.lo, frame.lo}, {hole.hi, frame.hi}}, dashes::otherStoreyOpening);
  std::string text = o.mark + (above ? " 上階開口" : " 下階開口");
  if (!ja) text += above ? " (opening from above)" : " (opening from below)";
  // The Tagger keeps a reference to these options, so they must stay alive until the stack is
  // drawn.
  OpeningDrawOptions opt;
  opt.S = S;
  Tagger tag(pen, o, opt, 1);
  tag.stack({{std::move(text), 1.8, kAnnot, "name", ""}}, 0, false, true);
  return out;
}

void drawOpeningsPlan(const Project& project, std::string_view story, const ElementList& own,
                      const PlanOptions& options, std::vector<Primitive>& out) {
  (void)story;
  std::map<std::string, std::vector<const Json*>> byWall;  // wall id → its openings to draw
  for (const Json* el : own) byWall[textField(*el, "wall")].push_back(el);
  const BuildUpThicknesses thicknesses = buildUpThicknesses(project);
  // Taken from the whole project and not from `own`, because stacks need all the openings of a
  // wall. Those not in `own` are skipped below.
  const auto openings = openingsByWall(project);
  OpeningDrawOptions base;
  base.S = options.S;
  base.permit = options.permit;
  base.compact = options.openingTags == "compact";
  base.ja = project.get("labelLang") == "JA";
  for (const auto& [wallId, elements] : byWall) {
    const Json* wall = project.element(wallId);
    const auto geometry = wall ? wallGeometry(*wall, thicknesses) : std::nullopt;
    // An opening whose wall is missing or has no usable geometry is left out, as there is no frame
    // to draw it in.
    if (!geometry) continue;
    const auto hosted = openings.find(wallId);
    if (hosted == openings.end()) continue;
    for (const OpeningStack& stack : openingStacks(hosted->second))
      for (std::size_t i = 0; i < stack.openings.size(); ++i) {
        const Opening& o = stack.openings[i];
        auto found = std::find_if(elements.begin(), elements.end(),
                                  [&](const Json* e) { return textField(*e, "id") == o.id; });
        if (found == elements.end()) continue;
        OpeningDrawOptions opt = base;
        const Opening& primary = stack.openings[stack.primary];
        if (!cutsPlan(stack, i)) {
          opt.dashed = true;
          // Counts steps from the primary opening; the order of the subtraction avoids wrapping
          // the unsigned indices. With the primary at 0, the opening at 2 gets place 2 and its tag
          // starts 12 paper mm farther out.
          opt.stackPlace =
              static_cast<int>(i > stack.primary ? i - stack.primary : stack.primary - i);
          // Compares sill heights, not stack positions; equal sills count as below.
          opt.stackSide = o.sill > primary.sill ? 1 : -1;
        }
        if (o.kind == "window") opt.productLines = openingProductLines(project, **found);
        std::vector<Primitive> prims =
            openingPrimitives(o, **found, OpeningFrame::of(*geometry, o.t), opt);
        std::move(prims.begin(), prims.end(), std::back_inserter(out));
      }
  }
}

}  // namespace harv
