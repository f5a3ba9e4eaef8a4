#pragma once
// Finish overrides (仕上げ変更) of walls: another finish on the outside (side "out") or the
// room side ("in") of a wall without a new build-up, over the whole face, a stretch
// `from`…`to` mm along it from `a`, or a zone `corner` {end "a"|"b", len} at one end; optionally
// between heights `z0`…`z1` above FL and `t` mm thick. Kept in the wall's `finishOverrides`.
//
// Operations work on a Draft (one undo step for the caller) and throw std::invalid_argument
// with the user's message when they refuse; nothing has changed then. They take values that
// are already checked one by one (numbers in mm, a known material); the rules between the
// fields are theirs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"

namespace harv {

// The override `id` of a wall element; nullptr when it has none.
const Json* finishOverrideOf(const Json& wall, std::string_view id);

// Adds an override with a new id ("fo…") to the wall: `fields` (side, material, from, to,
// corner, z0, z1, t; a null leaves a field out) over the side the wall's layer gives ("out"
// on the exterior wall layer, else "in"). Returns the new entry.
Json addFinishOverride(Draft& draft, std::string_view wallId, const Json& fields,
                       const NewId& newId);
// Sets the given fields of the wall's override `id` (a null removes the field). Returns the
// entry.
Json changeFinishOverride(Draft& draft, std::string_view wallId, std::string_view id,
                          const Json& fields);
// Removes the override (the wall's list goes with its last entry).
void removeFinishOverride(Draft& draft, std::string_view wallId, std::string_view id);

// Stone corners: a finish zone at both wall ends of every convex outside corner of the
// exterior walls of a story (two exterior walls meeting end to end, each running away from
// the other's outside face).
struct StoneCorners {
  int corners = 0;  // convex outside corners found
  int added = 0;    // corner zones added
  int kept = 0;     // wall ends that already had an outside corner zone
  std::vector<std::string> walls;  // the walls that got a zone, in the order they got it
};
// Each zone is `len` long (at most the wall), of `material`, up to `z1` when given.
StoneCorners addStoneCorners(Draft& draft, std::string_view story, double len,
                             const std::string& material, std::optional<double> z1,
                             const NewId& newId);

}  // namespace harv
