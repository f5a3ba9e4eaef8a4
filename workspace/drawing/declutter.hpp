#pragma once
// Label decluttering of plan views. Primitives sharing a label group (`lbl.g`) move, shrink
// and turn together so that labels do not overlap one another, wall outlines or the lines
// of other elements. Groups are placed in tier order (rooms 0, grid bubbles and dimension
// texts 1, opening tags 2, beam labels and loose texts 3), in drawing order within a tier.
// Texts without a group, and texts on fixed layers, are obstacles that never move.
#include <array>
#include <vector>

#include "workspace/drawing/primitive.hpp"

namespace harv {

// The corners of the box a text covers, in model mm, counter-clockwise from the lower left
// of its reading direction: width from the layout estimate (labelTextWidth) × S, height
// size × S, placed by its anchor and baseline and turned by `rot` about its insertion point.
using LabelQuad = std::array<Point, 4>;
LabelQuad textQuad(const Primitive& text, double S);

// Whether two rectangles (given as quads) overlap by more than `tolerance` mm; rectangles
// that only touch do not.
bool quadsOverlap(const LabelQuad& a, const LabelQuad& b, double tolerance = 1e-6);
// Whether segment ab passes through the rectangle by more than `tolerance` mm.
bool segmentCrossesQuad(Point a, Point b, const LabelQuad& q, double tolerance = 1e-6);

// The smallest text size (paper mm) a label may shrink to: 1.4, or 1.8 in permit drawings.
double minLabelSize(const PlanOptions& options);

// The primitives with their label groups placed clear of each other: a group that overlaps
// placed labels, wall outlines or other elements' lines moves to the first free candidate
// near its place (rooms: the room-label offsets, staying inside `lbl.zone`), else shrinks
// towards the minimum size, else turns by 90°; a group marked `drop` is left out when
// nothing fits, any other stays where it was. A group moved far from its anchor gets a
// thin leader back to it. Order of the primitives is kept.
std::vector<Primitive> declutterLabels(std::vector<Primitive> prims, const PlanOptions& options);

}  // namespace harv
