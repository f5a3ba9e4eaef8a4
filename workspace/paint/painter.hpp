#pragma once
// Paints drawing primitives with QPainter onto any paint device: the plan canvas, a PNG
// image, a printer.
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <vector>

#include "workspace/drawing/primitive.hpp"
#include "workspace/drawing/style.hpp"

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

  QPointF map(Point p) const {
    return {origin.x() + (p.x - extent.x0) / scale * pxPerMm,
            origin.y() + (extent.y1 - p.y) / scale * pxPerMm};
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

// The view as a picture `pixelWidth` wide on white, with the SVG form's page and margin. A
// page that would be taller than 20,000 pixels is drawn smaller to fit. Null for a width
// below 1.
QImage renderView(const ViewResult& view, const DrawingStyle& style, int pixelWidth);
// renderView written as a PNG file; false when it could not be written.
bool writeViewPng(const ViewResult& view, const DrawingStyle& style, int pixelWidth,
                  const QString& path);

}  // namespace harv
