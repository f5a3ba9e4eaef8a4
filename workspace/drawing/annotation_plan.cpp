/*
 * Turns annotation elements into plan primitives: texts, level marks, dimensions, labels, revision
 * clouds, section and elevation markers, and plain drafting shapes. drawAnnotationsPlan picks the
 * draw function by kind, and the marks go through a Sink that stamps the element's id on them.
 * Dimensions first move their stored points onto the walls, openings or axes they refer to, then
 * project them on one line and draw a chain. Lengths in paper mm are multiplied by S to reach plan
 * units, while text sizes are handed over in paper mm. An element without the points it needs
 * draws nothing.
 */
#include "workspace/drawing/annotation_plan.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/level_text.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/text_width.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

// ---- reading fields ----

std::optional<Point> pointAt(const Json& el, const char* key) {
  auto it = el.find(key);
  return it == el.end() ? std::nullopt : readPoint(*it);
}

std::vector<Point> pointsAt(const Json& el, const char* key) { return pointList(el.value(key, Json())); }

// Accepts what the validator's Pen class accepts, a whole number from 0 to 255, and otherwise
// takes the fallback. The test is needed here too, because annotation kinds have their fields
// checked in Strict mode only.
int penField(const Json& el, const char* key, int fallback) {
  auto it = el.find(key);
  if (it == el.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return v >= 0 && v <= 255 && v == std::floor(v) ? static_cast<int>(v) : fallback;
}

// Gives at least one entry: an empty text is one empty line, and a trailing newline adds an empty
// last line. A carriage return before the newline is dropped, so "a\r\nb" becomes "a" and "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) return lines;
    from = nl + 1;
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which the bytes of non-ASCII
  // text can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only "JA" itself counts. With "EN+JA" the annotations stay in English.
bool japanese(const Project& project) { return project.get("labelLang") == "JA"; }

// ---- marks shared by the kinds ----

Point direction(double degrees) { return {std::cos(degrees * kDegree), std::sin(degrees * kDegree)}; }

// The key depends on the element alone, so the lines of one text or label fall into the same
// group. Tier 3 sets them apart from dimension figures, which use tier 1.
LabelGroup loose(const std::string& id, Point at) {
  LabelGroup g;
  g.g = "annot:" + id;
  g.tier = 3;
  g.at = at;
  return g;
}

Primitive solidPoly(const std::string& layer, int penNo, Ring ring) {
  return Primitive::poly(layer, penNo, {std::move(ring)},
                         PolyFill{kSolidFill, std::nullopt, std::string(kSolidColour), {}});
}

// A filled arrow head with its tip at `tip`, pointing along `dir`.
Primitive arrowHead(const std::string& layer, int penNo, Point tip, Point dir, double length,
                    double width) {
  // Only the direction of dir counts, not its length. With the tip at (0, 0), dir (1, 0), length 3
  // and width 2, the back corners are (-3, 1) and (-3, -1).
  const Point u = unit(dir), n = leftPerpendicular(u);
  const Point back = tip - u * length;
  return solidPoly(layer, penNo, {tip, back + n * (width / 2), back - n * (width / 2)});
}

Primitive text(const std::string& layer, int penNo, Point at, std::string s, double size,
               TextAnchor anchor, TextBaseline baseline = TextBaseline::Bottom) {
  Primitive p = Primitive::label(layer, penNo, at, std::move(s), size, anchor);
  p.baseline = baseline;
  return p;
}

// Used when a text is turned by 180° to stay readable. Swapping start and end keeps it on the same
// side of its point; a centred text needs no change.
TextAnchor flippedAnchor(TextAnchor a) {
  if (a == TextAnchor::Start) return TextAnchor::End;
  if (a == TextAnchor::End) return TextAnchor::Start;
  return a;
}

// A missing or unknown anchor counts as "start".
TextAnchor anchorField(const Json& el) {
  const std::string a = textField(el, "anchor");
  if (a == "middle") return TextAnchor::Middle;
  if (a == "end") return TextAnchor::End;
  return TextAnchor::Start;
}

// Everything drawn for one element goes through here, so each mark names its element.
struct Sink {
  std::vector<Primitive>& out;
  std::string id;
  void add(Primitive p) {
    p.el = id;
    out.push_back(std::move(p));
  }
};

// ---- the kinds ----

void drawText(const Json& el, double S, Sink& sink) {
  const auto at = pointAt(el, "at");
  if (!at) return;
  const std::string layer = layerOf(el, "l-anno");
  // A size that is missing, zero or negative becomes 2.5, so a text cannot vanish through its
  // size.
  const double size = numberField(el, "size", 2.5) > 0 ? numberField(el, "size", 2.5) : 2.5;
  const ReadableAngle angle = readableAngle(numberField(el, "angle", 0));
  const TextAnchor anchor = angle.flipped ? flippedAnchor(anchorField(el)) : anchorField(el);
  // Lines run down the text's own page: each the pitch further along its downward normal.
  const Point down = -leftPerpendicular(direction(angle.degrees));
  // One group at the text's own point, shared by all its lines, so that they belong together as a
  // block.
  const LabelGroup group = loose(sink.id, *at);
  const std::vector<std::string> lines = splitLines(textField(el, "text"));
  // At angle 0 the downward normal is (0, -1) and the lines go down the page; at 90° it is (1, 0)
  // and they go to the right, as on a turned sheet.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Primitive p = text(layer, penField(el, "pen", pen::annot), *at + down * (i * kTextPitch * size * S),
                       lines[i], size, anchor);
    p.rot = angle.degrees;
    p.bold = flagField(el, "bold");
    p.lbl = group;
    sink.add(std::move(p));
  }
}

