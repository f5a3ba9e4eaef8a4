/*
 * Keeps the planning grid stored in the project's `grid` JSON record: reads it tolerantly, edits
 * it through a Draft and derives what a plan shows from it. The readers in `gridread` turn missing
 * or mistyped fields into nullptr or nullopt, and callers then choose a default or refuse. An
 * editing operation typically looks up its record, checks the input, copies what the message
 * needs, changes the grid inside `draft.edit` and returns the text for the user. Axes belong to a
 * set through their `set` id, and a GridFrame converts between plan points and the coordinates in
 * which `pos` is measured.
 */
#include "workspace/model/grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

// ---- readers and number texts ----

namespace gridread {

// The pointer refers to the string inside the record, so it must not be used once that record has
// been changed or removed. Callers that need the text after an edit copy it first.
const std::string* text(const Json& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Integers are accepted as well as decimals. Infinite and NaN values count as missing, so code
// using the result can compare and round without testing for them again.
std::optional<double> number(const Json& record, std::string_view key) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Both coordinates must be present and finite, since half a point is treated as no point. A value
// under `key` that is not an object fails in `number`, so it needs no test here.
std::optional<Point> point(const Json& record, std::string_view key) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find(key);
  if (it == record.end()) return std::nullopt;
  auto x = number(*it, "x"), y = number(*it, "y");
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
}

// Rounds to whole millimetres before grouping, so the sign is decided on the rounded value and
// -0.4 gives "0" rather than "-0".
std::string mm(double v) {
  const long long n = std::llround(v);
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Commas go in from the right, so the positions still to be visited do not shift. 1234567 has 7
  // digits: i = 4 gives "1234,567", then i = 1 gives "1,234,567". Three digits or fewer start at i
  // = 0 or below and get no comma.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return n < 0 ? "-" + digits : digits;
}

// Rounds to at most `decimals` places and drops what is not needed: with 2 decimals, 2.5 prints as
// "2.50" and becomes "2.5", and 3 prints as "3.00" and becomes "3".
std::string shortNumber(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double r = std::round(v * scale) / scale;
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
  std::string s = buf;
  // Zeros are stripped only after a decimal point has been found. Without this test 100 printed
  // with no decimals would shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Makes the path usable for writing: a record that is not an object is replaced by an empty one,
// and a value that is not an array by an empty array, which discards what was there. The reference
// points into `record`, so appending to it changes the record itself.
Json& arrayAt(Json& record, std::string_view key) {
  if (!record.is_object()) record = Json::object();
  Json& v = record[std::string(key)];
  if (!v.is_array()) v = Json::array();
  return v;
}

}  // namespace gridread

using namespace gridread;

namespace {

// Being noreturn, it lets callers dereference a pointer or optional straight after a failed check
// has been refused. std::invalid_argument is the type promised for requests the user can correct.
[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// A missing `set` reads as the empty string, which is also the id used for the main grid.
// Comparing set ids therefore needs no special case for main-grid axes.
std::string setOf(const Json& axis) {
  const std::string* s = text(axis, "set");
  return s ? *s : std::string();
}

std::string nameOf(const Json& record) {
  const std::string* s = text(record, "name");
  return s ? *s : std::string();
}

// Only an exact "y" gives a Y axis; a missing or unknown direction is read as "x", so callers
// handle just two cases.
char dirOf(const Json& axis) {
  const std::string* d = text(axis, "dir");
  return d && *d == "y" ? 'y' : 'x';
}

// Falls back to 910 when the module is missing, zero or negative, so the spacing derived from it
// is always positive.
double moduleOf(const Project& project) {
  const auto m = number(project.get("grid"), "module");
  return m && *m > 0 ? *m : 910;
}

// Counts code points by skipping UTF-8 continuation bytes, which have the form 10xxxxxx. "通り芯"
// takes 9 bytes but counts as 3, so the name limit does not depend on the script used.
std::size_t utf8Length(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "{field} must be ≥ {min} (got {v})." / "… ≤ {max} …"
void checkRange(std::string_view field, double v, double min, double max) {
  // This has to come first: NaN compares false with both limits and would otherwise pass the two
  // tests below.
  if (!std::isfinite(v)) refuse(std::string(field) + " must be a number.");
  if (v < min)
    refuse(std::string(field) + " must be ≥ " + shortNumber(min, 6) + " (got " + shortNumber(v, 6) +
           ").");
  if (v > max)
    refuse(std::string(field) + " must be ≤ " + shortNumber(max, 6) + " (got " + shortNumber(v, 6) +
           ").");
}

// The empty id passes because it means the main grid, which has no set record to find.
void requireSet(const Project& project, std::string_view setId) {
  if (!setId.empty() && !findGridSet(project, setId))
    refuse(fill(tr("No grid set \"{id}\"."), {{"id", std::string(setId)}}));
}

// The reference points into the project's grid. Operations copy the name or other fields they need
// before editing, so that their messages do not depend on a record that has since changed.
const Json& requireAxis(const Project& project, std::string_view axisId) {
  const Json* axis = findAxis(project, axisId);
  if (!axis) refuse(fill(tr("No grid axis \"{id}\"."), {{"id", std::string(axisId)}}));
  return *axis;
}

// Runs `change` on the axis record with this id inside the draft's grid.
void editAxisRecord(Draft& draft, std::string_view axisId,
                    const std::function<void(Json&)>& change) {
  // When no axis has the id, nothing is changed and no error is raised, so callers first confirm
  // that it exists with `requireAxis`.
  draft.edit("grid", [&](Json& grid) {
    for (Json& axis : arrayAt(grid, "axes"))
      if (const std::string* id = text(axis, "id"); id && *id == axisId) change(axis);
  });
}

// `exceptId` is the axis being renamed, so it does not clash with itself. An axis without an id
// cannot be that one and still counts as a clash. The same name may be used again in another set.
void checkAxisName(const Project& project, std::string_view setId, std::string_view name,
                   std::string_view exceptId) {
  const std::size_t n = utf8Length(name);
  if (n < 1 || n > 12) refuse(tr("An axis name has 1 to 12 characters."));
  for (const Json* a : axesOfSet(project, setId))
    if (nameOf(*a) == name && (!text(*a, "id") || *text(*a, "id") != exceptId))
      refuse(fill(tr("Another axis is already called \"{name}\"."), {{"name", std::string(name)}}));
}

// Builds a record with only the basic fields, so links and per-story settings are never carried
// over from another axis. The `set` key is left out for the main grid, matching how `setOf` reads
// a missing key.
Json newAxis(const NewId& newId, std::string_view name, char dir, double pos,
             std::string_view setId) {
  Json a = Json::object();
  a["id"] = newId("g");
  a["name"] = name;
  a["dir"] = std::string(1, dir);
  a["pos"] = roundAxisPos(pos);
  if (!setId.empty()) a["set"] = setId;
  return a;
}

// Looks at both directions of the set, since names are unique within the whole set and not per
// direction.
bool nameTaken(const Project& project, std::string_view setId, std::string_view name) {
  for (const Json* a : axesOfSet(project, setId))
    if (nameOf(*a) == name) return true;
  return false;
}

// The name of the n-th axis of a direction made in a set by generation or "Add axis".
std::string countedName(const std::string& initial, bool inSet, char dir, int n) {
  // Outside a set the direction letter tells the two families apart: "X3" and "Y3". In a set with
  // initial "G" the third axes are "G3" and "GC", so numbers and letters do that job.
  if (!inSet) return std::string(1, dir == 'x' ? 'X' : 'Y') + std::to_string(n);
  return initial + (dir == 'x' ? std::to_string(n) : axisLetters(n));
}

double degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// ---- axes on a story ----

// A wall, beam or column as the visibility test sees it: a segment (a column: a point) with
// the distance within which it counts as lying on an axis.
struct OnAxisShape {
  std::string story;
  Point a, b;
  double tolerance;
};

// Sums the layers, for example 12.5 + 105 + 12.5 = 130. A layer without a thickness adds 0. If
// there is no build-up, no layer list or a total of 0, the wall counts as 120 thick.
double buildUpThickness(const Project& project, const Wall& wall) {
  const Json* record = wall.buildUp.empty() ? nullptr : findById(project, "buildUps", wall.buildUp);
  if (!record || !record->contains("layers") || !(*record)["layers"].is_array()) return 120;
  double t = 0;
  for (const Json& layer : (*record)["layers"]) t += number(layer, "thickness").value_or(0);
  return t > 0 ? t : 120;
}

// Collects the walls, beams and columns once, so that many axes can be tested against the same
// list. Elements without a kind, a story or usable points are left out, as are lines shorter than
// 1 mm, which have no clear direction.
std::vector<OnAxisShape> shapesOnStories(const Project& project) {
  std::vector<OnAxisShape> out;
  project.forEachElement([&](const Json& el) {
    const std::string* kind = text(el, "kind");
    const std::string* story = text(el, "story");
    if (!kind || !story) return;
    if (*kind == "wall" || *kind == "beam") {
      auto a = point(el, "a"), b = point(el, "b");
      if (!a || !b || distance(*a, *b) < 1) return;
      // A wall 120 thick counts within 120 + 30 = 150 mm of its line, a beam 120 wide within 120 /
      // 2 + 30 = 90 mm.
      const double tol = *kind == "wall" ? buildUpThickness(project, *readWall(el)) + 30
                                         : number(el, "w").value_or(120) / 2 + 30;
      out.push_back({*story, *a, *b, tol});
    } else if (*kind == "column") {
      auto at = point(el, "at");
      if (!at) return;
      // A column without a depth is taken as square. The larger side sets the tolerance whatever
      // the direction of the axis: 120 by 240 gives 240 / 2 + 30 = 150 mm.
      const double w = number(el, "w").value_or(120), d = number(el, "d").value_or(w);
      out.push_back({*story, *at, *at, std::max(w, d) / 2 + 30});
    }
  });
  return out;
}

// Offset of a plan point across an axis from its line.
double acrossAxis(const GridFrame& f, char dir, double pos, Point p) {
  // In the set's own coordinates an X axis is the line x = pos, so the distance is a plain
  // subtraction even when the set is rotated. The result is signed.
  const Point s = f.toSet(p);
  return (dir == 'x' ? s.x : s.y) - pos;
}

// The stories on which something lies on the axis.
std::set<std::string> storiesOnAxis(const Project& project, const Json& axis,
                                    const std::vector<OnAxisShape>& shapes) {
  std::set<std::string> out;
  const auto pos = number(axis, "pos");
  if (!pos) return out;
  // Stays at the default frame for the main grid and also for a set id that is not found. Unlike
  // `gridFrame`, this path does not throw, so one axis with an unknown set does not stop a plan
  // from being read.
  GridFrame f;
  if (const Json* set = findGridSet(project, setOf(axis)))
    f = GridFrame{point(*set, "origin").value_or(Point{}), number(*set, "angle").value_or(0)};
  const char dir = dirOf(axis);
  // Both ends must be near the line, which rules out a wall that only crosses or touches the axis.
  // A column has the same point twice and so gets a single effective test.
  for (const OnAxisShape& s : shapes)
    if (std::abs(acrossAxis(f, dir, *pos, s.a)) <= s.tolerance &&
        std::abs(acrossAxis(f, dir, *pos, s.b)) <= s.tolerance)
      out.insert(s.story);
  return out;
}

bool shownWith(const Project& project, const Json& axis, std::string_view storyId,
               const std::vector<OnAxisShape>& shapes) {
  // The per-story rules apply only in "level" mode; with any other or missing value an axis is
  // shown on every story.
  if (const std::string* mode = text(project.get("grid"), "planAxes"); !mode || *mode != "level")
    return true;
  if (axis.contains("stories") && axis["stories"].is_object()) {
    // An explicit true or false for this story wins over the geometry. A value that is not a
    // boolean is ignored and the automatic rule below decides.
    auto it = axis["stories"].find(storyId);
    if (it != axis["stories"].end() && it->is_boolean()) return it->get<bool>();
  }
  const std::set<std::string> on = storiesOnAxis(project, axis, shapes);
  // An axis with nothing on it anywhere stays visible on all stories; otherwise a newly generated
  // axis would vanish until something was built on it.
  return on.empty() || on.count(std::string(storyId)) > 0;
}

}  // namespace

// ---- frames ----

Point GridFrame::u() const {
  // The angle is stored in degrees, while std::cos and std::sin take radians.
  const double r = angle * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r)};
}
Point GridFrame::v() const { return leftPerpendicular(u()); }
Point GridFrame::toSet(Point plan) const {
  // u and v are perpendicular unit vectors, so two dot products undo `toPlan` exactly, apart from
  // rounding. With the origin at (0, 0) and an angle of 90, the plan point (0, 5) becomes (5, 0).
  const Point rel = plan - origin;
  return {dot(rel, u()), dot(rel, v())};
}
Point GridFrame::toPlan(Point s) const { return origin + u() * s.x + v() * s.y; }

// Entries without a text id are skipped and the first match is returned. The pointer leads into
// the project's grid record and should not be kept across an edit.
const Json* findGridSet(const Project& project, std::string_view setId) {
  if (setId.empty()) return nullptr;
  const Json& grid = project.get("grid");
  if (!grid.is_object() || !grid.contains("sets") || !grid["sets"].is_array()) return nullptr;
  for (const Json& s : grid["sets"])
    if (const std::string* id = text(s, "id"); id && *id == setId) return &s;
  return nullptr;
}

GridFrame gridFrame(const Project& project, std::string_view setId) {
  if (setId.empty()) return {};
  requireSet(project, setId);
  const Json& s = *findGridSet(project, setId);
  // Missing fields fall back to the default point and angle 0, so an incomplete set record still
  // gives a usable frame.
  return GridFrame{point(s, "origin").value_or(Point{}), number(s, "angle").value_or(0)};
}

// Also returns an empty string for a set that is not found; the "R" applies only to an existing
// set without a name.
std::string gridSetInitial(const Project& project, std::string_view setId) {
  const Json* s = findGridSet(project, setId);
  if (!s) return {};
  const std::string name = nameOf(*s);
  if (name.empty()) return "R";
  // Cutting after one byte would split a character such as "通" and leave invalid text in the axis
  // names built from it.
  std::size_t len = 1;  // the whole first UTF-8 character
  while (len < name.size() && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) ++len;
  std::string first = name.substr(0, len);
  // Only the ASCII letters a to z are raised, so "north" gives "N", while other characters are
  // kept as they are.
  if (first[0] >= 'a' && first[0] <= 'z') first[0] = static_cast<char>(first[0] - 'a' + 'A');
  return first;
}

// ---- axes ----

const Json* findAxis(const Project& project, std::string_view axisId) {
  const Json& grid = project.get("grid");
  if (!grid.is_object() || !grid.contains("axes") || !grid["axes"].is_array()) return nullptr;
  for (const Json& a : grid["axes"])
    if (const std::string* id = text(a, "id"); id && *id == axisId) return &a;
  return nullptr;
}

// An id takes priority, so an axis whose name happens to equal another axis's id cannot hide that
// axis. Axes without an id are passed over because there would be nothing to return.
std::string resolveAxis(const Project& project, std::string_view idOrName) {
  if (findAxis(project, idOrName)) return std::string(idOrName);
  std::vector<std::string> ids;
  const Json& grid = project.get("grid");
  if (grid.is_object() && grid.contains("axes") && grid["axes"].is_array())
    for (const Json& a : grid["axes"])
      if (nameOf(a) == idOrName && text(a, "id")) ids.push_back(*text(a, "id"));
  if (ids.empty()) refuse(fill(tr("No grid axis \"{id}\"."), {{"id", std::string(idOrName)}}));
  // Names are unique only within a set, so the same one can occur in several. The message lists
  // the ids instead of picking an axis at random.
  if (ids.size() > 1) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ", ") + id;
    refuse(fill(tr("Several axes are called \"{name}\": give one of the ids {ids}."),
                {{"name", std::string(idOrName)}, {"ids", list}}));
  }
  return ids.front();
}

