/*
 * Paints a view into a QImage and encodes it as PNG in memory; a failing step sets its own reason
 * and returns nothing.
 */
#include "workspace/paint/view_raster.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include "workspace/paint/painter.hpp"

namespace harv {

std::optional<std::string> viewPng(const ViewResult& view, const DrawingStyle& style, int widthPx,
                                   std::string& whyNot) {
  // The cast also fails for a plain QCoreApplication, as in a console process, where QPainter has
  // no fonts to draw text with.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    whyNot = "No canvas. SVG is returned instead.";
    return std::nullopt;
  }
  const QImage image = renderView(view, style, widthPx);
  if (image.isNull()) {
    whyNot = "The drawing could not be turned into a PNG. SVG is returned instead.";
    return std::nullopt;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    whyNot = "PNG encoding failed. SVG is returned instead.";
    return std::nullopt;
  }
  return bytes.toStdString();
}

}  // namespace harv