void drawLevelMark(const Project& project, const Json& el, double S, Sink& sink) {
  const auto at = pointAt(el, "at");
  if (!at) return;
  const std::string layer = layerOf(el, "l-anno");
  // An equilateral triangle of height h has the side 2h / √3, so half of it is h / √3. It stands
  // on its tip, which marks the point.
  const double h = kLevelTriangle * S, half = h / std::sqrt(3.0);
  const Point top = *at + Point{0, h};
  sink.add(solidPoly(layer, pen::annot, {*at, top + Point{half, 0}, top - Point{half, 0}}));
  const auto [main, second] = levelMarkTexts(project, el);
  // The measured widths are in paper mm, hence the factor S. The wider of the two texts sets the
  // length of the line between them.
  const double width = std::max(labelTextWidth(main, kLevelMainSize), labelTextWidth(second, kLevelSecondSize)) * S;
  const Point textAt = top + Point{half + 0.5 * S, 0};
  // Runs from the left corner of the triangle along its top edge to half a paper mm past the wider
  // text.
  sink.add(Primitive::line(layer, pen::annot, {top - Point{half, 0}, textAt + Point{width + 0.5 * S, 0}}));
  const LabelGroup group = loose(sink.id, textAt);
  Primitive upper = text(layer, pen::annot, textAt + Point{0, 0.4 * S}, main, kLevelMainSize, TextAnchor::Start);
  upper.bold = true;
  upper.lbl = group;
  sink.add(std::move(upper));
  // Hangs from the line by its top edge, mirroring the upper text that stands on it, with the same
  // gap of 0.4 paper mm.
  Primitive lower = text(layer, pen::annot, textAt - Point{0, 0.4 * S}, second, kLevelSecondSize,
                         TextAnchor::Start, TextBaseline::Top);
  lower.lbl = group;
  sink.add(std::move(lower));
}

void drawDimension(const Project& project, const Json& el, double S, Sink& sink) {
  const std::vector<Point> pts = dimensionPoints(project, el);
  // No line comes back when fewer than two points are usable or when they give no direction, and
  // then the dimension is not drawn.
  if (const auto line = dimensionLine(el, pts))
    drawDimensionChain(pts, line->first, line->second, S, layerOf(el, "l-dims"), sink.id, "dim:" + sink.id,
                       sink.out);
}

