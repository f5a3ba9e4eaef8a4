/*
 * Reads hatch records, finds the beams and joists under or over a hatch, and reports, nudges, cuts
 * and counts hatches from that. hatchFraming turns beams and slab joists into plan strips through
 * addBeams and addJoists. clashesWith and nudgeOffset then compare those strips with the hatch
 * rectangle by overlapArea, under the same area limit, so a spot the nudge accepts is judged as
 * the check judges it. The functions keep no state between calls apart from two constant lists
 * built on first use, and nudgeHatch is the one place that edits the draft.
 */
#include "workspace/model/access_hatches.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

// Beam elements without a size are drawn 120 × 240 (the beam template's size).
constexpr double kBeamWidth = 120;
constexpr double kBeamHeight = 240;

// Member names, size texts and the preset lookup all format through here, so hatchPreset
// recognises what hatchSizeText writes for a preset.
std::string size(double v) { return gridread::shortNumber(v, 1); }

bool isHatch(const Json& el) { return textField(el, "kind") == "hatch"; }

// The rectangle around a–b, `width` wide, counter-clockwise.
Polygon stripAround(Point a, Point b, double width) {
  // The right-hand side comes first, which gives counter-clockwise order: a = (0,0), b = (100,0)
  // and width 20 give (0,-10), (100,-10), (100,10), (0,10). Needs a and b apart, or there is no
  // direction.
  const Point n = leftPerpendicular(unit(b - a)) * (width / 2);
  return counterClockwise({a - n, b - n, b + n, a + n});
}

// Part of a convex polygon on the left of the directed line p→q (Sutherland–Hodgman).
Polygon clipLeft(const Polygon& poly, Point p, Point q) {
  Polygon out;
  const Point dir = q - p;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point& s = poly[i];
    const Point& e = poly[(i + 1) % poly.size()];
    // A positive cross product means left of the line and zero means on it, which counts as
    // inside.
    const double ds = cross(dir, s - p), de = cross(dir, e - p);
    if (ds >= 0) out.push_back(s);
    // The signs differ here, so ds - de is not zero. With ds = 3 and de = -1 the cut lies 3/4 of
    // the way from s to e. A corner exactly on the line may be added twice, which does not change
    // the area.
    if ((ds >= 0) != (de >= 0)) out.push_back(s + (e - s) * (ds / (ds - de)));
  }
  return out;
}

// The overlap of two convex counter-clockwise polygons.
Polygon convexOverlap(Polygon subject, const Polygon& clip) {
  // The inside of a counter-clockwise polygon is left of each edge, so cutting by every edge in
  // turn leaves the overlap. A clockwise `clip` would keep the wrong side. Fewer than three
  // corners means nothing is left to cut.
  for (std::size_t i = 0; i < clip.size() && subject.size() >= 3; ++i)
    subject = clipLeft(subject, clip[i], clip[(i + 1) % clip.size()]);
  return subject;
}

double overlapArea(const Polygon& rect, const FramingMember& m) {
  const Polygon piece = convexOverlap(rect, m.strip);
  const double a = piece.size() >= 3 ? area(piece) : 0;
  // Cutting by the slab outline can only shrink the piece, so one already at or under the clash
  // limit needs no further work. The result is then an upper bound, good enough for the comparison
  // with the limit but not an exact area.
  if (a <= kHatchClashArea || m.within.empty()) return a;
  // A slab outline may be concave, which convexOverlap cannot clip against, so the general
  // intersection is used.
  return area(intersect({piece}, {m.within}));
}

// Within reach of the hatch centre: half the member's width + half the hatch's diagonal + margin.
bool inReach(const Hatch& h, Point a, Point b, double width, double margin) {
  // Half the diagonal covers the hatch at any angle. A 450×450 hatch, a 120 wide beam and margin
  // 200 give 60 + 318.2 + 200 = 578.2 mm from centre to axis.
  return distanceToSegment(h.at, a, b) <= width / 2 + std::hypot(h.w, h.d) / 2 + margin;
}

