/*
 * Turns door and window records into plain Opening values, then judges, places, groups and
 * measures them. The wall checks start from openingsIn and share one conflict rule, so fitProblem
 * and placeInStack agree on what collides. openingStacks orders its result by height and picks a
 * primary index, which cutsPlan then relies on. slideFit works from one Opening alone, in
 * coordinates relative to its centre, and wallHole builds on it. The project is only read: a new
 * sill, mark or shape is returned for the caller to store.
 */
#include "workspace/model/openings.hpp"

#include <algorithm>
#include <map>
#include <cmath>
#include <numeric>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall_heights.hpp"

namespace harv {
namespace {

// Two spans sharing no more than this are side by side, not overlapping.
constexpr double kAlongSlack = 0.5;
// A gap this close to the least gap counts as the least gap (49.5 rounds to 50).
constexpr double kGapSlack = 0.5;
// The head of a stacked opening keeps this far below the wall's top (the beam over it).
constexpr double kHeadClearance = 120;
// The head limit of a wall on no story.
constexpr double kHeadLimitWithoutStory = 2600;
// How far above or below the openings already there a stacked opening goes.
constexpr double kStackStep = 150;

std::string mmText(double v) { return gridread::mm(v); }

// Nothing when either end does not read as a point. fitProblem then gives no verdict, and
// stackHeadLimit falls back on the story height.
std::optional<double> wallLengthOf(const Json& wall) {
  const auto a = readPoint(wall.value("a", Json())), b = readPoint(wall.value("b", Json()));
  if (!a || !b) return std::nullopt;
  return distance(*a, *b);
}

// The vertical gap between two openings: the larger sill minus the smaller head (negative
// when their heights overlap).
double verticalGap(const Opening& a, const Opening& b) {
  // Sills 0 and 900 with heads 800 and 2000 give 900 − 800 = 100. With both heads at 2000 the
  // result is 900 − 2000 = −1100, an overlap.
  return std::max(a.sill, b.sill) - std::min(a.head(), b.head());
}

// How far the opening's height range is from the plan cut (0 when the cut meets it).
double distanceFromCut(const Opening& o) {
  // Both ends count as met here, so a head at exactly 1100 gives 0. An opening from 0 to 800 gives
  // 300, the nearer of its two edges.
  if (o.sill <= kPlanCutHeight && kPlanCutHeight <= o.head()) return 0;
  return std::min(std::abs(o.sill - kPlanCutHeight), std::abs(o.head() - kPlanCutHeight));
}

// Negating swaps the order of the ends, so lo takes the old hi and stays the smaller.
Span mirrored(Span s) { return {-s.hi, -s.lo}; }

// Makes no exception for the opening itself: a stored copy of `fresh` must be removed from
// `others` first, as placeInStack does.
bool conflictsWithAny(const Opening& fresh, const std::vector<Opening>& others) {
  return std::any_of(others.begin(), others.end(),
                     [&](const Opening& o) { return conflicts(fresh, o); });
}

}  // namespace

// Missing numbers become 0 here instead of failing the read, so a caller that needs real sizes
// must test the record's fields itself, as fitProblem does.
std::optional<Opening> readOpening(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  const std::string kind = textField(element, "kind");
  if (!isOpeningKind(kind)) return std::nullopt;
  Opening o;
  o.id = textField(element, "id");
  o.kind = kind;
  o.wall = textField(element, "wall");
  o.style = textField(element, "style");
  o.hinge = textField(element, "hinge");
  o.swing = textField(element, "swing");
  o.mark = textField(element, "mark");
  o.slideFit = textField(element, "slideFit");
  o.t = numberField(element, "t", 0);
  o.width = numberField(element, "width", 0);
  o.height = numberField(element, "height", 0);
  o.sill = numberField(element, "sill", 0);
  auto tategu = element.find("tategu");
  o.hasTategu = tategu != element.end() && tategu->is_object();
  auto fixed = element.find("fixedPanel");
  if (fixed != element.end() && fixed->is_object()) {
    o.fixedAt = textField(*fixed, "at");
    o.fixedSize = numberField(*fixed, "size", 0);
  }
  return o;
}

std::vector<Opening> openingsIn(const Project& project, std::string_view wallId) {
  std::vector<Opening> out;
  project.forEachElement([&](const Json& el) {
    // The wall is compared first, so only records hosted by this wall are read in full.
    // readOpening then drops those that are neither door nor window.
    const std::string* wall = textOf(el, "wall");
    if (!wall || *wall != wallId) return;
    if (auto o = readOpening(el)) out.push_back(std::move(*o));
  });
  return out;
}

bool overlapAlong(const Opening& a, const Opening& b) {
  // The difference is negative when the spans lie apart. An opening ending at 1000 and one
  // starting at 999.6 share 0.4 and count as side by side.
  return std::min(a.end(), b.end()) - std::max(a.start(), b.start()) > kAlongSlack;
}

bool conflicts(const Opening& a, const Opening& b) {
  // The limit works out at 50 − 0.5 = 49.5: a gap of 49.5 passes and 49.4 conflicts. Overlapping
  // heights give a negative gap, so they conflict too.
  return overlapAlong(a, b) && verticalGap(a, b) < kStackGap - kGapSlack;
}

// Nothing is also the answer when the fit cannot be judged: no such wall, a wall without a length,
// or a size that is not a number. Only the first conflict in element order is reported.
std::optional<std::string> fitProblem(const Project& project, const Json& opening) {
  const Json* wall = project.element(textField(opening, "wall"));
  if (!wall) return std::nullopt;
  const auto length = wallLengthOf(*wall);
  if (!length) return std::nullopt;
  // Must come before the sizes are used, since readOpening would turn a missing one into 0 and the
  // check would judge a made-up opening.
  for (const char* f : {"t", "width", "height", "sill"}) {
    auto it = opening.find(f);
    if (it == opening.end() || !it->is_number())
      return std::nullopt;  // the element check reports it
  }
  auto self = readOpening(opening);
  if (!self) return std::nullopt;
  // In a wall of 3000, a width of 800 at t = 400 starts at 0 and fits; at t = 399 it starts at −1,
  // beyond the half millimetre allowed.
  if (self->start() < -kAlongSlack || self->end() > *length + kAlongSlack)
    return fill(tr("The opening ({w} wide at {t} from the wall start) does not fit in the wall ({L} long)."),
                {{"w", mmText(self->width)}, {"t", mmText(self->t)}, {"L", mmText(*length)}});
  for (const Opening& other : openingsIn(project, self->wall)) {
    // Skipping its own id keeps a changed record from colliding with its stored state.
    if (other.id == self->id || !conflicts(*self, other)) continue;
    const double gap = verticalGap(*self, other);
    const std::string kind = tr(other.kind);
    if (gap < 0)
      return fill(tr("It overlaps {kind} {mark} ({id}, {w} wide at t = {t}, sill {s}, height {h}). Stack openings at "
                     "different heights (sill) with at least 50 mm between them, or move it along the wall."),
                  {{"kind", kind},
                   {"mark", other.mark},
                   {"id", other.id},
                   {"w", mmText(other.width)},
                   {"t", mmText(other.t)},
                   {"s", mmText(other.sill)},
                   {"h", mmText(other.height)}});
    // Reached with a gap from 0 to just under 49.5: the heights do not overlap but leave too
    // little between them.
    return fill(tr("Only {gap} mm between it and {kind} {mark} ({id}): stacked openings need at least 50 mm (frame / "
                   "まぐさ)."),
                {{"gap", mmText(gap)}, {"kind", kind}, {"mark", other.mark}, {"id", other.id}});
  }
  return std::nullopt;
}

// The result is measured from the story's floor, as sills are, so the story elevation is taken off
// the wall's top. A lowest top of 5700 on a story at 3000 gives 5700 − 3000 − 120 = 2580.
double stackHeadLimit(const Project& project, const Json& wall) {
  const Json* story = findStory(project, textField(wall, "story"));
  if (!story) return kHeadLimitWithoutStory;
  const double fallback = storyHeight(*story) - kHeadClearance;
  if (!wallLengthOf(wall)) return fallback;
  const double lowest = wallTopRange(project, wall).first;
  if (!std::isfinite(lowest)) return fallback;
  return lowest - storyElevation(*story) - kHeadClearance;
}

// Tries three places in order: the sill as given, above the openings sharing the span, then below
// them. When none works, `fits` is false and `sill` still holds the requested value, so callers
// must look at `fits` first.
StackPlacement placeInStack(const Project& project, const Json& wall, const Opening& fresh) {
  std::vector<Opening> others = openingsIn(project, textField(wall, "id"));
  // An opening that already has an id may be stored in the wall; its old position must not block
  // the new one.
  if (!fresh.id.empty())
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](const Opening& o) { return o.id == fresh.id; }),
                 others.end());
  std::vector<Opening> overlapping;
  for (const Opening& o : others)
    if (overlapAlong(fresh, o)) overlapping.push_back(o);
  StackPlacement out;
  out.sill = fresh.sill;
  if (!conflictsWithAny(fresh, overlapping)) return out;

  // A conflict was found, so `overlapping` has at least one element and front() is valid.
  double highestHead = overlapping.front().head(), lowestSill = overlapping.front().sill;
  for (const Opening& o : overlapping) {
    highestHead = std::max(highestHead, o.head());
    lowestSill = std::min(lowestSill, o.sill);
  }
  Opening tried = fresh;
  // Over an opening with sill 900 and head 2000 the new sill is 2150. With a limit of 2580, a
  // height of 400 ends at 2550 and fits, while 450 ends at 2600 and the place below is tried.
  tried.sill = highestHead + kStackStep;
  if (tried.head() <= stackHeadLimit(project, wall) + kGapSlack &&
      !conflictsWithAny(tried, others)) {
    out.sill = tried.sill;
    out.moved = out.above = true;
    return out;
  }
  // Puts the new head 150 under the lowest sill: 900 − 150 − 450 = 300. A result below 0 would
  // start under the floor and is refused.
  tried.sill = lowestSill - kStackStep - fresh.height;
  if (tried.sill >= 0 && !conflictsWithAny(tried, others)) {
    out.sill = tried.sill;
    out.moved = true;
    return out;
  }
  out.fits = false;
  return out;
}