// The first point is the tip that carries the head, and the last is where the text starts. A
// single point has no leader and no head, just the text on its shelf.
void drawLabel(const Project& project, const Json& el, double S, Sink& sink) {
  const std::vector<Point> pts = pointsAt(el, "pts");
  if (pts.empty()) return;
  const std::string layer = layerOf(el, "l-anno");
  const int penNo = penField(el, "pen", pen::normal);
  const double size = numberField(el, "size", 2.5) > 0 ? numberField(el, "size", 2.5) : 2.5;
  if (pts.size() >= 2) {
    Primitive leader = Primitive::line(layer, penNo, pts);
    leader.dash = lineTypeDash(textField(el, "lineType"));
    sink.add(std::move(leader));
    // An absent head means an arrow. With "none" neither branch below applies.
    const std::string head = textField(el, "head").empty() ? "arrow" : textField(el, "head");
    if (head == "arrow")
      sink.add(arrowHead(layer, penNo, pts[0], pts[0] - pts[1], kLeaderArrowLength * S, kLeaderArrowWidth * S));
    else if (head == "dot")
      sink.add(Primitive::circle(layer, penNo, pts[0], kLeaderDot * S, kSolidColour));
  }
  // The text goes to the side the last leader segment points to (right for a lone point).
  const Point end = pts.back();
  // Compares x only, so a last segment that runs straight up or down puts the text on the right.
  const double side = pts.size() >= 2 && pts.back().x < pts[pts.size() - 2].x ? -1 : 1;
  const std::vector<std::string> lines = splitLines(labelText(project, el));
  double width = 0;
  for (const std::string& l : lines) width = std::max(width, leaderTextWidth(l, size) * S);
  const Point textAt = end + Point{side * kLeaderTextGap * S, 0};
  // The shelf covers the gap, the widest line and one more gap, and goes left when side is -1.
  sink.add(Primitive::line(layer, penNo, {end, textAt + Point{side * (width + kLeaderTextGap * S), 0}}));
  const LabelGroup group = loose(sink.id, textAt);
  const double pitch = kTextPitch * size * S;
  // With three lines the rises are 0.3 S plus two, one and no pitches, so the first line is at the
  // top and the text reads downwards.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Bottom-aligned: the last line sits on the shelf.
    const double rise = 0.3 * S + static_cast<double>(lines.size() - 1 - i) * pitch;
    Primitive p = text(layer, penNo, textAt + Point{0, rise}, lines[i], size,
                       side > 0 ? TextAnchor::Start : TextAnchor::End);
    p.lbl = group;
    sink.add(std::move(p));
  }
}

void drawRevisionCloud(const Json& el, double S, Sink& sink) {
  std::vector<Point> pts = pointsAt(el, "pts");
  if (pts.size() < 3) return;
  const std::string layer = layerOf(el, "l-rev");
  const int penNo = penField(el, "pen", pen::normal);
  // The wanted chord of one arc in paper mm, with 5 in place of a missing, zero or negative value.
  const double arc = numberField(el, "arc", 5) > 0 ? numberField(el, "arc", 5) : 5;
  // Outward is to the right of a counter-clockwise outline.
  const bool ccw = signedArea(pts) > 0;
  // The modulo joins the last point to the first, so the outline closes by itself.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    const double len = distance(a, b);
    // Two equal neighbouring points have no direction and would divide by zero below.
    if (len <= 0) continue;
    // Rounds to whole arcs so that they end exactly at the corners. An edge of 5200 with arc 5 at
    // S = 50 gives 5200 / 250 = 20.8, so 21 arcs with a chord of about 247.6. A very short edge
    // still gets one.
    const int pieces = std::max(1, static_cast<int>(std::lround(len / (arc * S))));
    const Point u = (b - a) / len, out = ccw ? -leftPerpendicular(u) : leftPerpendicular(u);
    const double chord = len / pieces, half = kCloudArcSweep / 2;
    // Follows from chord = 2 r sin(half), where half is half the sweep.
    const double r = chord / (2 * std::sin(half));
    const double mid = std::atan2(out.y, out.x);
    for (int k = 0; k < pieces; ++k) {
      // From the middle of the chord the centre moves inwards by r cos(half). The arc then starts
      // and ends on the edge, meets its neighbours there and bulges outwards.
      const Point centre = a + u * (chord * (k + 0.5)) - out * (r * std::cos(half));
      sink.add(Primitive::arc(layer, penNo, centre, r, mid - half, mid + half));
    }
  }
  if (const std::string tag = textField(el, "rev"); !tag.empty()) {
    // With h = 6 the corners lie 4 above and 2 below the centre and 3.46 to either side, which
    // puts the centroid, and so the tag text, on the first point.
    const double h = kCloudTagTriangle * S, side = 2 * h / std::sqrt(3.0);
    const Point c = pts[0];  // the triangle's centre
    sink.add(Primitive::line(
        layer, penNo, {c + Point{0, 2 * h / 3}, c + Point{side / 2, -h / 3}, c + Point{-side / 2, -h / 3}}, true));
    Primitive p = text(layer, penNo, c, tag, 2, TextAnchor::Middle, TextBaseline::Middle);
    p.bold = true;
    sink.add(std::move(p));
  }
}