void addBeams(const Project& project, const Hatch& h, const std::vector<std::string>& stories,
              double margin, std::vector<FramingMember>& out) {
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "beam") return;
    if (std::find(stories.begin(), stories.end(), textField(el, "story")) == stories.end()) return;
    const auto a = readPoint(el.value("a", Json())), b = readPoint(el.value("b", Json()));
    // A beam whose ends coincide has no direction to build a strip from.
    if (!a || !b || distance(*a, *b) <= 0) return;
    const double w = numberField(el, "w", kBeamWidth), hh = numberField(el, "h", kBeamHeight);
    // The height appears just in the name; the plan overlap depends on the width alone.
    if (w <= 0 || !inReach(h, *a, *b, w, margin)) return;
    out.push_back({"梁 beam " + size(w) + "×" + size(hh), *a, *b, w, stripAround(*a, *b, w), {}});
  });
}

// The framed layer of a slab's build-up: {width, spacing}; nothing without one.
std::optional<std::pair<double, double>> framedLayer(const Project& project, const Slab& slab) {
  const Json* bu = slab.buildUp.empty() ? nullptr : findById(project, "buildUps", slab.buildUp);
  if (!bu || !bu->contains("layers") || !(*bu)["layers"].is_array()) return std::nullopt;
  for (const Json& layer : (*bu)["layers"]) {
    // Layers without a usable frame are passed over, and the first with a positive width and
    // spacing wins. The positive spacing matters because addJoists divides by it.
    if (!layer.is_object() || !layer.contains("frame") || !layer["frame"].is_object()) continue;
    const double w = numberField(layer["frame"], "width", 0), s = numberField(layer["frame"], "spacing", 0);
    if (w > 0 && s > 0) return std::pair{w, s};
  }
  return std::nullopt;
}

// The direction the joists of a slab are spaced along (square to the joists): from
// `frameAngle`, else along the slab's longest edge (the joists span across the shorter way).
// Turned to point east (or north), so the layout starts at the west (south) edge.
Point spacingDirection(const Json& el, const Polygon& poly) {
  Point across;
  if (auto it = el.find("frameAngle"); it != el.end() && it->is_number()) {
    // `frameAngle` is the direction the joists run, in degrees. At 0 they run east and are spaced
    // north, so the result is (0,1).
    const double rad = it->get<double>() * std::numbers::pi / 180;
    across = leftPerpendicular(Point{std::cos(rad), std::sin(rad)});
  } else {
    double longest = -1;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Point e = poly[(i + 1) % poly.size()] - poly[i];
      // The small tolerance keeps the first of equally long edges, whatever the rounding. A 6000 ×
      // 4000 slab gives the 6000 edge, so its joists span 4000.
      if (length(e) > longest + 1e-9) {
        longest = length(e);
        across = unit(e);
      }
    }
  }
  if (across.x < -1e-9 || (std::abs(across.x) <= 1e-9 && across.y < 0)) across = -across;
  return across;
}

void addJoists(const Project& project, const Hatch& h, std::string_view story, double margin,
               std::vector<FramingMember>& out) {
  std::optional<Slab> slab;
  const Json* record = nullptr;
  project.forEachElement([&](const Json& el) {
    // The first matching slab in element order is taken and later ones are ignored, so overlapping
    // slabs do not give two sets of joists.
    if (slab || textField(el, "story") != story) return;
    auto s = readSlab(el);
    if (!s || !isFloorSlab(*s) || s->poly.size() < 3) return;
    // A centre on the slab's edge still counts as in it. Testing framedLayer here is what allows
    // its result to be dereferenced below without a check.
    if (locatePoint(s->poly, h.at) == Location::outside || !framedLayer(project, *s)) return;
    slab = std::move(s);
    record = &el;
  });
  if (!slab) return;
  const auto [width, spacing] = *framedLayer(project, *slab);
  const Point across = spacingDirection(*record, slab->poly);
  const Point along = leftPerpendicular(across);
  constexpr double kBig = std::numeric_limits<double>::infinity();
  // The slab's extent across the joists (s) and along them (t). Joists are laid over the full t
  // range and trimmed to the outline later through `within`.
  double s0 = kBig, s1 = -kBig, t0 = kBig, t1 = -kBig;
  for (const Point& p : slab->poly) {
    s0 = std::min(s0, dot(p, across));
    s1 = std::max(s1, dot(p, across));
    t0 = std::min(t0, dot(p, along));
    t1 = std::max(t1, dot(p, along));
  }
  const std::string name = (h.floor ? "大引・根太 joist " : "根太 floor joist ") + size(width) + " @" + size(spacing);
  // Only the joists within reach of the centre, counted from the slab's edge.
  const double reach = width / 2 + std::hypot(h.w, h.d) / 2 + margin;
  const double c = dot(h.at, across);
  // Joist k lies at s0 + k × spacing, the first on the edge itself. With s0 = 0, spacing 303,
  // width 45, a 450×450 hatch at c = 1000 and margin 200, reach is 540.7, so first = ceil(459.3 /
  // 303) = 2.
  const long first = std::max(0L, static_cast<long>(std::ceil((c - reach - s0) / spacing)));
  // In the same example last = floor(1540.7 / 303) = 5, on a slab at least that wide. The 1e-6
  // keeps a joist that falls exactly on the far edge from being lost to rounding.
  const long last = static_cast<long>(std::floor((std::min(c + reach, s1 + 1e-6) - s0) / spacing));
  for (long k = first; k <= last; ++k) {
    const double s = s0 + static_cast<double>(k) * spacing;
    const Point a = across * s + along * t0, b = across * s + along * t1;
    if (!inReach(h, a, b, width, margin)) continue;
    out.push_back({name, a, b, width, stripAround(a, b, width), slab->poly});
  }
}

