/*
 * Turns loosely typed tool arguments into lengths, points, ids and project entries, ending the
 * call with a refusal at the first value that does not hold. The checks stack: a polygon is
 * checked point by point, a point length by length, and a required story goes on to the id-or-name
 * lookup. Layers, materials and build-ups share one lookup by id. The project is only read, so a
 * refusal here leaves nothing half done.
 */
#include "workspace/tools/arg_checks.hpp"

#include <cmath>

#include "workspace/doc/text.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/tool.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {



// An empty `use` takes in every entry; otherwise only entries with exactly that use are listed. A
// collection that is not an array gives an empty text.
std::string idList(const Project& project, std::string_view collection, std::string_view use = {}) {
  std::vector<std::string> ids;
  const Json& list = project.get(collection);
  if (list.is_array())
    for (const Json& entry : list)
      if (entry.is_object() && (use.empty() || textField(entry, "use") == use)) ids.push_back(textField(entry, "id"));
  return joined(ids, ", ");
}

// Only an ASCII a to z is changed, so a first letter of several UTF-8 bytes stays intact.
std::string capitalised(std::string_view s) {
  std::string out(s);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace

double checkLength(std::string_view name, const Json& value, std::optional<double> min, std::optional<double> max) {
  const std::string n(name);
  // The type is tested first because reading a non-number as a double throws a JSON error instead
  // of a refusal.
  if (!value.is_number() || !std::isfinite(value.get<double>())) refuse(n + " must be a number (mm).");
  const double v = value.get<double>();
  if (std::abs(v) > kMaxLength) refuse(n + " = " + fmtNum(v) + " is too big. Values are in mm.");
  // Both bounds are inclusive: with a min of 0, a value of 0 passes and -0.5 is refused.
  if (min && v < *min) refuse(n + " must be ≥ " + fmtNum(*min) + " (got " + fmtNum(v) + ").");
  if (max && v > *max) refuse(n + " must be ≤ " + fmtNum(*max) + " (got " + fmtNum(v) + ").");
  return v;
}

Point checkPoint(std::string_view name, const Json& value) {
  const std::string n(name);
  // Stands in for an absent field, so that checkLength refuses it by its full name. It is static
  // because the references below must stay valid.
  static const Json missing;
  const Json& x = value.is_object() && value.contains("x") ? value["x"] : missing;
  const Json& y = value.is_object() && value.contains("y") ? value["y"] : missing;
  return Point{checkLength(n + ".x", x), checkLength(n + ".y", y)};
}

std::vector<Point> checkPolygon(std::string_view name, const Json& value) {
  const std::string n(name);
  if (!value.is_array() || value.size() < 3) refuse(n + " needs at least 3 points.");
  std::vector<Point> pts;
  for (std::size_t i = 0; i < value.size(); ++i) pts.push_back(checkPoint(n + "[" + std::to_string(i) + "]", value[i]));
  // A square with 100 mm sides has exactly 10,000 mm² and passes; 100 by 99 mm is refused.
  if (area(pts) < 10'000) refuse(n + " has (almost) no area. Points are in mm.");
  return pts;
}

std::string storyList(const Project& project) {
  std::vector<std::string> items;
  for (const Json& s : stories(project))
    if (s.is_object()) items.push_back(textField(s, "id") + " \"" + textField(s, "name") + "\"");
  return joined(items, ", ");
}

std::string resolveStory(const Project& project, std::string_view story) {
  // Ids are tried across all stories before any name, so a story named like another one's id
  // cannot hide it. Among equal names the first in the list wins.
  for (const Json& s : stories(project))
    if (s.is_object() && textField(s, "id") == story) return std::string(story);
  const std::string wanted = lowerAscii(story);
  for (const Json& s : stories(project))
    if (s.is_object() && lowerAscii(textField(s, "name")) == wanted) return textField(s, "id");
  refuse("No story \"" + std::string(story) + "\". Stories: " + storyList(project) + ".");
}

std::string requireStory(const Project& project, const Json& story) {
  if (!story.is_string() || story.get<std::string>().empty())
    refuse("Give a story (one of: " + storyList(project) + ").");
  return resolveStory(project, story.get<std::string>());
}

const Json& requireElement(const Project& project, std::string_view id) {
  const Json* el = project.element(id);
  if (!el) refuse("No element with id \"" + std::string(id) + "\". Use list_elements or find to get ids.");
  return *el;
}

const Json* catalogueEntry(const Project& project, std::string_view collection, std::string_view id) {
  return findById(project, collection, id);
}

void requireLayer(const Project& project, std::string_view layer) {
  if (!catalogueEntry(project, "layers", layer))
    refuse("No layer \"" + std::string(layer) + "\". Layers: " + idList(project, "layers") + ".");
}

void requireMaterial(const Project& project, std::string_view material) {
  if (!catalogueEntry(project, "materials", material))
    refuse("No material \"" + std::string(material) + "\". Use list_library kind \"materials\".");
}

const Json& requireBuildUp(const Project& project, std::string_view buildUp, std::string_view use) {
  const Json* b = catalogueEntry(project, "buildUps", buildUp);
  if (!b)
    refuse("No build-up \"" + std::string(buildUp) + "\". " + capitalised(use) +
           " build-ups: " + idList(project, "buildUps", use) + ".");
  // A build-up that exists but serves another use gets its own message, naming both uses.
  const std::string actual = textField(*b, "use");
  if (actual != use)
    refuse("Build-up " + std::string(buildUp) + " is a " + actual + " build-up, not a " + std::string(use) +
           " build-up.");
  return *b;
}

}  // namespace harv