// Each head points away from the line: its direction goes from the neighbouring point to the end
// point. An absent field draws no arrows.
void drawArrows(const Json& el, const std::vector<Point>& pts, const std::string& layer, int penNo, double S,
                Sink& sink) {
  const std::string arrows = textField(el, "arrows");
  if (pts.size() < 2) return;
  if (arrows == "start" || arrows == "both")
    sink.add(arrowHead(layer, penNo, pts[0], pts[0] - pts[1], kDraftArrowLength * S, kDraftArrowWidth * S));
  if (arrows == "end" || arrows == "both") {
    const std::size_t n = pts.size();
    sink.add(arrowHead(layer, penNo, pts[n - 1], pts[n - 1] - pts[n - 2], kDraftArrowLength * S,
                       kDraftArrowWidth * S));
  }
}

// Also receives kinds that drawAnnotationsPlan does not list. One that matches no branch here
// draws nothing.
void drawDrafting(const std::string& kind, const Json& el, double S, Sink& sink) {
  const std::string layer = layerOf(el, "l-draft");
  const int penNo = penField(el, "pen", pen::normal);
  const DashPattern& dash = lineTypeDash(textField(el, "lineType"));
  auto withDash = [&](Primitive p) {
    p.dash = dash;
    return p;
  };
  if (kind == "line2d") {
    const auto a = pointAt(el, "a"), b = pointAt(el, "b");
    if (!a || !b) return;
    sink.add(withDash(Primitive::line(layer, penNo, {*a, *b})));
    drawArrows(el, {*a, *b}, layer, penNo, S, sink);
  } else if (kind == "poly2d") {
    const std::vector<Point> pts = pointsAt(el, "pts");
    if (pts.size() < 2) return;
    // Only an open line gets arrows, and it takes no fill even if the element names one.
    if (!flagField(el, "closed")) {
      sink.add(withDash(Primitive::line(layer, penNo, pts)));
      drawArrows(el, pts, layer, penNo, S, sink);
      return;
    }
    std::optional<PolyFill> fill;
    if (const std::string f = textField(el, "fill"); !f.empty()) {
      fill = PolyFill{f, std::nullopt, std::nullopt, {}};
      // The fill has a pen of its own only when the key exists. An unusable value there falls back
      // to the pen of the outline.
      if (el.contains("fillPen")) fill->pen = penField(el, "fillPen", penNo);
      if (const std::string bg = textField(el, "fillBg"); !bg.empty()) fill->bg = bg;
    }
    // The outline is left out only when there is a fill and outline is explicitly false. Without a
    // fill it is drawn regardless, since nothing else would show the shape.
    const bool outline = !fill || !el.contains("outline") || !el["outline"].is_boolean() || el["outline"].get<bool>();
    sink.add(withDash(Primitive::poly(layer, outline ? std::optional<int>(penNo) : std::nullopt, {pts}, fill)));
  } else if (kind == "arc2d" || kind == "circle2d") {
    const auto c = pointAt(el, "c");
    const double r = numberField(el, "r", 0);
    // Written as !(r > 0) so that a NaN radius is refused as well.
    if (!c || !(r > 0)) return;
    if (kind == "circle2d")
      sink.add(withDash(Primitive::circle(layer, penNo, *c, r)));
    else
      sink.add(withDash(Primitive::arc(layer, penNo, *c, r, numberField(el, "a0", 0) * kDegree,
                                       numberField(el, "a1", 0) * kDegree)));
  }
}

// The name of a section as its bubbles show it: the part before "-" ("A" of "A-A").
std::string bubbleName(const std::string& name) { return name.substr(0, name.find('-')); }

void drawSection(const Json& el, double S, Sink& sink) {
  const auto a = pointAt(el, "a"), b = pointAt(el, "b");
  if (!a || !b || distance(*a, *b) <= 0) return;
  const std::string layer = layerOf(el, "l-anno");
  // The view goes to the left of a→b: with a = (0, 0) and b = (10, 0) it looks towards positive y.
  // Swapping a and b turns the section round.
  const Point u = unit(*b - *a), view = leftPerpendicular(u);
  Primitive cut = Primitive::line(layer, pen::annot, {*a, *b});
  cut.dash = dashes::sectionLine;
  sink.add(std::move(cut));
  const std::string name = bubbleName(textField(el, "name"));
  // Handles both ends with the same code by giving each the direction towards the other. The stub
  // goes inwards along the cut, the bubble lies outside the end, and both arrows share the view
  // direction.
  for (const auto& [end, inward] : {std::pair{*a, u}, std::pair{*b, -u}}) {
    sink.add(Primitive::line(layer, pen::wallOutline, {end, end + inward * (kMarkerStub * S)}));
    const Point centre = end - inward * (kSectionBubbleBeyond * S);
    sink.add(Primitive::circle(layer, pen::annot, centre, kMarkerBubble * S, "#FFFFFF"));
    Primitive p = text(layer, pen::annot, centre, name, kMarkerBubble, TextAnchor::Middle, TextBaseline::Middle);
    p.bold = true;
    sink.add(std::move(p));
    const Point tip = end + view * (kSectionArrow * S);
    sink.add(Primitive::line(layer, pen::annot, {end, tip}));
    sink.add(arrowHead(layer, pen::annot, tip, view, kLeaderArrowLength * S, kLeaderArrowWidth * S));
  }
}