std::map<std::string, std::vector<Opening>, std::less<>> openingsByWall(const Project& project) {
  std::map<std::string, std::vector<Opening>, std::less<>> out;
  project.forEachElement([&](const Json& el) {
    const std::string* wall = textOf(el, "wall");
    // Tested before `out[*wall]` is touched, so a wall without doors or windows has no key. Look
    // walls up with find and treat a miss as an empty list.
    if (!wall || !isOpeningKind(textField(el, "kind"))) return;
    if (auto o = readOpening(el)) out[*wall].push_back(std::move(*o));
  });
  return out;
}

std::vector<OpeningStack> openingStacks(const Project& project, std::string_view wallId) {
  return openingStacks(openingsIn(project, wallId));
}

// Heights play no part in the grouping. Spans 0–1000, 900–2000 and 1900–3000 form one stack
// although the first and last never meet.
std::vector<OpeningStack> openingStacks(const std::vector<Opening>& all) {
  // Union-find over "overlaps along the wall": a stack is a connected group.
  std::vector<std::size_t> parent(all.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  // Each step also points the entry at its grandparent, which shortens the chain for later
  // lookups.
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (overlapAlong(all[i], all[j])) parent[root(i)] = root(j);

  std::vector<OpeningStack> stacks;
  // all.size() marks a root that has no stack yet; real stack indices stay below it.
  std::vector<std::size_t> stackOfRoot(all.size(), all.size());
  // Walking in element order lets the stable sorts below keep that order among openings with equal
  // sills and stacks with equal starts.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t r = root(i);
    if (stackOfRoot[r] == all.size()) {
      stackOfRoot[r] = stacks.size();
      stacks.emplace_back();
    }
    stacks[stackOfRoot[r]].openings.push_back(all[i]);
  }
  for (OpeningStack& s : stacks) {
    // Must run before the primary is chosen, because `primary` is an index into the sorted list.
    std::stable_sort(s.openings.begin(), s.openings.end(),
                     [](const Opening& a, const Opening& b) { return a.sill < b.sill; });
    // Sorted by sill, so the first of equally near ones is the lower.
    for (std::size_t i = 1; i < s.openings.size(); ++i)
      if (distanceFromCut(s.openings[i]) < distanceFromCut(s.openings[s.primary])) s.primary = i;
  }
  // The list is in sill order, so the first opening need not start furthest left and all of them
  // are scanned.
  auto leftmost = [](const OpeningStack& s) {
    double lo = s.openings.front().start();
    for (const Opening& o : s.openings) lo = std::min(lo, o.start());
    return lo;
  };
  std::stable_sort(stacks.begin(), stacks.end(), [&](const OpeningStack& a, const OpeningStack& b) {
    return leftmost(a) < leftmost(b);
  });
  return stacks;
}

