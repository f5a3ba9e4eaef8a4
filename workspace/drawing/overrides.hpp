#pragma once
// Graphic overrides of a layer combination, applied when its drawings go to sheets and PDF:
// `overrides` [{match, pen, fill, else}] and `greyOthers` {color, fill, hatch}.
//
//   match  {kinds, layers, structural, tag}: every given condition must hold. A primitive's
//          `role` counts as its kind, else the kind of its element. `kinds`, `layers` and
//          `tag` take one text or a list.
//   pen    a pen number of the view's pen set, a colour text, or {color, weight}.
//   fill   a background colour text, or {pen (as above) or color: the hatch colour, bg}.
//   else   "grey": what matches no override is drawn grey.
#include <map>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

// The grey style of what matches nothing.
inline constexpr const char* kGreyColor = "#B8B8B8";
inline constexpr const char* kGreyBackground = "#FFFFFF";
inline constexpr const char* kGreyHatch = "#DADADA";

// Kinds of the timber frame (the `structural` condition).
bool isStructuralKind(std::string_view kind);

struct OverrideResult {
  std::vector<Primitive> prims;
  // The pens the restyled primitives use: new numbers from 900 upward, one per colour and
  // weight. Add them to the view's pen table (PenTable::add).
  std::map<int, PenStyle> pens;
};

// The primitives restyled by the combination's overrides. The first matching override wins;
// an override with neither pen nor fill leaves its matches as they are. `pens` resolves the
// primitives' own weights; `project` gives the kinds of their elements.
OverrideResult applyOverrides(const std::vector<Primitive>& prims, const Json& combo,
                              const PenTable& pens, const Project& project);

}  // namespace harv