// The compass letter of the facade an elevation looks at: the side its view comes from.
std::string facadeLetter(Point view) {
  // A view of (0, 1) looks north and so comes from the south, which gives "S". On an exact
  // diagonal the strict comparison below chooses N or S.
  const Point from = -view;
  if (std::abs(from.x) > std::abs(from.y)) return from.x > 0 ? "E" : "W";
  return from.y > 0 ? "N" : "S";
}

void drawElevation(const Project& project, const Json& el, double S, bool sheet, Sink& sink) {
  const auto a = pointAt(el, "a"), b = pointAt(el, "b");
  if (!a || !b || distance(*a, *b) <= 0) return;
  const std::string layer = layerOf(el, "l-anno");
  const Point u = unit(*b - *a), view = leftPerpendicular(u), mid = (*a + *b) / 2;
  // The reference line belongs to the working plan, not to sheets.
  if (!sheet) {
    Primitive ref = Primitive::line(layer, pen::annot, {*a, *b});
    ref.dash = dashes::elevationReference;
    ref.role = "elev-ref";
    sink.add(std::move(ref));
  }
  // The bubble sits on the middle of a–b, and the lengths of a and b matter only for the reference
  // line.
  const double r = kMarkerBubble * S;
  // The pointer: a solid triangle from the bubble's rim towards the facade.
  const double rim = 50 * kDegree;
  // The two base corners lie on the rim 50° to either side of the view, and the tip 1.6 paper mm
  // beyond it. Added before the white bubble so that, painted in list order, the bubble covers the
  // part of the triangle inside the rim.
  sink.add(solidPoly(layer, pen::annot,
                     {mid + view * (r + 1.6 * S), mid + view * (r * std::cos(rim)) + u * (r * std::sin(rim)),
                      mid + view * (r * std::cos(rim)) - u * (r * std::sin(rim))}));
  sink.add(Primitive::circle(layer, pen::annot, mid, r, "#FFFFFF"));
  Primitive letter = text(layer, pen::annot, mid, facadeLetter(view), 2.2, TextAnchor::Middle, TextBaseline::Middle);
  letter.bold = true;
  letter.role = "elev-letter";
  sink.add(std::move(letter));
  // The name beside the bubble on the side away from the facade, clear of the pointer and of
  // the reference line through the bubble.
  const Point away = -view;
  // Chooses the axis that dominates. With the view (0, 1) the name goes below the bubble, centred,
  // and hangs from its top edge; with (-1, 0) it goes to the right and starts there.
  const bool across = std::abs(away.x) >= std::abs(away.y);
  const Point nameAt = across ? mid + Point{away.x > 0 ? r + 0.8 * S : -(r + 0.8 * S), 0}
                              : mid + Point{0, away.y > 0 ? r + 0.6 * S : -(r + 0.6 * S)};
  const TextAnchor anchor = !across ? TextAnchor::Middle : away.x > 0 ? TextAnchor::Start : TextAnchor::End;
  const TextBaseline baseline = across ? TextBaseline::Middle : away.y > 0 ? TextBaseline::Bottom : TextBaseline::Top;
  Primitive name = text(layer, pen::annot, nameAt, elevationName(textField(el, "name"), japanese(project)),
                        kMarkerNameSize, anchor, baseline);
  name.lbl = loose(sink.id, nameAt);
  sink.add(std::move(name));
}

// ---- auto label texts ----

