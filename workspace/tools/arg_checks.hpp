#pragma once
// The checks every tool makes of its arguments, with the texts the caller sees. Each throws
// ToolRefusal with the message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// Largest magnitude of a length in mm.
inline constexpr double kMaxLength = 10'000'000;

// A finite number of at most 10,000,000 in magnitude and within the bounds given:
// "<name> must be a number (mm).", "<name> = <value> is too big. Values are in mm.",
// "<name> must be ≥ <min> (got <value>).", "<name> must be ≤ <max> (got <value>)."
double checkLength(std::string_view name, const Json& value, std::optional<double> min = {},
                   std::optional<double> max = {});
// {x, y}, checked field by field as "<name>.x" and "<name>.y".
Point checkPoint(std::string_view name, const Json& value);
// At least 3 points and 10,000 mm² of area.
std::vector<Point> checkPolygon(std::string_view name, const Json& value);

// `id "name", …` of every story.
std::string storyList(const Project& project);
// The id of a story given by id or (case-insensitive) name: "No story "<s>". Stories: …".
std::string resolveStory(const Project& project, std::string_view story);
// As resolveStory; a missing story answers "Give a story (one of: …)."
std::string requireStory(const Project& project, const Json& story);
// "No element with id "<id>". Use list_elements or find to get ids."
const Json& requireElement(const Project& project, std::string_view id);
// "No layer "<l>". Layers: …."
void requireLayer(const Project& project, std::string_view layer);
// "No material "<m>". Use list_library kind "materials"."
void requireMaterial(const Project& project, std::string_view material);
// "No build-up "<b>". <use> build-ups: …." / "Build-up <b> is a <use> build-up, not a <use> build-up."
const Json& requireBuildUp(const Project& project, std::string_view buildUp, std::string_view use);

// An entry of a project catalogue ("layers", "materials", "buildUps", …) by id.
const Json* catalogueEntry(const Project& project, std::string_view collection, std::string_view id);

}  // namespace harv
