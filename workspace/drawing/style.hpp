#pragma once
// What a writer needs besides the primitives: the scale, the pens, the fills, whether
// colours are drawn and which layers are shown.
#include <optional>
#include <string>
#include <string_view>

#include "workspace/doc/project.hpp"
#include "workspace/drawing/fills.hpp"
#include "workspace/drawing/layers.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

struct DrawingStyle {
  double scale = 100;  // S, the scale denominator
  PenTable pens;
  FillTable fills;
  // Colour drawings paint the background colours that polys carry (`fill.bg`); black-and-white
  // pen sets draw without them.
  bool colour = true;
  // Layers drawn; none = every layer.
  std::optional<LayerSet> visible;
};

// The style of a project's view: the pen set `penSetId` (falling back to "ps-colour"), the
// project's fills, colour unless the set draws without colour, the layers of the combination
// `comboId` (or the layers marked visible), and the scale given (the project's `scale` when 0).
DrawingStyle drawingStyle(const Project& project, std::string_view penSetId = "ps-colour",
                          std::string_view comboId = {}, double scale = 0);

// Whether a writer draws the primitive: its layer is shown and it is not a frame marked
// "compact".
bool isDrawn(const Primitive& p, const DrawingStyle& style);

// The language drawings label in: the project's `labelLang` ("EN", "JA" or "EN+JA"), "EN"
// when it has none.
std::string labelLanguage(const Project& project);

}  // namespace harv
