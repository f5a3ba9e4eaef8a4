#pragma once
// Texts measured and shaped once per string: the painter draws a text from what is kept here
// rather than laying it out again for every frame. Texts are shaped at kTextRefPx and scaled
// to their own size, so fractional sizes stay exact. Needs a QGuiApplication.
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <optional>
#include <string>
#include <unordered_map>

#include "workspace/drawing/primitive.hpp"

namespace harv {

inline constexpr int kTextRefPx = 100;
// Bold (weight 600): the glyph outlines filled and stroked this much of the em wider, as
// IPAexGothic has no bold face and Qt does not embolden it reliably.
inline constexpr double kBoldStroke = 0.04;

struct TextShape {
  QString text;
  double width = 0;        // advance at kTextRefPx
  QRectF ink;              // glyph bounds at kTextRefPx, the baseline's start at (0, 0)
  // Made when first drawn: the positioned glyphs and the glyphs' outlines (bold), the
  // baseline's start at (0, 0).
  std::optional<QList<QGlyphRun>> runs;
  std::optional<QPainterPath> outline;
};

class TextShapes {
 public:
  // The drawing font (or the monospaced one) at kTextRefPx.
  const QFont& font(bool mono);
  // The kept shape of a text, shaped on first use.
  TextShape& shape(const std::string& text, bool mono);
  const QList<QGlyphRun>& runs(TextShape& shape, bool mono);
  const QPainterPath& outline(TextShape& shape, bool mono);
  std::size_t size() const { return shapes_[0].size() + shapes_[1].size(); }

 private:
  std::optional<QFont> fonts_[2];
  std::unordered_map<std::string, TextShape> shapes_[2];
};

// Where a text's baseline starts at kTextRefPx from its insertion point, by its anchor and
// baseline.
QPointF textOrigin(const Primitive& text, double width);
// The white box behind a text (`bg`) at kTextRefPx.
QRectF textBackground(const Primitive& text, double width);
// What a text can ink at kTextRefPx around its insertion point, before rotation: its glyphs,
// its white box and the bold stroke.
QRectF textInkBox(const Primitive& text, const TextShape& shape);

}  // namespace harv