// Candidate offsets of the nudge, nearest first.
const std::vector<Point>& nudgeCandidates() {
  static const std::vector<Point> candidates = [] {
    std::vector<Point> out;
    // 600 / 25 gives 24 steps each way. The length test below cuts the square's corners off, such
    // as (600,600) at 848.5.
    const int n = static_cast<int>(kHatchNudgeReach / kHatchNudgeStep);
    for (int i = -n; i <= n; ++i)
      for (int j = -n; j <= n; ++j) {
        const Point p{i * kHatchNudgeStep, j * kHatchNudgeStep};
        if ((i != 0 || j != 0) && length(p) <= kHatchNudgeReach + 1e-9) out.push_back(p);
      }
    std::stable_sort(out.begin(), out.end(), [](const Point& a, const Point& b) {
      const double la = length(a), lb = length(b);
      // Different lengths on this grid are over 0.5 mm apart, so the tolerance merges rounding
      // noise alone. At length 125, (125,0) comes before (100,75) as 125 < 175. Remaining ties
      // keep loop order, so (-25,0) is the first candidate.
      if (std::abs(la - lb) > 1e-9) return la < lb;
      return std::abs(a.x) + std::abs(a.y) < std::abs(b.x) + std::abs(b.y) - 1e-9;
    });
    return out;
  }();
  return candidates;
}

std::vector<Polygon> holesOf(const Project& project, std::string_view story, bool floor) {
  std::vector<Polygon> out;
  project.forEachElement([&](const Json& el) {
    if (!isHatch(el) || textField(el, "story") != story) return;
    const auto h = readHatch(el);
    if (!h || h->floor != floor) return;
    // The minimum cut applies to floor hatches; a ceiling hatch makes a hole at any positive size.
    if (floor && (h->w < kHatchMinCut || h->d < kHatchMinCut)) return;
    if (h->w > 0 && h->d > 0) out.push_back(hatchRect(*h));
  });
  return out;
}

}  // namespace

std::optional<Hatch> readHatch(const Json& el) {
  if (!isHatch(el)) return std::nullopt;
  const auto at = readPoint(el.value("at", Json()));
  if (!at) return std::nullopt;
  Hatch h;
  h.id = textField(el, "id");
  h.story = textField(el, "story");
  // Any type other than "ceiling", a missing one included, reads as a floor hatch.
  h.floor = textField(el, "type") != "ceiling";
  h.at = *at;
  h.angle = numberField(el, "angle", 0);
  h.w = numberField(el, "w", kHatchDefaultSize);
  h.d = numberField(el, "d", kHatchDefaultSize);
  auto ins = el.find("insulated");
  h.insulated = ins != el.end() && ins->is_boolean() ? ins->get<bool>() : h.floor;
  return h;
}

const std::vector<HatchPreset>& hatchPresets() {
  static const std::vector<HatchPreset> presets = {{450, 450}, {600, 600}, {303, 606}};
  return presets;
}

std::string hatchSizeText(double w, double d) { return size(w) + "×" + size(d); }

std::optional<HatchPreset> hatchPreset(std::string_view text) {
  // The text must match exactly and in w, d order: "303x606" is found, "606x303" is not.
  for (const HatchPreset& p : hatchPresets())
    for (const char* sep : {"×", "x", "X", "*"})
      if (text == size(p.w) + sep + size(p.d)) return p;
  return std::nullopt;
}

