#pragma once
// Patches: the recorded form of a change to a Project. An undo step keeps the forward
// patches (old → new) and the inverse patches (new → old); the tool interface exchanges
// them with the open window.
//
// A path runs from the Project root: a top-level key, or "elements" and an element id,
// then keys of records and positions of lists. Patches are fine-grained: a change of one
// field of one element is one "replace" at that field, an item inserted into a list is one
// "add" at its position.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// A key of a record or a position in a list.
using PathItem = std::variant<std::string, std::size_t>;
using Path = std::vector<PathItem>;

enum class PatchOp { Add, Replace, Remove };

struct Patch {
  PatchOp op = PatchOp::Replace;
  Path path;
  JsonPtr value;  // null for "remove"; shared with the Project value it came from
  // Where an added element or top-level key goes in the Project's order; set on the inverse
  // of a removal so that undo puts it back at its place. Absent: at the end.
  std::optional<std::uint64_t> position;
};
using Patches = std::vector<Patch>;

// Forward and inverse patches of one change.
struct PatchPair {
  Patches forward;
  Patches inverse;
};

// "add", "replace", "remove".
std::string_view opName(PatchOp op);
// The path as a JSON pointer: "/elements/w1/a/x" ("~" and "/" in keys escaped as ~0, ~1).
std::string pointerOf(const Path& path);
// Reads a JSON pointer; every item is a key (a digit key addresses a list position when the
// patch is applied to a list).
Path parsePointer(std::string_view pointer);

// {"op", "path" (list of keys and positions), "value"} for the tool interface.
Json patchToJson(const Patch& patch);
// Accepts "path" as a list or as a JSON pointer text. Throws std::invalid_argument.
Patch patchFromJson(const Json& record);

// True when the patch changes structure: its last path item is a list position or "length",
// its op is "remove", or its value is a record or list. Changes of plain values of existing
// fields do not reshape.
bool reshapes(const Patch& patch);

// Appends the fine-grained patches that turn `before` into `after` (both at `at`), and their
// inverses in the order that undoes them (to be applied after reversing the list: see
// `Draft::patches`). Records keep their key order exactly: when a fine-grained change
// would not restore it, the whole record is replaced.
void diffJson(const Json& before, const Json& after, Path& at, Patches& forward,
              Patches& inverseReversed);

// The Project with the patches applied in order. Patches on one element or top-level value
// are applied to one copy of it; everything untouched keeps its identity. Throws
// std::invalid_argument naming the path when a patch does not fit.
Project applyPatches(const Project& project, const Patches& patches);

// The element ids and the top-level keys (other than "elements") that patches touch.
struct PatchRoots {
  std::vector<std::string> elements;
  std::vector<std::string> keys;
};
PatchRoots patchRoots(const Patches& patches);

}  // namespace harv
