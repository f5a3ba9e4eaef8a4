/*
 * Computes a model-space box for each primitive and files the boxes in a grid, so that a view can
 * ask which primitives meet an area. The constructor goes through the list once, gathering boxes,
 * their union and the pen numbers, and then builds the grid from them. Text boxes are measured
 * with the same TextShapes that the painter later draws from, so measuring also fills that cache.
 * Results are positions in the original list, so they fit only a list that has not changed.
 */
#include "workspace/paint/paint_index.hpp"

#include <cmath>
#include <numbers>

#include "workspace/paint/text_shapes.hpp"

namespace harv {

namespace {

Box primitiveBox(const Primitive& p, double S, TextShapes& texts) {
  Box b;
  auto add = [&b](Point q) {
    // A NaN or infinite point is left out, so it cannot spoil the box made by the others.
    if (isFinite(q)) expand(b, q);
  };
  switch (p.t) {
    case PrimType::Line:
      if (p.pts.size() >= 2)
        for (const Point& q : p.pts) add(q);
      break;
    case PrimType::Poly:
      for (const Ring& ring : p.rings)
        if (ring.size() >= 2)
          for (const Point& q : ring) add(q);
      break;
    case PrimType::Circle:
    case PrimType::Arc:
      if (p.r > 0) {
        add({p.c.x - p.r, p.c.y - p.r});
        add({p.c.x + p.r, p.c.y + p.r});
      }
      break;
    case PrimType::Text: {
      if (p.text.empty() || !(p.size > 0) || !isFinite(p.at)) break;
      const QRectF local = textInkBox(p, texts.shape(p.text, p.mono));
      // Local units are kTextRefPx to the em, y down; the model's y is up and the text turns
      // counter-clockwise by `rot`.
      const double k = p.size * S / kTextRefPx;
      // With size 2.5 and S = 100, k is 2.5 * 100 / 100 = 2.5 model mm per local unit, so an em of
      // 100 units is 250 model mm high.
      const double a = p.rot * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
      // All four corners are turned, since after a rotation any of them may be the outermost.
      for (QPointF q : {local.topLeft(), local.topRight(), local.bottomLeft(), local.bottomRight()}) {
        const double dx = q.x() * k, dy = -q.y() * k;
        add({p.at.x + dx * c - dy * s, p.at.y + dx * s + dy * c});
      }
      break;
    }
    case PrimType::Image:
      if (p.w > 0 && p.h > 0) {
        add(p.at);
        add({p.at.x + p.w, p.at.y + p.h});
      }
      break;
  }
  return b;
}

// Cells about twice the side of an average primitive's share of the plan.
double cellSizeFor(const Box& all, std::size_t n) {
  if (all.empty() || n == 0) return 1000;
  // A plan of 10000 by 10000 with 100 primitives gives a side of 1000 and cells of 2000. The
  // floors keep a flat or tiny plan from getting a zero or minute cell.
  const double side = std::sqrt(std::max(all.width() * all.height(), 1.0) / static_cast<double>(n));
  return std::max(2 * side, 100.0);
}

}  // namespace

PaintIndex::PaintIndex(const std::vector<Primitive>& prims, double scale)
    : scale_(scale > 0 ? scale : 100), texts_(std::make_unique<TextShapes>()) {
  boxes_.reserve(prims.size());
  for (const Primitive& p : prims) {
    boxes_.push_back(primitiveBox(p, scale_, *texts_));
    if (!boxes_.back().empty()) {
      expand(all_, boxes_.back().min);
      expand(all_, boxes_.back().max);
    }
    // Pens are gathered even for primitives with an empty box; cullBox() in the painter takes the
    // widest of them.
    pens_.insert(p.pen);
    if (p.fill) pens_.insert(p.fill->pen);
  }
  // The grid has to wait for the first loop, because its cell size depends on the union of all
  // boxes.
  grid_ = SpatialIndex(cellSizeFor(all_, prims.size()));
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    grid_.insert(static_cast<SpatialIndex::Id>(i), boxes_[i]);
}

// Defaulted here, where TextShapes is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
PaintIndex::~PaintIndex() = default;
PaintIndex::PaintIndex(PaintIndex&&) noexcept = default;
PaintIndex& PaintIndex::operator=(PaintIndex&&) noexcept = default;

std::vector<std::size_t> PaintIndex::meeting(const Box& area) const {
  std::vector<std::size_t> out;
  if (area.empty()) return out;
  if (area.min.x <= all_.min.x && area.min.y <= all_.min.y && area.max.x >= all_.max.x &&
      area.max.y >= all_.max.y) {
    // The whole plan in view: no need to ask the grid.
    out.reserve(boxes_.size());
    // Empty boxes are passed over, and counting upwards keeps the drawing order.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
      if (!boxes_[i].empty()) out.push_back(i);
    return out;
  }
  const std::vector<SpatialIndex::Id> ids = grid_.query(area);
  out.reserve(ids.size());
  for (SpatialIndex::Id id : ids) out.push_back(static_cast<std::size_t>(id));
  return out;
}

}  // namespace harv