std::string hatchTypeName(bool floor) {
  return floor ? "Floor access hatch (床下点検口)" : "Ceiling access hatch (天井点検口)";
}

Polygon hatchRect(const Hatch& h, Point offset) {
  // Borrows the column outline, which is a rectangle about a centre too, through a record holding
  // just the size and angle.
  Json record{{"w", h.w}, {"d", h.d}, {"angle", h.angle}};
  return columnCorners(record, h.at + offset);
}

std::vector<FramingMember> hatchFraming(const Project& project, const Hatch& h, double margin) {
  std::vector<FramingMember> out;
  const Json* above = storyAbove(project, h.story);
  std::vector<std::string> beamStories;
  if (h.floor) {
    // On the lowest story there is no story below, so a floor hatch gets no beams but can still
    // meet joists.
    if (const Json* below = storyBelow(project, h.story)) beamStories.push_back(storyId(*below));
  } else {
    beamStories.push_back(h.story);
    if (above) beamStories.push_back(storyId(*above));
  }
  addBeams(project, h, beamStories, margin, out);
  if (h.floor)
    addJoists(project, h, h.story, margin, out);
  else if (above)
    addJoists(project, h, storyId(*above), margin, out);
  return out;
}

std::vector<std::string> clashesWith(const Hatch& h, const std::vector<FramingMember>& members, Point offset) {
  const Polygon rect = hatchRect(h, offset);
  std::vector<std::string> out;
  for (const FramingMember& m : members)
    if (overlapArea(rect, m) > kHatchClashArea && std::find(out.begin(), out.end(), m.name) == out.end())
      out.push_back(m.name);
  return out;
}

std::vector<std::string> hatchClashes(const Project& project, const Hatch& h) {
  return clashesWith(h, hatchFraming(project, h, kHatchCheckMargin));
}

std::optional<Point> nudgeOffset(const Project& project, const Hatch& h) {
  // Gathered once for all offsets. The 700 margin exceeds the 600 reach of the nudge, so the beams
  // and joists of that slab which a moved hatch could touch are already listed.
  const std::vector<FramingMember> members = hatchFraming(project, h, kHatchNudgeMargin);
  for (const Point& offset : nudgeCandidates()) {
    const Polygon rect = hatchRect(h, offset);
    if (std::none_of(members.begin(), members.end(),
                     [&](const FramingMember& m) { return overlapArea(rect, m) > kHatchClashArea; }))
      return offset;
  }
  return std::nullopt;
}

bool nudgeHatch(Draft& draft, std::string_view id) {
  const Json* el = draft.element(id);
  const auto h = el ? readHatch(*el) : std::nullopt;
  // The clash test must come before nudgeOffset, which never offers the zero offset and would move
  // a hatch that is already clear.
  if (!h || hatchClashes(draft.project(), *h).empty()) return false;
  const std::optional<Point> offset = nudgeOffset(draft.project(), *h);
  if (!offset) return false;
  draft.editElement(id, [&](Json& hatch) { hatch["at"] = pointRecord(h->at + *offset); });
  return true;
}

std::vector<Polygon> hatchSlabHoles(const Project& project, std::string_view story) {
  return holesOf(project, story, true);
}

std::vector<Polygon> hatchCeilingHoles(const Project& project, std::string_view story) {
  return holesOf(project, story, false);
}

std::vector<HatchQuantityRow> hatchQuantities(const Project& project) {
  std::map<std::tuple<bool, double, double, bool>, HatchQuantityRow> rows;
  project.forEachElement([&](const Json& el) {
    const auto h = readHatch(el);
    if (!h) return;
    // False sorts before true, so the negated flags put floor hatches and insulated ones first.
    // Sizes are compared as exact numbers.
    HatchQuantityRow& row = rows[{!h->floor, h->w, h->d, !h->insulated}];
    // Every hatch is counted, while the texts are filled in by the first of its group.
    if (row.count++ > 0) return;
    row.name = hatchTypeName(h->floor);
    row.spec = hatchSizeText(h->w, h->d) + (h->insulated ? " · insulated airtight 断熱気密" : " · standard");
    row.note = h->floor ? "opening in the floor build-up" : "opening in the ceiling build-up";
  });
  std::vector<HatchQuantityRow> out;
  for (auto& [key, row] : rows) out.push_back(std::move(row));
  return out;
}

}  // namespace harv
