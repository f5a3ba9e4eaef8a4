/*
 * Measures and shapes texts at a fixed em and keeps the results per string, with separate stores
 * for the drawing and the mono font. shape() measures at once, while runs() and outline() do their
 * dearer work on first demand and store it in the shape they are given. The free functions place a
 * text around its insertion point. Drawing and box computation share them, so culling agrees with
 * what is painted.
 */
#include "workspace/paint/text_shapes.hpp"

#include <QFontMetricsF>
#include <QTextLayout>

#include "workspace/paint/fonts.hpp"

namespace harv {

const QFont& TextShapes::font(bool mono) {
  std::optional<QFont>& f = fonts_[mono ? 1 : 0];
  if (!f) f = drawingFont(kTextRefPx, mono);
  return *f;
}

// The returned reference stays valid as more texts are added, because unordered_map does not move
// its elements when it grows. Pass the same `mono` to runs() and outline(), since the shape does
// not record its font.
TextShape& TextShapes::shape(const std::string& text, bool mono) {
  auto& shapes = shapes_[mono ? 1 : 0];
  if (auto it = shapes.find(text); it != shapes.end()) return it->second;
  const QFont& f = font(mono);
  TextShape s;
  s.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetricsF metrics(f);
  s.width = metrics.horizontalAdvance(s.text);
  // Joined with the full line box, so that the result spans ascent to descent even for low glyphs
  // or blanks.
  s.ink = metrics.boundingRect(s.text) | QRectF(0, -metrics.ascent(), s.width, metrics.height());
  return shapes.emplace(text, std::move(s)).first->second;
}

const QList<QGlyphRun>& TextShapes::runs(TextShape& shape, bool mono) {
  // An unset optional means not yet laid out; a text that yields no glyphs keeps an empty list and
  // is not tried again.
  if (!shape.runs) {
    // One line laid out once; its runs keep the glyphs of every fallback font it needed.
    QTextLayout layout(shape.text, font(mono));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs;
    if (line.isValid()) {
      runs = layout.glyphRuns();
      // Runs are placed with the line's top at 0; the painter places the baseline.
      for (QGlyphRun& run : runs) {
        QList<QPointF> at = run.positions();
        // Subtracting the ascent puts the baseline at y = 0, matching what drawText and outline()
        // use.
        for (QPointF& p : at) p.ry() -= line.ascent();
        run.setPositions(at);
      }
    }
    shape.runs = std::move(runs);
  }
  return *shape.runs;
}

const QPainterPath& TextShapes::outline(TextShape& shape, bool mono) {
  if (!shape.outline) {
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font(mono), shape.text);
    shape.outline = std::move(glyphs);
  }
  return *shape.outline;
}

// With width 400, Middle for both anchor and baseline gives (-200, 35): the text starts half its
// width to the left, and the baseline lies 35 units below the point, as y runs down.
QPointF textOrigin(const Primitive& text, double width) {
  const double x = text.anchor == TextAnchor::Middle ? -width / 2
                   : text.anchor == TextAnchor::End  ? -width
                                                     : 0;
  const double y = text.baseline == TextBaseline::Middle ? 0.35 * kTextRefPx
                   : text.baseline == TextBaseline::Top  ? 0.8 * kTextRefPx
                                                         : 0;
  return {x, y};
}

QRectF textBackground(const Primitive& text, double width) {
  const QPointF o = textOrigin(text, width);
  // With a Top baseline the origin is y = 80, so the box runs from 80 - 95 = -15 to 105.
  return QRectF(o.x(), o.y() - 0.95 * kTextRefPx, width, 1.2 * kTextRefPx);
}

QRectF textInkBox(const Primitive& text, const TextShape& shape) {
  QRectF box = shape.ink.translated(textOrigin(text, shape.width));
  if (text.bg) box |= textBackground(text, shape.width);
  // Half the bold stroke and a little for antialiasing.
  const double pad = 0.05 * kTextRefPx;
  return box.adjusted(-pad, -pad, pad, pad);
}

}  // namespace harv