// An index outside the stack gives false. The comparison is strict, so an opening that merely
// touches the cut with its sill or head counts only as the primary.
bool cutsPlan(const OpeningStack& stack, std::size_t index) {
  if (index >= stack.openings.size()) return false;
  if (index == stack.primary) return true;
  const Opening& o = stack.openings[index];
  return o.sill < kPlanCutHeight && kPlanCutHeight < o.head();
}

// The style decides first: "pocket" ignores `slideFit`, and a single-slide door with any value
// other than "framed" or "pocket" becomes "outset".
std::optional<SlideFit> slideFit(const Opening& opening) {
  if (opening.kind != "door") return std::nullopt;
  std::string fit;
  if (opening.style == "pocket")
    fit = "pocket";
  else if (opening.style == "single-slide" && !opening.hasTategu && opening.fixedAt.empty())
    fit =
        opening.slideFit == "framed" || opening.slideFit == "pocket" ? opening.slideFit : "outset";
  else
    return std::nullopt;

  // All spans below are laid out for a left hinge, with the leaf parked towards negative values.
  const double w = opening.width, h = w / 2;
  SlideFit s;
  s.fit = fit;
  if (fit == "framed") {
    // Width 1690 gives passage 805 and leaf 835: hole 15…845, clear 15…820, closed −15…820, parked
    // −820…15. The floor of 60 takes over below a width of 200, where the formula would shrink
    // towards zero or below.
    s.passage = std::max(60.0, (w - 80) / 2);
    s.leaf = s.passage + 30;
    s.frame = {-h, h};
    s.hole = {h - s.passage - 25, h};
    s.clear = {h - s.passage - 25, h - 25};
    s.closed = {h - 25 - s.leaf, h - 25};
    s.parked = {-h + 25, -h + 25 + s.leaf};
  } else if (fit == "outset") {
    // The leaf is wider than the hole by 15 on each side. Width 800 gives leaf 830, closed
    // −415…415 and parked −1230…−400, so the frame reaches past the hole to cover the parked leaf.
    s.passage = w;
    s.leaf = w + 30;
    s.frame = {-h - s.leaf, h + 15};
    s.hole = {-h, h};
    s.clear = {-h, h};
    s.closed = {-h - 15, h + 15};
    s.parked = {-h - s.leaf, -h};
  } else {
    // Width 800 gives passage 750, leaf 780, closed −390…390 and parked −1180…−400. The parked
    // leaf lies beyond the frame of ±400, so anything needing its room must read `parked`, not
    // `frame`.
    s.passage = std::max(60.0, w - 50);
    s.leaf = s.passage + 30;
    const double p = s.passage / 2;
    s.frame = {-h, h};
    s.hole = {-h, h};
    s.clear = {-p, p};
    s.closed = {-p - 15, p + 15};
    s.parked = {-h - s.leaf, -h};
  }
  // Mirroring last keeps the formulas above in one hand; any hinge value but "right" keeps the
  // left layout.
  if (opening.hinge == "right")
    for (Span* span : {&s.frame, &s.hole, &s.clear, &s.closed, &s.parked}) *span = mirrored(*span);
  return s;
}