std::string materialName(const Project& project, const std::string& id, bool ja) {
  // An id without a material is shown as it stands, so the label still says what was meant. The
  // Japanese name is used when wanted and present, and also when there is no English one.
  const Json* m = findById(project, "materials", id);
  if (!m) return id;
  const std::string en = textField(*m, "name"), jp = textField(*m, "nameJa");
  return (ja && !jp.empty()) || en.empty() ? jp : en;
}

// One line per layer: material and thickness, then for a framed layer the frame's material with
// width@spacing in brackets. Entries that are not records are skipped, and no layers at all gives
// an empty result, which labelText replaces.
std::vector<std::string> buildUpLines(const Project& project, const Json& buildUp, bool ja) {
  std::vector<std::string> lines;
  const Json& layers = buildUp.value("layers", Json());
  if (!layers.is_array()) return lines;
  for (const Json& l : layers) {
    if (!l.is_object()) continue;
    const double t = numberField(l, "thickness", 0);
    // Thin sheets read as a gauge: "t0.4".
    std::string line = materialName(project, textField(l, "material"), ja) + " " + (t < 3 ? "t" : "") +
                       gridread::shortNumber(t, 1);
    if (const Json& frame = l.value("frame", Json()); frame.is_object() && !textField(frame, "material").empty())
      line += " (" + materialName(project, textField(frame, "material"), ja) + " " +
              gridread::shortNumber(numberField(frame, "width", 0), 1) + "@" +
              gridread::shortNumber(numberField(frame, "spacing", 0), 1) + ")";
    lines.push_back(std::move(line));
  }
  return lines;
}

// Zones list their finishes, columns and beams their material and cross-section, and other kinds
// the layers of their build-up. An empty result tells labelText to use its fallback.
std::vector<std::string> targetLines(const Project& project, const Json& target, bool ja) {
  const std::string kind = textField(target, "kind");
  if (kind == "zone") {
    std::vector<std::string> lines;
    const Json& finishes = target.value("finishes", Json());
    const std::pair<const char*, const char*> rows[] = {
        {"floor", ja ? "床" : "Floor"}, {"wall", ja ? "壁" : "Wall"}, {"ceiling", ja ? "天井" : "Ceiling"}};
    // Rows without a finish are left out, so a zone with no finishes gives no lines.
    for (const auto& [key, title] : rows)
      if (const std::string f = textField(finishes, key); !f.empty()) lines.push_back(std::string(title) + ": " + f);
    return lines;
  }
  if (kind == "column" || kind == "beam") {
    const double w = numberField(target, "w", 120);
    // A column without a depth is taken as square, since d falls back to the width just read.
    const double other = kind == "beam" ? numberField(target, "h", 240) : numberField(target, "d", w);
    return {materialName(project, textField(target, "material"), ja) + " " + gridread::shortNumber(w, 1) + "×" +
            gridread::shortNumber(other, 1)};
  }
  // Walls find their build-up through wallBuildUp; other kinds are looked up by their own buildUp
  // field.
  const Json* buildUp = kind == "wall" ? wallBuildUp(project, target)
                                       : findById(project, "buildUps", textField(target, "buildUp"));
  return buildUp ? buildUpLines(project, *buildUp, ja) : std::vector<std::string>{};
}

}  // namespace

std::string layerOf(const Json& el, const char* fallback) {
  const std::string layer = textField(el, "layer");
  return layer.empty() ? fallback : layer;
}

// Brings the angle into the range above -90 up to and including 90, and tells whether that took a
// half turn, so that callers can swap anchors. 135 becomes -45 and 270 becomes 90, both flipped,
// while 90 stays as it is.
ReadableAngle readableAngle(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  if (a > 90) return {a - 180, true};
  if (a <= -90) return {a + 180, true};
  return {a, false};
}

// The first text is the main one and carries the label. With the story at 600 and an offset of 100
// the level is 700 above ground: a Ground datum gives GL for 700 and FL for 100; otherwise, with
// the lowest floor at 600, it gives 100 and GL for 700. An unknown story counts as elevation 0.
std::pair<std::string, std::string> levelMarkTexts(const Project& project, const Json& mark) {
  const Json* story = findStory(project, textField(mark, "story"));
  const double offset = numberField(mark, "offset", 0);
  const double fromGl = (story ? storyElevation(*story) : 0) + offset;
  const std::string label = textField(mark, "label");
  const std::string prefix = label.empty() ? std::string() : label + " ";
  if (levelDatum(project) == LevelDatum::Ground)
    return {prefix + "GL " + formatSignedLevel(fromGl), "FL " + formatSignedLevel(offset)};
  return {prefix + formatSignedLevel(fromGl - lowestFloorLevel(project)), "GL " + formatSignedLevel(fromGl)};
}

