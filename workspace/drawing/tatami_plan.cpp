/*
 * Decides whether a room has tatami and draws the mats and their borders as lines. The layout is
 * made from the outer outline alone; holes are taken out only when drawing, from mats as polygons
 * and from borders as segments.
 */
#include "workspace/drawing/tatami_plan.hpp"

#include <algorithm>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/rooms.hpp"

namespace harv {
namespace {

// The parts of segment ab outside every hole.
std::vector<std::pair<Point, Point>> outsideHoles(Point a, Point b, const std::vector<Polygon>& holes) {
  if (holes.empty()) return {{a, b}};
  // Crossings with hole edges split the segment, and a span is dropped when its middle is inside a
  // hole. Crossings at 0.3 and 0.6 give spans with middles 0.15, 0.45 and 0.8; if 0.45 is in the
  // hole, 0–0.3 and 0.6–1 remain.
  std::vector<double> ts = {0, 1};
  for (const Polygon& hole : holes)
    for (std::size_t i = 0; i < hole.size(); ++i)
      if (auto c = segmentCrossing(a, b, hole[i], hole[(i + 1) % hole.size()]); c && c->t > 0 && c->t < 1)
        ts.push_back(c->t);
  std::sort(ts.begin(), ts.end());
  std::vector<std::pair<Point, Point>> out;
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    const Point mid = a + (b - a) * ((ts[i] + ts[i + 1]) / 2);
    if (std::any_of(holes.begin(), holes.end(),
                    [&](const Polygon& h) { return locatePoint(h, mid) == Location::inside; }))
      continue;
    out.emplace_back(a + (b - a) * ts[i], a + (b - a) * ts[i + 1]);
  }
  return out;
}

}  // namespace

// A returned layout has at least one mat, so callers can take a value as "this room has mats".
// Void and doma rooms give none even when they carry a tatami record.
std::optional<TatamiLayout> roomTatamiLayout(const Project& project, const Json& room) {
  const std::optional<Tatami> tatami = readTatami(room);
  if (!tatami || flagField(room, "void")) return std::nullopt;
  if (auto doma = room.find("doma"); doma != room.end() && doma->is_object()) return std::nullopt;
  const RoomShape* shape = roomShape(project, textField(room, "id"));
  if (!shape) return std::nullopt;
  TatamiLayout layout = layTatami(shape->outline->outer, *tatami);
  if (layout.mats.empty()) return std::nullopt;
  return layout;
}

void drawTatamiMats(const Project& project, const Json& room, std::vector<Primitive>& out) {
  const std::optional<TatamiLayout> layout = roomTatamiLayout(project, room);
  if (!layout) return;
  const std::string id = textField(room, "id");
  std::string layer = textField(room, "layer");
  if (layer.empty()) layer = "l-zone";
  // The shape needs no null check: a layout exists only if roomTatamiLayout found the shape for
  // this same id.
  const std::vector<Polygon>& holes = roomShape(project, id)->outline->holes;
  auto add = [&](Primitive p) {
    p.el = id;
    out.push_back(std::move(p));
  };
  for (const TatamiMat& mat : layout->mats) {
    if (holes.empty()) {
      for (const Polygon& piece : mat.pieces) add(Primitive::line(layer, pen::zone, piece, true));
      continue;
    }
    // Each piece carries the room's full hole list, and unite works out what remains. A hole lying
    // wholly inside a mat comes back as an inner ring, drawn as its own closed line.
    Shapes kept;
    for (const Polygon& piece : mat.pieces) kept.push_back(Shape{piece, holes});
    for (const Shape& s : unite(kept)) {
      add(Primitive::line(layer, pen::zone, s.outer, true));
      for (const Polygon& h : s.holes) add(Primitive::line(layer, pen::zone, h, true));
    }
  }
  for (const TatamiBorder& border : layout->borders)
    for (const auto& [a, b] : outsideHoles(border.a, border.b, holes))
      add(Primitive::line(layer, pen::thin, {a, b}));
}

}  // namespace harv