// The pointers lead into the project's grid, so the list is for use before an edit, not after.
// Without `dir` both directions are returned, still in list order.
std::vector<const Json*> axesOfSet(const Project& project, std::string_view setId,
                                   std::optional<char> dir) {
  std::vector<const Json*> out;
  const Json& grid = project.get("grid");
  if (!grid.is_object() || !grid.contains("axes") || !grid["axes"].is_array()) return out;
  for (const Json& a : grid["axes"])
    if (a.is_object() && setOf(a) == setId && (!dir || dirOf(a) == *dir)) out.push_back(&a);
  return out;
}

// The bare base is never tried: "X3" gives "X3a", then "X3b" if that is taken. After "X3z" come
// "X3'", "X3''" and so on, so the search ends as long as `taken` accepts some name.
std::string suffixedName(std::string_view base,
                         const std::function<bool(const std::string&)>& taken) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string name = std::string(base) + c;
    if (!taken(name)) return name;
  }
  std::string name = std::string(base) + "'";
  while (taken(name)) name += "'";
  return name;
}

std::string freeSuffixedName(const Project& project, std::string_view setId,
                             std::string_view base) {
  return suffixedName(base,
                      [&](const std::string& name) { return nameTaken(project, setId, name); });
}

// Counts in letters without a zero digit, hence the n - 1 in both steps. For 28, 27 % 26 = 1 gives
// "B" and 27 / 26 = 1 leaves n = 1, which puts "A" in front: "AB". An ordinal of 0 or less gives
// an empty string.
std::string axisLetters(int ordinal) {
  std::string out;
  for (int n = ordinal; n > 0; n = (n - 1) / 26)
    out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

// Removes tiny floating-point residue from computed positions, so 909.9999999999 is stored as 910.
double roundAxisPos(double pos) { return std::round(pos * 1e6) / 1e6; }

AxisGeneration proposedGeneration(const Project& project, std::string_view setId) {
  const double module = moduleOf(project);
  return AxisGeneration{8, 6, 2 * module, module, 0, 0, std::string(setId)};
}

std::string generateConfirmation(const Project& project, std::string_view setId) {
  return axesOfSet(project, setId).empty()
             ? std::string()
             : tr("Replace the axes of this grid? (Undo with Ctrl+Z)");
}

std::string generateAxes(Draft& draft, const AxisGeneration& g, const NewId& newId) {
  // All checks, and the building of the new records, come before the edit, so a refused request
  // leaves the grid as it was.
  checkRange("nx", g.nx, 1, 100);
  checkRange("ny", g.ny, 1, 100);
  checkRange("sx", g.sx, 100, 20000);
  checkRange("sy", g.sy, 100, 20000);
  checkRange("x0", g.x0, -10'000'000, 10'000'000);
  checkRange("y0", g.y0, -10'000'000, 10'000'000);
  requireSet(draft.project(), g.set);
  const bool inSet = !g.set.empty();
  const std::string initial = gridSetInitial(draft.project(), g.set);
  // The new names cannot clash: the old axes of the set are dropped below, and the two directions
  // differ by prefix in the main grid and by digits against letters in a set.
  Json made = Json::array();
  for (int i = 0; i < g.nx; ++i)
    made.push_back(
        newAxis(newId, countedName(initial, inSet, 'x', i + 1), 'x', g.x0 + i * g.sx, g.set));
  for (int i = 0; i < g.ny; ++i)
    made.push_back(
        newAxis(newId, countedName(initial, inSet, 'y', i + 1), 'y', g.y0 + i * g.sy, g.set));
  draft.edit("grid", [&](Json& grid) {
    Json& axes = arrayAt(grid, "axes");
    // Axes of other sets keep their order at the front and the new ones follow. Building a
    // separate array avoids removing items from the list while it is being walked.
    Json kept = Json::array();
    for (const Json& a : axes)
      if (setOf(a) != g.set) kept.push_back(a);
    for (const Json& a : made) kept.push_back(a);
    axes = std::move(kept);
    grid["show"] = true;
  });
  return fill(tr("Grid axes: {nx} along X every {sx} mm and {ny} along Y every {sy} mm."),
              {{"nx", std::to_string(g.nx)},
               {"sx", mm(g.sx)},
               {"ny", std::to_string(g.ny)},
               {"sy", mm(g.sy)}});
}

GridAdded addAxis(Draft& draft, char dir, std::string_view setId, const NewId& newId) {
  if (dir != 'x' && dir != 'y') refuse("dir must be \"x\" or \"y\".");
  requireSet(draft.project(), setId);
  const auto same = axesOfSet(draft.project(), setId, dir);
  const std::string initial = gridSetInitial(draft.project(), setId);
  // Counting gives only a first guess. With X1 and X3 in the main grid, n starts at 3, "X3" is
  // taken, and the loop below moves on to "X4".
  int n = static_cast<int>(same.size()) + 1;
  std::string name = countedName(initial, !setId.empty(), dir, n);
  while (nameTaken(draft.project(), setId, name))
    name = countedName(initial, !setId.empty(), dir, ++n);
  // "Last" means last in the list, not the largest position, so after an axis has been moved the
  // new one still starts from the most recently listed axis of that direction.
  const double last = same.empty() ? 0 : number(*same.back(), "pos").value_or(0);
  Json axis = newAxis(newId, name, dir, last + moduleOf(draft.project()), setId);
  const std::string id = axis["id"].get<std::string>();
  draft.edit("grid", [&](Json& grid) { arrayAt(grid, "axes").push_back(axis); });
  return {id, fill(tr("Axis {name} added."), {{"name", name}})};
}

std::string renameAxis(Draft& draft, std::string_view axisId, std::string_view name) {
  const Json& axis = requireAxis(draft.project(), axisId);
  const std::string old = nameOf(axis);
  // Returns before the name check and the edit, because keeping the same name changes nothing.
  if (old == name) return fill(tr("Axis {name} renamed to {new}."), {{"name", old}, {"new", old}});
  checkAxisName(draft.project(), setOf(axis), name, axisId);
  editAxisRecord(draft, axisId, [&](Json& a) { a["name"] = name; });
  return fill(tr("Axis {name} renamed to {new}."), {{"name", old}, {"new", std::string(name)}});
}

std::string moveAxis(Draft& draft, std::string_view axisId, double pos) {
  const Json& axis = requireAxis(draft.project(), axisId);
  checkRange("pos", pos, -10'000'000, 10'000'000);
  const std::string name = nameOf(axis);
  editAxisRecord(draft, axisId, [&](Json& a) {
    // The record keeps the fine position while the message shows whole millimetres: 455.25 is
    // stored as such and reported as "455".
    a["pos"] = roundAxisPos(pos);
    a.erase("attach");
  });
  return fill(tr("Axis {name} moved to {pos} mm."), {{"name", name}, {"pos", mm(pos)}});
}

std::string deleteAxis(Draft& draft, std::string_view axisId) {
  const std::string name = nameOf(requireAxis(draft.project(), axisId));
  draft.edit("grid", [&](Json& grid) {
    Json& axes = arrayAt(grid, "axes");
    for (auto it = axes.begin(); it != axes.end(); ++it)
      if (const std::string* id = text(*it, "id"); id && *id == axisId) {
        // Erasing invalidates the iterator, so the loop has to stop here. Only the first axis with
        // the id is removed.
        axes.erase(it);
        break;
      }
  });
  return fill(tr("Axis {name} deleted."), {{"name", name}});
}

std::string cycleAxisStory(Draft& draft, std::string_view axisId, std::string_view storyId) {
  const Json& axis = requireAxis(draft.project(), axisId);
  const Json* story = findStory(draft.project(), storyId);
  if (!story) refuse(fill(tr("No story \"{id}\"."), {{"id", std::string(storyId)}}));
  const std::string name = nameOf(axis), storyName = nameOf(*story);
  // automatic → always shown → always hidden → automatic
  std::optional<bool> now;
  if (axis.contains("stories") && axis["stories"].is_object() &&
      axis["stories"].contains(storyId) && axis["stories"][std::string(storyId)].is_boolean())
    now = axis["stories"][std::string(storyId)].get<bool>();
  const std::optional<bool> next = !now   ? std::optional<bool>(true)
                                   : *now ? std::optional<bool>(false)
                                          : std::nullopt;
  editAxisRecord(draft, axisId, [&](Json& a) {
    if (!a.contains("stories") || !a["stories"].is_object()) a["stories"] = Json::object();
    if (next)
      a["stories"][std::string(storyId)] = *next;
    else
      a["stories"].erase(std::string(storyId));
    // Automatic is stored as the absence of an entry, so the emptied object is removed too and the
    // record looks as if it had never been set.
    if (a["stories"].empty()) a.erase("stories");
  });
  const char* message = !next   ? "Axis {name} on {story}: automatic."
                        : *next ? "Axis {name} on {story}: always shown."
                                : "Axis {name} on {story}: always hidden.";
  return fill(tr(message), {{"name", name}, {"story", storyName}});
}

GridAdded copyAxis(Draft& draft, std::string_view axisId, double offset, const NewId& newId) {
  const Json& src = requireAxis(draft.project(), axisId);
  checkRange("offset", offset, -10'000'000, 10'000'000);
  const std::string set = setOf(src), name = nameOf(src);
  const std::string copyName = freeSuffixedName(draft.project(), set, name);
  // Only direction, set and position come from the source. The copy does not take over `attach` or
  // `stories`, so it stays at its offset and starts with automatic visibility. A negative offset
  // places it on the other side.
  Json copy = newAxis(newId, copyName, dirOf(src), number(src, "pos").value_or(0) + offset, set);
  const std::string id = copy["id"].get<std::string>();
  draft.edit("grid", [&](Json& grid) { arrayAt(grid, "axes").push_back(copy); });
  return {id, fill(tr("Axis {name} copied as {copy}."), {{"name", name}, {"copy", copyName}})};
}

std::string noAxisTargetMessage() {
  return tr("No wall, beam or column there. Click one, or Esc to cancel.");
}

std::string attachAxes(Draft& draft, const std::vector<std::string>& axisIds,
                       std::string_view elementId, bool follow) {
  const Project& project = draft.project();
  const Json* el = project.element(elementId);
  const std::string* kind = el ? text(*el, "kind") : nullptr;
  const bool line = kind && (*kind == "wall" || *kind == "beam");
  const bool column = kind && *kind == "column";
  // Copied now because `kind` points into the project, while the message is put together after the
  // edit.
  const std::string kindName = kind ? *kind : std::string();
  // Positions for all the axes are worked out before anything is written. If one axis is refused,
  // none of them has moved.
  std::map<std::string, double> targets;  // axis id → new position
  std::string names;
  for (const std::string& axisId : axisIds) {
    const Json& axis = requireAxis(project, axisId);
    const std::string name = nameOf(axis);
    auto cannot = [&] {
      refuse(fill(
          tr("Axis {name} cannot follow \"{id}\": give a wall, beam or column parallel to it."),
          {{"name", name}, {"id", std::string(elementId)}}));
    };
    // Also catches an unknown element id, since then there is no kind and both flags are false.
    if (!line && !column) cannot();
    const GridFrame f = gridFrame(project, setOf(axis));
    const char dir = dirOf(axis);
    Point at;
    if (line) {
      auto a = point(*el, "a"), b = point(*el, "b");
      if (!a || !b || distance(*a, *b) < 1) cannot();
      // An "x" axis runs along v, a "y" axis along u; the element must run the same way (±1°).
      const Point along = dir == 'x' ? f.v() : f.u();
      // The cross product of two unit vectors is the sine of the angle between them, and its
      // absolute value accepts either drawing direction. A wall from (1000, 0) to (1010, 3000)
      // gives about 0.0033, below sin 1° = 0.0175, so it passes for an X axis of the main grid.
      if (std::abs(cross(unit(*b - *a), along)) > std::sin(std::numbers::pi / 180.0)) cannot();
      // An element may slant by up to 1°, so the midpoint shares the difference between its ends:
      // x runs from 1000 to 1010 and the axis lands at 1005.
      at = (*a + *b) * 0.5;
    } else {
      // A column has no direction, so no parallel test applies and an axis of either direction can
      // take its centre.
      auto c = point(*el, "at");
      if (!c) cannot();
      at = *c;
    }
    const Point s = f.toSet(at);
    // Each axis is measured in its own set's frame, so axes from different sets can be put onto
    // one element in a single call.
    targets[axisId] = roundAxisPos(dir == 'x' ? s.x : s.y);
    names += (names.empty() ? "" : ", ") + name;
  }
  draft.edit("grid", [&](Json& grid) {
    for (Json& a : arrayAt(grid, "axes")) {
      const std::string* id = text(a, "id");
      auto it = id ? targets.find(*id) : targets.end();
      if (it == targets.end()) continue;
      a["pos"] = it->second;
      if (follow)
        a["attach"] = Json{{"el", std::string(elementId)}, {"ref", line ? "axis" : "center"}};
      else
        a.erase("attach");
    }
  });
  return fill(tr(follow ? "{axes} now follows this {kind}." : "{axes} moved onto this {kind}."),
              {{"axes", names}, {"kind", tr(kindName)}});
}

std::string detachAxis(Draft& draft, std::string_view axisId) {
  const Json& axis = requireAxis(draft.project(), axisId);
  const std::string name = nameOf(axis);
  // Answers without editing when there is no link to drop.
  if (!axis.contains("attach"))
    return fill(tr("Axis {name} follows no element."), {{"name", name}});
  editAxisRecord(draft, axisId, [](Json& a) { a.erase("attach"); });
  return fill(tr("Axis {name} no longer follows an element."), {{"name", name}});
}

// ---- grid sets ----

GridAdded addGridSet(Draft& draft, const NewId& newId) {
  const Json& grid = draft.get("grid");
  std::set<std::string> names;
  std::size_t count = 0;
  if (grid.is_object() && grid.contains("sets") && grid["sets"].is_array())
    for (const Json& s : grid["sets"]) {
      names.insert(nameOf(s));
      ++count;
    }
  // The search starts after the number of sets, not at 1. With "Grid 1" and "Grid 3" it begins at
  // 3, finds that taken and settles on "Grid 4".
  std::size_t n = count + 1;
  while (names.count("Grid " + std::to_string(n))) ++n;
  Json set = Json::object();
  set["id"] = newId("gs");
  set["name"] = "Grid " + std::to_string(n);
  set["origin"] = Json{{"x", 0}, {"y", 0}};
  set["angle"] = 0;
  const std::string id = set["id"].get<std::string>(), name = set["name"].get<std::string>();
  draft.edit("grid", [&](Json& g) { arrayAt(g, "sets").push_back(set); });
  return {id, fill(tr("Grid set {name} added."), {{"name", name}})};
}

namespace {
void editSetRecord(Draft& draft, std::string_view setId, const std::function<void(Json&)>& change) {
  requireSet(draft.project(), setId);
  draft.edit("grid", [&](Json& grid) {
    for (Json& s : arrayAt(grid, "sets"))
      if (const std::string* id = text(s, "id"); id && *id == setId) change(s);
  });
}
}  // namespace

std::string renameGridSet(Draft& draft, std::string_view setId, std::string_view name) {
  // A name made only of blanks is refused, but the accepted name is stored as given, including any
  // spaces around it.
  if (trimmed(name).empty()) refuse(tr("A grid set needs a name."));
  editSetRecord(draft, setId, [&](Json& s) { s["name"] = name; });
  return fill(tr("Grid set renamed to {name}."), {{"name", std::string(name)}});
}

// Axis positions are measured in the set's frame, so a new origin or angle shifts or turns all its
// axes in the plan while their `pos` values stay the same.
std::string setGridSetFrame(Draft& draft, std::string_view setId, Point origin, double angle) {
  checkRange("origin.x", origin.x, -10'000'000, 10'000'000);
  checkRange("origin.y", origin.y, -10'000'000, 10'000'000);
  checkRange("angle", angle, -360, 360);
  std::string name;
  editSetRecord(draft, setId, [&](Json& s) {
    s["origin"] = Json{{"x", origin.x}, {"y", origin.y}};
    s["angle"] = angle;
    name = nameOf(s);
  });
  return fill(
      tr("Grid set {name}: origin ({x}, {y}), angle {angle}°."),
      {{"name", name}, {"x", mm(origin.x)}, {"y", mm(origin.y)}, {"angle", shortNumber(angle, 2)}});
}

std::string deleteGridSet(Draft& draft, std::string_view setId) {
  requireSet(draft.project(), setId);
  // The name and the axis count are read before the edit, because afterwards neither the set nor
  // its axes can be found.
  const std::string name = nameOf(*findGridSet(draft.project(), setId));
  const std::size_t axes = axesOfSet(draft.project(), setId).size();
  draft.edit("grid", [&](Json& grid) {
    Json keptAxes = Json::array(), keptSets = Json::array();
    for (const Json& a : arrayAt(grid, "axes"))
      if (setOf(a) != setId) keptAxes.push_back(a);
    for (const Json& s : arrayAt(grid, "sets"))
      if (const std::string* id = text(s, "id"); !id || *id != setId) keptSets.push_back(s);
    grid["axes"] = std::move(keptAxes);
    if (keptSets.empty())
      grid.erase("sets");
    else
      grid["sets"] = std::move(keptSets);
  });
  return fill(tr("Grid set {name} deleted with {n} axes."),
              {{"name", name}, {"n", std::to_string(axes)}});
}

GridAdded editPlaneFromWall(Draft& draft, std::string_view wallId, const NewId& newId) {
  const Json* element = wallId.empty() ? nullptr : draft.element(wallId);
  const std::optional<Wall> wall = element ? readWall(*element) : std::nullopt;
  // A wall shorter than 1 mm is refused along with a missing one, since its direction would be
  // meaningless.
  if (!wall || !wall->hasEnds() || wall->length() < 1)
    refuse(tr("Select a wall first: the grid takes its angle and its start point as origin."));
  const std::optional<Point> a = wall->a, b = wall->b;
  // The direction runs from start to end, so a wall drawn the other way gives an angle 180° apart.
  // From (0, 0) to (1000, 1000) it is 45. Rounding removes the noise left by atan2 and the
  // conversion to degrees.
  const double angle = std::round(degrees(std::atan2(b->y - a->y, b->x - a->x)) * 1e6) / 1e6;
  // The set is recognised by its name, so taking the angle from another wall updates the same set
  // and any axes in it turn along. Once that set has been renamed, the next call creates a new
  // one.
  std::string id;
  const Json& grid = draft.get("grid");
  if (grid.is_object() && grid.contains("sets") && grid["sets"].is_array())
    for (const Json& s : grid["sets"])
      if (nameOf(s) == kEditPlaneName && text(s, "id")) id = *text(s, "id");
  const Json origin = Json{{"x", a->x}, {"y", a->y}};
  if (id.empty()) {
    Json set = Json::object();
    id = newId("gs");
    set["id"] = id;
    set["name"] = kEditPlaneName;
    set["origin"] = origin;
    set["angle"] = angle;
    draft.edit("grid", [&](Json& g) { arrayAt(g, "sets").push_back(set); });
  } else {
    editSetRecord(draft, id, [&](Json& s) {
      s["origin"] = origin;
      s["angle"] = angle;
    });
  }
  return {id, fill(tr("Grid angle {angle}° from the wall: snapping and Shift / Ctrl follow it. "
                      "Reset in Grid & module."),
                   {{"angle", shortNumber(angle, 2)}})};
}

std::string gridFromSelectedWall(Store& store, const NewId& newId) {
  // Stays empty when no wall is selected. `editPlaneFromWall` then refuses with its "Select a wall
  // first" message, and that exception keeps the active set below from being changed.
  std::string wallId;
  for (const std::string& id : store.state().selection)
    if (const Json* el = store.project().element(id); el && isWall(*el)) {
      wallId = id;
      break;
    }
  GridAdded made;
  store.apply(kEditPlaneLabel, [&](Draft& d) { made = editPlaneFromWall(d, wallId, newId); });
  // The set is made active only after `apply`, since its id comes out of that edit.
  StateChange change;
  change.gridSet = std::optional<std::string>(made.id);
  store.set(change);
  return made.message;
}

std::string drawOnGridSet(Store& store, const std::optional<std::string>& setId) {
  StateChange change;
  if (!setId) {
    change.gridSet = std::optional<std::string>();
    store.set(change);
    return tr("Grid back to X / Y.");
  }
  // An unknown id is refused before the store is touched, so the active set stays as it was.
  requireSet(store.project(), *setId);
  change.gridSet = setId;
  store.set(change);
  return fill(tr("Drawing on grid {name}."),
              {{"name", nameOf(*findGridSet(store.project(), *setId))}});
}

// ---- module ----

std::vector<ModuleChoice> moduleChoices() {
  return {{910, tr("910 (shaku 尺)")}, {1000, tr("1000 (metre)")}, {455, "455"}};
}

// Changes only the module and the snap step, for example 910 and 455. Existing axes keep their
// positions; the new module affects later proposals and added axes.
std::string setGridModule(Draft& draft, double module) {
  if (!std::isfinite(module) || module <= 0) refuse(tr("The module must be more than 0 mm."));
  draft.edit("grid", [&](Json& grid) {
    if (!grid.is_object()) grid = Json::object();
    grid["module"] = module;
    grid["snapStep"] = module / 2;
  });
  return fill(tr("Module {module} mm, snap step {step} mm."),
              {{"module", shortNumber(module, 2)}, {"step", shortNumber(module / 2, 2)}});
}

// ---- reading the grid ----

bool axisShownOn(const Project& project, const Json& axis, std::string_view storyId) {
  // Collects the shapes of the whole project on each call. To test many axes, `axesShownOn` does
  // that work once.
  return shownWith(project, axis, storyId, shapesOnStories(project));
}

std::vector<std::string> axesShownOn(const Project& project, std::string_view storyId) {
  std::vector<std::string> out;
  const Json& grid = project.get("grid");
  if (!grid.is_object() || !grid.contains("axes") || !grid["axes"].is_array()) return out;
  const std::vector<OnAxisShape> shapes = shapesOnStories(project);
  for (const Json& a : grid["axes"])
    if (text(a, "id") && shownWith(project, a, storyId, shapes)) out.push_back(*text(a, "id"));
  return out;
}

// Uses main-grid axes only and skips those without a position, so the dereferenced positions below
// are known to exist.
std::string axisRelativePosition(const Project& project, char dir, double pos) {
  const Json* below = nullptr;
  const Json* lowest = nullptr;
  for (const Json* a : axesOfSet(project, "", dir)) {
    const auto p = number(*a, "pos");
    if (!p) continue;
    if (!lowest || *p < *number(*lowest, "pos")) lowest = a;
    // The 1e-6 margin keeps a point that lies on an axis, apart from rounding, from being assigned
    // to the axis before it. When two axes share a position, the first in the list is used.
    if (*p <= pos + 1e-6 && (!below || *p > *number(*below, "pos"))) below = a;
  }
  const Json* ref = below ? below : lowest;
  if (!ref) return mm(pos);
  // Rounded before the zero test, so a point 0.4 mm off the axis is written as the bare name
  // rather than with " +0".
  const long long offset = std::llround(pos - *number(*ref, "pos"));
  if (offset == 0) return nameOf(*ref);
  // The minus sign comes from `mm`, so only the plus is added here. With X3 at 1820, position 2275
  // gives "X3 +455"; with X1 at 0 as the lowest axis, -455 gives "X1 -455".
  return nameOf(*ref) + (offset > 0 ? " +" : " ") + mm(static_cast<double>(offset));
}

}  // namespace harv