// refs runs parallel to pts by index. The stored point is the starting value and stays in use when
// its reference is empty, unknown or does not fit the target, so a dimension outlives the deletion
// of what it measured.
std::vector<Point> dimensionPoints(const Project& project, const Json& dimension) {
  std::vector<Point> pts;
  const Json& list = dimension.value("pts", Json());
  const Json& refs = dimension.value("refs", Json());
  if (!list.is_array()) return pts;
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto stored = readPoint(list[i]);
    // Skips the point together with its reference. The index follows the stored list, so later
    // pairs stay matched.
    if (!stored) continue;
    Point p = *stored;
    const Json& ref = refs.is_array() && i < refs.size() ? refs[i] : Json();
    const std::string target = textField(ref, "el");
    if (target.empty()) {
      pts.push_back(p);
      continue;
    }
    const std::string end = textField(ref, "end");
    if (const Json* el = project.element(target)) {
      const std::string kind = textField(*el, "kind");
      if (kind == "wall" && (end == "a" || end == "b")) {
        if (auto q = pointAt(*el, end == "a" ? "a" : "b")) p = *q;
      } else if (isOpeningKind(kind) && (end == "start" || end == "end")) {
        const auto op = readOpening(*el);
        const Json* wall = op ? project.element(op->wall) : nullptr;
        const auto a = wall ? pointAt(*wall, "a") : std::nullopt, b = wall ? pointAt(*wall, "b") : std::nullopt;
        // start() and end() are distances along the wall from its point a, so the result lies on
        // the line a–b and follows the wall when it moves.
        if (a && b) p = *a + unit(*b - *a) * (end == "start" ? op->start() : op->end());
      }
    } else if (const Json* axis = findAxis(project, target)) {
      // Reached only when no element has this id, so an element takes precedence over an axis of
      // the same name.
      const std::string set = textField(*axis, "set"), dir = textField(*axis, "dir");
      const double pos = numberField(*axis, "pos", 0);
      // An axis that names a set which does not exist has no frame to measure in, and the stored
      // point is kept.
      if (set.empty() || findGridSet(project, set)) {
        const GridFrame frame = gridFrame(project, set);
        // Replaces just the coordinate across the axis in the set's own frame, so the point slides
        // onto the axis and keeps its place along it. For an x axis at 3640, (3600, 900) becomes
        // (3640, 900).
        Point q = frame.toSet(p);
        (dir == "x" ? q.x : q.y) = pos;
        p = frame.toPlan(q);
      }
    }
    pts.push_back(p);
  }
  return pts;
}

