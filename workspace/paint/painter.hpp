#pragma once
// Paints drawing primitives with QPainter onto any paint device: the plan canvas, a PNG
// image, a printer.
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

#include "workspace/drawing/primitive.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/paint/paint_index.hpp"

namespace harv {

// Model mm → device: the corner (x0, y1) of `extent` lands at `origin`, one paper mm (S model
// mm) is `pxPerMm` device units, north up.
struct DeviceMapping {
  double scale = 100;
  Extent extent;
  double pxPerMm = 1;
  QPointF origin;
  // Lines thinner than a device pixel drawn as one-pixel hairlines: the screen's choice (a
  // faint sub-pixel line is hard to see and slow to antialias); pictures keep true weights.
  bool hairlines = false;
  // Device units per paper mm for pen widths and dashes when they must not grow with the
  // zoom (the screen: closer than paper size lines keep their paper width); 0 = pxPerMm.
  double penPxPerMm = 0;
  // The device area painted, when painting through a PaintIndex: primitives wholly outside it
  // are skipped (the canvas's window, a strip a pan uncovered). Empty = all of them.
  QRectF area;
  // Detail smaller than this many device units is left out: texts with a smaller em, hatch
  // families with closer lines, insulation waves in thinner bands. The screen's choice at a
  // coarse zoom, where such detail is a blur that costs the most to paint; pictures keep all (0).
  double minDetailPx = 0;

  QPointF map(Point p) const {
    return {origin.x() + (p.x - extent.x0) / scale * pxPerMm,
            origin.y() + (extent.y1 - p.y) / scale * pxPerMm};
  }
  // The model point at a device point.
  Point unmap(QPointF d) const {
    return {extent.x0 + (d.x() - origin.x()) / pxPerMm * scale,
            extent.y1 - (d.y() - origin.y()) / pxPerMm * scale};
  }
  // A model length in device units.
  double length(double modelMm) const { return modelMm / scale * pxPerMm; }
};

// The page of a view as in its SVG form: the extent with a margin (paper mm) around it.
DeviceMapping pageMapping(const Extent& extent, double scale, double pxPerMm, double marginMm = 8);

// Paints the primitives the style draws (shown layers, no "compact" frames) in order: poly
// backgrounds (even-odd), hatches clipped to the rings, insulation waves, outlines, lines,
// circles, arcs, texts in the drawing font, embedded PNG and JPEG pictures. Needs a
// QGuiApplication when there is text.
void paintPrimitives(QPainter& painter, const std::vector<Primitive>& prims,
                     const DeviceMapping& mapping, const DrawingStyle& style);
// The same through an index made of these very primitives (the canvas, painting one list again
// and again): only those meeting `mapping.area`, pens' widths allowed for; texts from their
// kept glyphs. `only`, when given, picks the primitives painted.
void paintPrimitives(QPainter& painter, const std::vector<Primitive>& prims,
                     const PaintIndex& index, const DeviceMapping& mapping,
                     const DrawingStyle& style,
                     const std::function<bool(const Primitive&)>& only = {});

// The view as a picture `pixelWidth` wide on white, with the SVG form's page and margin. A
// page that would be taller than 20,000 pixels is drawn smaller to fit. Null for a width
// below 1.
QImage renderView(const ViewResult& view, const DrawingStyle& style, int pixelWidth);
// renderView written as a PNG file; false when it could not be written.
bool writeViewPng(const ViewResult& view, const DrawingStyle& style, int pixelWidth,
                  const QString& path);

}  // namespace harv
