#pragma once
// The drawing primitive: one mark of a view in model millimetres (x east, y north), tagged
// with a layer, a pen and, where it draws one, an element. Every output (canvas, sheets,
// PDF, DXF, SVG, the AI pictures) is written from lists of these.
//
// Sizes that must look the same on paper (text heights, dash lengths) are in paper mm; the
// scale denominator S turns them into model mm.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

enum class PrimType { Line, Poly, Circle, Arc, Text, Image };
enum class TextAnchor { Start, Middle, End };
enum class TextBaseline { Bottom, Middle, Top };

using Ring = std::vector<Point>;

// An insulation band inside a poly: the wave runs along the centre line a→b and is as wide
// as the band is thick (model mm). Record form {a: {x, y}, b: {x, y}, thickness}.
struct InsulationBand {
  Point a;
  Point b;
  double thickness = 0;
};

// The fill of a poly. Record form {fill, pen, bg, insulation}.
struct PolyFill {
  std::string fill;               // fill id (an entry of the project's `fills`)
  std::optional<int> pen;         // pen of the hatch lines
  std::optional<std::string> bg;  // background colour; none = the fill's own background
  std::vector<InsulationBand> insulation;
};

// Label group for the decluttering: {g, tier, at, zone, drop, dir}. `zone` and `dir` are kept
// as given; the label placement reads them.
struct LabelGroup {
  std::string g;
  int tier = 0;
  std::optional<Point> at;
  bool drop = false;
  JsonPtr zone;
  JsonPtr dir;
};

// One record for every type; each type reads only its own fields (see the record form in
// toJson). Text sizes and dash lengths are paper mm, everything else model mm.
struct Primitive {
  PrimType t = PrimType::Line;
  std::string layer;
  std::optional<int> pen;    // a poly without pen has no outline; images have none
  std::string el;            // element drawn, empty for none
  std::vector<double> dash;  // paper mm, empty = solid

  // line
  std::vector<Point> pts;
  bool closed = false;
  // poly
  std::vector<Ring> rings;  // even-odd: inner rings are holes
  std::optional<PolyFill> fill;
  // circle, arc
  Point c;
  double r = 0;
  std::string fillColor;  // circle; empty = unfilled
  double a0 = 0;          // arc, radians, counter-clockwise from a0 to a1
  double a1 = 0;
  // text, image
  Point at;  // text insertion point; image lower-left corner
  std::string text;
  double size = 2.5;  // paper mm
  TextAnchor anchor = TextAnchor::Start;
  TextBaseline baseline = TextBaseline::Bottom;
  double rot = 0;  // degrees counter-clockwise
  bool bold = false;
  bool mono = false;
  bool bg = false;  // white box behind
  double w = 0;     // image
  double h = 0;
  std::string src;  // image, data URL

  std::optional<LabelGroup> lbl;
  std::string lod;     // text: "name" or "detail"
  std::string lodBox;  // poly: "full" or "compact"
  std::string role;    // e.g. "opening-size"

  static Primitive line(std::string layer, int pen, std::vector<Point> pts, bool closed = false);
  static Primitive poly(std::string layer, std::optional<int> pen, std::vector<Ring> rings,
                        std::optional<PolyFill> fill = std::nullopt);
  static Primitive circle(std::string layer, int pen, Point c, double r,
                          std::string fillColor = {});
  static Primitive arc(std::string layer, int pen, Point c, double r, double a0, double a1);
  static Primitive label(std::string layer, int pen, Point at, std::string text, double size,
                         TextAnchor anchor = TextAnchor::Start);
  static Primitive image(std::string layer, Point at, double w, double h, std::string src);
};

// Options given to the plan generators and the features' plan hooks.
struct PlanOptions {
  double S = 100;  // scale denominator
  bool colour = true;
  bool permit = false;
  bool kitchenAnno = false;
  std::string openingTags = "normal";  // "normal" or "compact"
  // "full", "core" or "outline"; empty: "outline" coarser than 1:100, else "full".
  std::string wallDetail = "";
  bool sheet = false;        // drawn for a layout sheet (working-only marks are left out)
  bool declutter = true;     // labels moved apart so they do not overlap
  bool beams = true;         // beams drawn with their labels
  bool columnCross = true;   // columns drawn with their two diagonals
};

// A model-mm extent.
struct Extent {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  friend bool operator==(const Extent&, const Extent&) = default;
};

// A view: its primitives in drawing order, their extent and the view's name.
struct ViewResult {
  std::vector<Primitive> prims;
  Extent bbox{0, 0, 1000, 1000};
  std::string title;
};

// The extent of all primitive points: circles and arcs by their bounding square, images by
// their corners, texts by their insertion point. None for an empty list.
std::optional<Extent> primitivesExtent(const std::vector<Primitive>& prims);
// A view of these primitives with their extent (0–1,000 both ways when empty).
ViewResult makeView(std::vector<Primitive> prims, std::string title);

// The counter-clockwise sweep of an arc from a0 to a1 in radians, in [0, 2π]; a difference of
// a full turn or more is a full circle (2π).
double arcSweep(double a0, double a1);

// ---- record form (what tools return) ----
std::string_view typeName(PrimType t);
Json toJson(const Primitive& p);
// Throws std::invalid_argument for a record that is not a primitive (unknown `t`, fields of
// the wrong type).
Primitive primitiveFromJson(const Json& record);
Json toJson(const ViewResult& v);
ViewResult viewFromJson(const Json& record);

// Calls the member of `v` named after the primitive's type: line, poly, circle, arc, text or
// image (each taking the primitive), so every writer handles every type the same way.
template <class Visitor>
void visitPrimitive(const Primitive& p, Visitor& v) {
  switch (p.t) {
    case PrimType::Line:
      v.line(p);
      break;
    case PrimType::Poly:
      v.poly(p);
      break;
    case PrimType::Circle:
      v.circle(p);
      break;
    case PrimType::Arc:
      v.arc(p);
      break;
    case PrimType::Text:
      v.text(p);
      break;
    case PrimType::Image:
      v.image(p);
      break;
  }
}

}  // namespace harv
