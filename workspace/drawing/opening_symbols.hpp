#pragma once
// Doors and windows in the plan: the gap each one cuts in its wall, its jambs, the symbol of
// its style (sashes, leaves and swings, sliding panes, 襖 and 障子, fixed lights, shutters,
// plain openings) and its tag (mark, product, size, sill), drawn in a frame local to the
// opening: u along the wall from the opening's centre, v across it, positive to the left of
// the wall's direction (the outside).
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/openings.hpp"

namespace harv {

// The local frame of an opening: lo and hi are the v of the wall's inner and outer faces.
struct OpeningFrame {
  Point origin;  // on the wall's reference line at the opening's centre
  Point d{1, 0};
  Point n{0, 1};
  double lo = -60;
  double hi = 60;

  double c() const { return (lo + hi) / 2; }
  double thickness() const { return hi - lo; }
  Point at(double u, double v) const { return origin + d * u + n * v; }
  // The frame of an opening whose centre lies `t` mm from the wall's start.
  static OpeningFrame of(const WallGeometry& wall, double t);
};

// A piece of the opening's width: a fixed light or an operable part from u0 to u1
// (u0 < u1); `hingeLeft` puts the part's hinge end at u0, else at u1.
struct OpeningPart {
  double u0 = 0;
  double u1 = 0;
  bool fixed = false;
  bool hingeLeft = true;
  double length() const { return u1 - u0; }
};
// The fixed and operable parts over the hole (from its lower u), in order along the wall.
std::vector<OpeningPart> openingParts(const Opening& opening, Span hole);

// How one opening is drawn.
struct OpeningDrawOptions {
  double S = 100;
  bool permit = false;
  bool compact = false;  // openingTags "compact"
  bool sizes = true;     // door sizes on the wall
  bool ja = false;       // Japanese drawing texts
  bool dashed = false;   // a stacked opening that does not cut the wall
  int stackPlace = 0;    // places away from the stack's primary: the tag moves out 6 mm each
  int stackSide = 0;     // +1 above the primary, −1 below, 0 the primary itself
  std::vector<std::string> productLines;  // the window tag's product lines
};

// Every primitive of one opening (symbol, then tag), each on the opening's layer with `el`
// the opening's id. `element` is the opening's record (leaf, tategu, casing, shape, …).
std::vector<Primitive> openingPrimitives(const Opening& opening, const Json& element,
                                         const OpeningFrame& frame,
                                         const OpeningDrawOptions& options);

// The product lines of a window tag: a catalogue product with a short series gives
// "<maker> <series>" and "<type abbreviation or code> <size code>"; otherwise the product
// code, after the maker unless it is a permit product or a permit-list code (T, TF, T/F, CF, F
// or C and five digits). None without a product.
std::vector<std::string> openingProductLines(const Project& project, const Json& element);
// "<w>×<h>", a trapezoid "<w>×<hL>/<hR>", a triangle "<w>×<h>△", an arch "<w>×<h>⌒".
std::string openingSizeText(const Opening& opening, const Json& element);

// The rectangles the openings that cut the plan take out of a wall: over each one's hole
// along the wall, across the wall's thickness plus 5 mm on either side.
std::vector<Polygon> planOpeningCuts(const std::vector<Opening>& openings, const WallGeometry& wall);

// An opening of a wall of another storey that reaches into this one: its outline across the
// wall dashed [2, 1] with one diagonal, and "<mark> 上階開口" (the wall's storey is above) or
// "<mark> 下階開口" outside the wall, with " (opening from above)" / " (opening from below)"
// after it unless `ja`.
std::vector<Primitive> otherStoreyOpeningPrimitives(const Opening& opening, const Json& element,
                                                  const OpeningFrame& frame, double S, bool above,
                                                  bool ja);

// The plan hook of doors and windows: every opening of `own` with its stack in its wall.
void drawOpeningsPlan(const Project& project, std::string_view story, const ElementList& own,
                      const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