Span wallHole(const Opening& opening) {
  // A framed door 1690 wide cuts only 15…845, not the full −845…845, because its leaf parks beside
  // the hole.
  if (auto fit = slideFit(opening); fit && fit->fit == "framed") return fit->hole;
  return {-opening.width / 2, opening.width / 2};
}

// Numbers freed between existing marks are not reused: D1 and D7 lead to D8. Without any numbered
// mark the result ends in 1.
std::string nextMark(const Project& project, std::string_view letter) {
  long highest = 0;
  project.forEachElement([&](const Json& el) {
    if (!isOpeningKind(textField(el, "kind"))) return;
    const std::string* mark = textOf(el, "mark");
    if (!mark || mark->size() <= letter.size() || mark->compare(0, letter.size(), letter) != 0)
      return;
    // At least one character is left after the size test above, so stol never gets an empty text.
    // The nine-digit cap keeps both the number and its successor within a long.
    const std::string digits = mark->substr(letter.size());
    // Anything but a plain number counts as 0.
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return;
    highest = std::max(highest, std::stol(digits));
  });
  return std::string(letter) + std::to_string(highest + 1);
}

// A height of 1000 gives a trapezoid of 1000 and 600. The arch rises by half the width but no more
// than the height: 1600 × 600 gives 600, not 800. Any other kind gives null, not only "rect".
Json defaultShape(std::string_view kind, double width, double height) {
  if (kind == "trapezoid")
    return Json{
        {"kind", "trapezoid"}, {"hL", mmValue(height)}, {"hR", mmValue(std::round(0.6 * height))}};
  if (kind == "triangle") return Json{{"kind", "triangle"}, {"hL", 0}, {"hR", 0}, {"apex", 0.5}};
  if (kind == "arch") return Json{{"kind", "arch"}, {"rise", mmValue(std::min(width / 2, height))}};
  return Json();
}

