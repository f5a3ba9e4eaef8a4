#pragma once
// A primitive list made ready to be painted again and again (the plan canvas): the box of every
// primitive in a spatial index, so that a view paints only what meets it, and the shapes of its
// texts kept. Built once per list and kept beside it; it holds no reference to the list.
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "workspace/drawing/primitive.hpp"
#include "workspace/geometry/box.hpp"
#include "workspace/geometry/spatial_index.hpp"

namespace harv {

class TextShapes;

class PaintIndex {
 public:
  // Text boxes follow the scale denominator S (text sizes are paper mm). Needs a
  // QGuiApplication when the list has texts.
  PaintIndex(const std::vector<Primitive>& prims, double scale);
  ~PaintIndex();
  PaintIndex(PaintIndex&&) noexcept;
  PaintIndex& operator=(PaintIndex&&) noexcept;

  std::size_t size() const { return boxes_.size(); }
  double scale() const { return scale_; }
  // What a primitive can ink, in model mm, less its pen's width (that follows the device): its
  // points, a circle's or arc's whole circle, a text's glyphs with the white box behind and
  // the bold stroke. Empty for a primitive that draws nothing.
  const Box& box(std::size_t i) const { return boxes_[i]; }
  // The primitives whose boxes meet `area`, in drawing order.
  std::vector<std::size_t> meeting(const Box& area) const;
  // Every pen number the primitives draw with, their hatches and waves included; none stands
  // for a primitive without a pen of its own.
  const std::set<std::optional<int>>& pens() const { return pens_; }
  TextShapes& texts() const { return *texts_; }

 private:
  double scale_;
  std::vector<Box> boxes_;
  Box all_;
  SpatialIndex grid_;
  std::set<std::optional<int>> pens_;
  std::unique_ptr<TextShapes> texts_;
};

}  // namespace harv