// Projects the points on the line and rounds to 0.1 before sorting, so that positions differing by
// float noise merge: 3640.04 and 3640.01 both become 3640. u must have unit length, or the results
// are not distances.
std::vector<double> chainPositions(const std::vector<Point>& pts, Point origin, Point u) {
  std::vector<double> positions;
  for (const Point& p : pts) positions.push_back(std::round(dot(p - origin, u) * 10) / 10);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

// Returns a start point and a unit direction, not two points. A missing or zero-length line is
// replaced by the one from the first to the last point, and if those coincide there is no
// direction and no result.
std::optional<std::pair<Point, Point>> dimensionLine(const Json& dimension, const std::vector<Point>& pts) {
  if (pts.size() < 2) return std::nullopt;
  std::vector<Point> line = pointsAt(dimension, "line");
  if (line.size() < 2 || distance(line[0], line[1]) <= 0) line = {pts.front(), pts.back()};
  const Point u = unit(line[1] - line[0]);
  if (u == Point{}) return std::nullopt;
  return std::pair{line[0], u};
}

void drawDimensionChain(const std::vector<Point>& pts, Point origin, Point u, double S, const std::string& layer,
                        const std::string& el, const std::string& group, std::vector<Primitive>& out) {
  const std::vector<double> positions = chainPositions(pts, origin, u);
  // All points project to the same spot, so there is nothing to measure.
  if (positions.size() < 2) return;
  Sink sink{out, el};
  const Point n = leftPerpendicular(u);
  auto onLine = [&](double s) { return origin + u * s; };
  sink.add(Primitive::line(layer, pen::dim, {onLine(positions.front()), onLine(positions.back())}));

  std::vector<std::pair<double, double>> drawn;  // (position, offset) of the extension lines
  for (const Point& p : pts) {
    // Rounded exactly as in chainPositions, so that the extension lines meet the ticks. The offset
    // tells apart points that share a position but lie at different distances from the line.
    const double s = std::round(dot(p - origin, u) * 10) / 10, off = dot(p - origin, n);
    if (std::find(drawn.begin(), drawn.end(), std::make_pair(s, off)) != drawn.end()) continue;
    drawn.emplace_back(s, off);
    // From 1 × S short of the point, across the dimension line to 1.2 × S past it.
    const double toward = off > 0 ? -1 : 1;
    // toward leads from the point to the line. For off = 500 at S = 50 the extension line runs
    // from 450 to -60 along the normal.
    const Point base = onLine(s);
    sink.add(Primitive::line(layer, pen::dim,
                             {base + n * (off + toward * kDimExtensionShort * S), base + n * (toward * kDimExtensionBeyond * S)}));
  }
  // u + n points halfway between the line and its normal, so the tick is a 45° stroke centred on
  // the position.
  const Point tick = unit(u + n) * (kDimTick * S / 2);
  for (double s : positions) sink.add(Primitive::line(layer, pen::dim, {onLine(s) - tick, onLine(s) + tick}));

  const ReadableAngle angle = readableAngle(std::atan2(u.y, u.x) / kDegree);
  // Taken from the readable angle and not from n. For a line drawn from right to left n points
  // down, but the turned text still has its upper side at the top.
  const Point up = leftPerpendicular(direction(angle.degrees));
  // One figure per gap: the positions 0, 910 and 2730 give 910 and 1820. The index in the group
  // key makes each figure a group of its own.
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    const Point at = onLine((positions[i] + positions[i + 1]) / 2) + up * (kDimTextOffset * S);
    Primitive p = text(layer, pen::dim, at, gridread::mm(positions[i + 1] - positions[i]), kDimTextSize,
                       TextAnchor::Middle);
    p.rot = angle.degrees;
    p.mono = true;
    // Moved only away from the line, on the side it reads from.
    p.lbl = LabelGroup{group + ":" + std::to_string(i), 1, at, false, nullptr,
                       std::make_shared<const Json>(Json{{"x", up.x}, {"y", up.y}})};
    sink.add(std::move(p));
  }
}

// Outside "auto" the label's own text is used unchanged. In "auto" the lines come from the target,
// and if there are none the own text steps in, then a fixed notice, so an automatic label is never
// blank for lack of a target.
std::string labelText(const Project& project, const Json& label) {
  const std::string own = textField(label, "text");
  if (textField(label, "mode") != "auto") return own;
  const Json* target = project.element(textField(label, "target"));
  const std::vector<std::string> lines =
      target ? targetLines(project, *target, japanese(project)) : std::vector<std::string>{};
  if (lines.empty()) return own.empty() ? "(no build-up)" : own;
  const std::string sep = flagField(label, "inline") ? " / " : "\n";
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : sep) + l;
  return out;
}

// Translates only the four compass names, in any mix of upper and lower case. Other names come
// back as written, also in Japanese.
std::string elevationName(std::string_view name, bool ja) {
  if (!ja) return std::string(name);
  const std::string key = lower(name);
  if (key == "north") return "北立面";
  if (key == "south") return "南立面";
  if (key == "east") return "東立面";
  if (key == "west") return "西立面";
  return std::string(name);
}

void drawAnnotationsPlan(const Project& project, std::string_view story, const ElementList& own,
                         const PlanOptions& options, std::vector<Primitive>& out) {
  (void)story;
  const double S = options.S;
  for (const Json* el : own) {
    // A new Sink for each element, all appending to the same list, so marks keep the order of the
    // elements and carry the right id. The sheet option matters to elevations only.
    Sink sink{out, textField(*el, "id")};
    const std::string kind = textField(*el, "kind");
    if (kind == "text")
      drawText(*el, S, sink);
    else if (kind == "levelmark")
      drawLevelMark(project, *el, S, sink);
    else if (kind == "dimension")
      drawDimension(project, *el, S, sink);
    else if (kind == "label")
      drawLabel(project, *el, S, sink);
    else if (kind == "revcloud")
      drawRevisionCloud(*el, S, sink);
    else if (kind == "section")
      drawSection(*el, S, sink);
    else if (kind == "elevation")
      drawElevation(project, *el, S, options.sheet, sink);
    else
      drawDrafting(kind, *el, S, sink);
  }
}

}  // namespace harv