// Frameless and solid leaves give 0 even when a stile is typed. Otherwise a typed 12.4 becomes 20
// and 350 becomes 200, while any frame but "aluminium" takes the 60 default.
double leafStile(const Json& leaf) {
  const std::string type = textField(leaf, "type");
  if (type == "frameless" || type == "solid") return 0;
  auto stile = leaf.find("stile");
  if (stile != leaf.end() && stile->is_number())
    return std::clamp(std::round(stile->get<double>()), 20.0, 200.0);
  return textField(leaf, "frame") == "aluminium" ? 40 : 60;
}

const std::vector<OpeningStyle>& openingStyleTable() {
  // Built once and constant, so the row pointers from styleRow stay valid. The two flags at the
  // end of each row are window and door, in that order; stylesOf and styleAllowed depend on them.
  static const std::vector<OpeningStyle> table{
      {"sliding", "Sliding, 2 panes · 引違い", "引違い", true, true},
      {"single-slide", "Single sliding · 片引き", "片引き", true, true},
      {"casement", "Casement / projected · 縦すべり出し・開き", "縦すべり出し・開き", true, false},
      {"awning", "Awning (top-hung out) · 横すべり出し", "横すべり出し", true, false},
      {"hopper", "Hopper (bottom-hung in) · 内倒し", "内倒し", true, false},
      {"tilt-turn", "Tilt & turn · 内開き内倒し", "内開き内倒し", true, false},
      {"double-hung", "Double-hung · 上げ下げ", "上げ下げ", true, false},
      {"fixed", "Fixed · FIX", "FIX", true, false},
      {"single", "Single swing · 片開き", "片開き", false, true},
      {"parent-child", "Unequal pair · 親子", "親子", false, true},
      {"double", "Double swing · 両開き", "両開き", false, true},
      {"pocket", "Pocket sliding · 引込み", "引込み", false, true},
      {"folding", "Folding · 折れ戸", "折れ戸", false, true},
      {"shutter", "Shutter · シャッター", "シャッター", false, true},
      {"opening", "Opening (no door) · 開口", "開口", false, true},
  };
  return table;
}

namespace {
const OpeningStyle* styleRow(std::string_view style) {
  for (const OpeningStyle& row : openingStyleTable())
    if (style == row.id) return &row;
  return nullptr;
}
}  // namespace

std::vector<std::string> stylesOf(std::string_view kind) {
  std::vector<std::string> out;
  // The conditional takes the window test as its whole else branch, so a kind that is neither door
  // nor window matches no row and the list stays empty.
  for (const OpeningStyle& row : openingStyleTable())
    if (kind == "door" ? row.door : kind == "window" && row.window) out.push_back(row.id);
  return out;
}

// An unknown style is refused for both kinds. "sliding" passes for either, "pocket" for doors
// only.
bool styleAllowed(std::string_view kind, std::string_view style) {
  const OpeningStyle* row = styleRow(style);
  return row && (kind == "door" ? row->door : kind == "window" && row->window);
}

std::string styleJa(std::string_view style) {
  const OpeningStyle* row = styleRow(style);
  return row ? row->ja : "";
}

}  // namespace harv
