#pragma once
// Columns and beams in the plan. A column is a white square w × d turned by its angle in pen
// column, with two thin diagonals unless the options leave them out. A beam (unless the options
// hide beams) draws both its sides dashed in pen beam and, at mid-span beside it, its size and
// the level it is set by: "B 120×300  TOB +2,800" ("BOB …" for a beam set by its bottom),
// in Japanese drawings "梁 120×300 天端 FL+2,800" / "下端 …". The beam label may be dropped by
// the decluttering when it does not fit.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// The kinds drawn here.
inline const std::vector<std::string> kFrameKinds{"column", "beam"};

// The gap between a beam's side and its label, and the label's size (paper mm); the label's
// decluttering tier.
inline constexpr double kBeamLabelGap = 0.8;
inline constexpr double kBeamLabelSize = 1.8;
inline constexpr int kBeamLabelTier = 3;

// A beam's plan size when it lacks one (the sizes of a new beam element).
inline constexpr double kDefaultBeamWidth = 120;
inline constexpr double kDefaultBeamHeight = 240;

// A text running along direction `u`, turned to read from the bottom or the right, centred
// on the point `gap` model mm from `at` on the side its letters stand on.
Primitive textAlong(const std::string& layer, int penNo, Point at, Point u, double gap, std::string text,
                    double size);

// The primitives of one column on `layer`, tagged with its id: the white square, then (with
// `cross`) its two diagonals. Nothing without `at` or a size.
std::vector<Primitive> columnPrimitives(const Json& column, const std::string& layer, bool cross);

// The label of a beam: its section and the level of its top (or, with `ref` "bottom", of its
// bottom, `top` − `h`) from the storey's FL. `ja`: Japanese drawing labels.
std::string beamLabel(const Json& beam, bool ja);

// The primitives of one beam on `layer`, tagged with its id: its two sides, then the label.
// Nothing when its ends are missing or coincide.
std::vector<Primitive> beamPrimitives(const Json& beam, const std::string& layer, bool ja, double S);

// The plan hook of the kinds "column" and "beam": the columns, then the beams (unless
// `options.beams` is false).
void drawFramePlan(const Project& project, std::string_view story, const ElementList& own,
                   const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
