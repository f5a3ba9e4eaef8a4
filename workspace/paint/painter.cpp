/*
 * Turns model primitives into QPainter calls. A paintPrimitives() call saves the painter's state,
 * makes a PrimitivePainter for that one pass, feeds it the primitives that the style draws and
 * restores the state. Points and lengths go through the DeviceMapping, while pen widths may follow
 * a scale of their own. The overload with a PaintIndex also skips what lies outside the mapped
 * area and draws texts from the index's kept shapes. renderView() and writeViewPng() build on the
 * plain overload to make pictures.
 */
#include "workspace/paint/painter.hpp"

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "workspace/drawing/data_url.hpp"
#include "workspace/drawing/hatch.hpp"
#include "workspace/drawing/svg.hpp"
#include "workspace/paint/text_shapes.hpp"

namespace harv {

namespace {

constexpr double kRefPx = kTextRefPx;
constexpr double kHatchWeight = 0.1;  // paper mm
constexpr double kMinWeight = 0.05;   // paper mm

// Draws single primitives for one pass. It holds references to the painter, mapping, style and
// text shapes, so all of them must outlive it. The handlers set the pen and brush they need
// instead of relying on what the previous primitive left behind.
class PrimitivePainter {
 public:
  // `keptGlyphs`: texts drawn from their kept glyph runs rather than laid out by drawText.
  PrimitivePainter(QPainter& painter, const DeviceMapping& m, const DrawingStyle& style,
                   TextShapes& texts, bool keptGlyphs)
      : p_(painter),
        m_(m),
        style_(style),
        S_(m.scale > 0 ? m.scale : 100),
        texts_(texts),
        keptGlyphs_(keptGlyphs) {}

  void paint(const Primitive& pr) { visitPrimitive(pr, *this); }

 private:
  // Lets the visitor call the private handlers below.
  friend void ::harv::visitPrimitive<>(const Primitive& p, PrimitivePainter& v);

  QColor color(const std::string& text) {
    auto it = colors_.find(text);
    if (it != colors_.end()) return it->second;
    QColor c(QString::fromStdString(text));
    // Text that Qt cannot read as a colour becomes black, and that answer is kept like any other.
    if (!c.isValid()) c = Qt::black;
    return colors_.emplace(text, c).first->second;
  }

  // A pen of weight `weightMm` paper mm; `dash` in paper mm, shifted by `dashOffsetMm`.
  QPen pen(const std::string& col, double weightMm, const std::vector<double>& dash,
           double dashOffsetMm = 0) {
    const double w = std::max(kMinWeight, weightMm);
    const double perMm = m_.penPxPerMm > 0 ? m_.penPxPerMm : m_.pxPerMm;
    const double px = w * perMm;
    // At 4 px per mm a 0.1 mm pen is 0.4 px wide, so with hairlines on it gets width 0, which Qt
    // draws one pixel wide at any transform. The dash unit is then 1/4 mm, and a 2 mm dash becomes
    // 8 pen widths, the same 8 px as 2 mm * 4.
    const bool hairline = m_.hairlines && px < 1;
    // Dash lengths are given to Qt in pen widths; a hairline's width is one pixel.
    const double unitMm = hairline ? 1 / perMm : w;
    QPen qp(color(col), hairline ? 0 : px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    double total = 0;
    // An empty pattern, one with a negative or non-finite length, or one that adds up to zero
    // leaves the line solid.
    bool usable = !dash.empty();
    for (double d : dash) {
      if (!std::isfinite(d) || d < 0) usable = false;
      total += d;
    }
    if (usable && total > 0) {
      // QPen measures dashes in pen widths; a zero-length dash (a dot) keeps a sliver so
      // Qt does not drop it.
      QList<qreal> pattern;
      // An odd pattern repeats twice so that dashes and gaps keep alternating.
      for (int twice = dash.size() % 2 ? 2 : 1; twice > 0; --twice)
        for (double d : dash) pattern << std::max(d, 1e-3) / unitMm;
      // For a pattern of one length, {3}, the loop above has written 3, 3: a dash and a gap. Qt
      // expects an even number of entries.
      qp.setDashPattern(pattern);
      qp.setDashOffset(dashOffsetMm / unitMm);
      // Round caps would lengthen each dash by half a pen width at both ends and eat into the
      // gaps.
      qp.setCapStyle(Qt::FlatCap);
    }
    return qp;
  }

  // Looks up colour and weight in the style's pen table; the primitive brings only its dashes, in
  // paper mm.
  QPen pen(const std::optional<int>& number, const std::vector<double>& dash) {
    const PenStyle s = style_.pens.pen(number);
    return pen(s.color, s.weight, dash);
  }

  QPolygonF polygon(const std::vector<Point>& pts) {
    QPolygonF out;
    out.reserve(static_cast<qsizetype>(pts.size()));
    for (const Point& q : pts) out << m_.map(q);
    return out;
  }

  void line(const Primitive& pr) {
    if (pr.pts.size() < 2) return;
    p_.setPen(pen(pr.pen, pr.dash));
    p_.setBrush(Qt::NoBrush);
    const QPolygonF poly = polygon(pr.pts);
    if (pr.closed)
      p_.drawPolygon(poly);
    else
      p_.drawPolyline(poly);
  }

  // All rings go into one path, so that under the even-odd rule a ring inside another cuts a hole.
  // The fill is painted before the outline, which would otherwise be partly covered.
  void poly(const Primitive& pr) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Ring& r : pr.rings)
      if (r.size() >= 2) {
        path.addPolygon(polygon(r));
        path.closeSubpath();
      }
    if (path.isEmpty()) return;
    if (pr.fill) fill(pr, path);
    // A poly without a pen number gets no outline, unlike lines and arcs, which ask the pen table
    // even then.
    if (pr.pen) {
      p_.setPen(pen(pr.pen, pr.dash));
      p_.setBrush(Qt::NoBrush);
      p_.drawPath(path);
    }
  }

  void fill(const Primitive& pr, const QPainterPath& path) {
    const PolyFill& pf = *pr.fill;
    const Fill* def = style_.fills.find(pf.fill);
    // The poly's own background counts only in a colour style; otherwise the fill definition's is
    // used. If neither gives one, what was painted earlier shows through.
    std::string bg;
    if (style_.colour && pf.bg)
      bg = *pf.bg;
    else if (def)
      bg = def->background;
    if (!bg.empty()) p_.fillPath(path, color(bg));

    const PenStyle hatchPen = style_.pens.pen(pf.pen);
    if (def)
      for (const HatchFamily& fam : def->families) {
        auto g = hatchFamilyAt(fam, def->modelScale, S_);
        // A family that yields nothing at this scale, or whose lines would fall closer than
        // minDetailPx, is skipped before the costly cutting into segments.
        if (!g || m_.length(g->spacing) < m_.minDetailPx) continue;
        const std::vector<HatchSegment> segs = hatchSegments(pr.rings, *g);
        if (segs.empty()) continue;
        std::vector<double> dash;
        // The family's dashes are in model mm and pen() takes paper mm.
        for (double d : g->dash) dash.push_back(d / S_);
        if (dash.empty()) {
          p_.setPen(pen(hatchPen.color, kHatchWeight, {}));
          QList<QLineF> lines;
          lines.reserve(static_cast<qsizetype>(segs.size()));
          for (const HatchSegment& s : segs) lines << QLineF(m_.map(s.a), m_.map(s.b));
          // Solid lines share one pen, so the whole family goes to Qt in one call; the dashed
          // branch needs a new pen for each piece because the offset differs.
          p_.drawLines(lines);
        } else {
          // Each piece starts its dashes where the whole line would have them, so dots
          // line up from piece to piece and from poly to poly.
          for (const HatchSegment& s : segs) {
            // The start's distance along the line direction, modulo one dash period. fmod keeps
            // the sign of its first argument: for a distance of -100 and a period of 300 it gives
            // -100, which is moved up to 200, and with S = 100 the offset is 2 paper mm.
            const double phase = std::fmod(dot(s.a, g->dir), g->dashLength);
            p_.setPen(pen(hatchPen.color, kHatchWeight, dash,
                          (phase < 0 ? phase + g->dashLength : phase) / S_));
            p_.drawLine(QLineF(m_.map(s.a), m_.map(s.b)));
          }
        }
      }
    if (!pf.insulation.empty()) {
      // Waves stay inside the rings, as hatches do (a band's wave may run into a mitred corner).
      p_.save();
      // Intersecting keeps any clip already set on the painter, and the restore() below takes this
      // one off again, so later primitives are not cut by it.
      p_.setClipPath(path, Qt::IntersectClip);
      p_.setPen(pen(hatchPen.color, hatchPen.weight, {}));
      p_.setBrush(Qt::NoBrush);
      for (const InsulationBand& band : pf.insulation) {
        // Measured band by band, so thin bands can drop out while thicker ones in the same poly
        // stay.
        if (m_.length(band.thickness) < m_.minDetailPx) continue;
        const std::vector<Point> wave = insulationWave(band, S_);
        if (wave.size() >= 2) p_.drawPolyline(polygon(wave));
      }
      p_.restore();
    }
  }

  void circle(const Primitive& pr) {
    if (!(pr.r > 0)) return;
    // Fill and outline are independent: a circle may have either, both or neither, and one
    // drawEllipse call paints them together.
    p_.setBrush(pr.fillColor.empty() ? QBrush(Qt::NoBrush) : QBrush(color(pr.fillColor)));
    if (pr.pen)
      p_.setPen(pen(pr.pen, pr.dash));
    else
      p_.setPen(Qt::NoPen);
    const double r = m_.length(pr.r);
    p_.drawEllipse(m_.map(pr.c), r, r);
  }

  void arc(const Primitive& pr) {
    const double sweep = arcSweep(pr.a0, pr.a1);
    // Written as negated comparisons so that a NaN sweep or radius is turned away too.
    if (!(sweep > 0) || !(pr.r > 0)) return;
    p_.setPen(pen(pr.pen, pr.dash));
    p_.setBrush(Qt::NoBrush);
    const double r = m_.length(pr.r);
    const QPointF c = m_.map(pr.c);
    // A full turn is drawn as an ellipse, which has no start or end where caps or a seam could
    // show.
    if (sweep >= 2 * std::numbers::pi) {
      p_.drawEllipse(c, r, r);
      return;
    }
    // Qt's angles run counter-clockwise on screen, as the model's do on a north-up page.
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath path;
    // Model angles are in radians and Qt's in degrees: a0 = π/2 with a sweep of π/2 gives 90 and
    // 90. arcMoveTo starts the path on the arc; without it arcTo would add a line from the path's
    // origin.
    const double start = pr.a0 * 180 / std::numbers::pi, span = sweep * 180 / std::numbers::pi;
    path.arcMoveTo(box, start);
    path.arcTo(box, start, span);
    p_.drawPath(path);
  }

  // Draws in the local units of TextShapes, kTextRefPx to the em, and lets the painter's transform
  // place, turn and size the result. The three ways of drawing the glyphs share one origin, so the
  // choice between them does not move the text.
  void text(const Primitive& pr) {
    if (pr.text.empty() || !(pr.size > 0)) return;
    if (pr.size * m_.pxPerMm < m_.minDetailPx) return;
    TextShape& shape = texts_.shape(pr.text, pr.mono);
    const QPointF origin = textOrigin(pr, shape.width);
    // A size of 2.5 at 4 px per mm is an em of 10 px, so k = 10 / 100 = 0.1.
    const double k = pr.size * m_.pxPerMm / kRefPx;
    p_.save();
    // The order matters: move to the insertion point, then turn, then scale, so that rotation and
    // anchor offset both work about that point.
    p_.translate(m_.map(pr.at));
    // Qt turns clockwise for positive angles, since its y axis points down; `rot` runs
    // counter-clockwise.
    if (pr.rot != 0) p_.rotate(-pr.rot);
    p_.scale(k, k);
    // Painted before the glyphs, which it would otherwise hide.
    if (pr.bg) p_.fillRect(textBackground(pr, shape.width), Qt::white);
    const QColor ink = color(style_.pens.pen(pr.pen).color);
    if (pr.bold) {
      // The stroke is 0.04 * 100 = 4 units wide and centred on the outline, so each edge grows by
      // 2 units.
      p_.setPen(QPen(ink, kBoldStroke * kRefPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p_.setBrush(ink);
      p_.drawPath(texts_.outline(shape, pr.mono).translated(origin));
    } else if (keptGlyphs_) {
      p_.setPen(ink);
      for (const QGlyphRun& run : texts_.runs(shape, pr.mono)) p_.drawGlyphRun(origin, run);
    } else {
      p_.setFont(texts_.font(pr.mono));
      p_.setPen(ink);
      p_.drawText(origin, shape.text);
    }
    p_.restore();
  }

  // A source without a usable payload, a size that is not positive or data that Qt cannot decode
  // draws nothing. The bytes are decoded anew at each painting.
  void image(const Primitive& pr) {
    const auto payload = imageDataPayload(pr.src);
    if (!payload || !(pr.w > 0) || !(pr.h > 0)) return;
    const QImage img = QImage::fromData(QByteArray::fromBase64(
        QByteArray(payload->data(), static_cast<qsizetype>(payload->size()))));
    if (img.isNull()) return;
    // `at` is the lower left corner in the model, so the device rectangle's top left comes from y
    // + h.
    p_.drawImage(QRectF(m_.map({pr.at.x, pr.at.y + pr.h}), m_.map({pr.at.x + pr.w, pr.at.y})), img);
  }

  QPainter& p_;
  const DeviceMapping& m_;
  const DrawingStyle& style_;
  double S_;
  TextShapes& texts_;
  bool keptGlyphs_;
  std::unordered_map<std::string, QColor> colors_;
};

// Saves the state first, so the render hints end with the pass; each call must be matched by a
// restore() on the same painter.
void beginPainting(QPainter& painter) {
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
}

// The model box of the device area, widened by the widest pen's half width and a pixel for
// antialiasing, so that a primitive whose stroke reaches into the area is kept.
Box cullBox(const DeviceMapping& m, const DrawingStyle& style, const PaintIndex& index) {
  // Starts from the hatch weight, because hatch lines use that constant and not a weight from the
  // pen table.
  double weight = kHatchWeight;
  for (const std::optional<int>& n : index.pens()) weight = std::max(weight, style.pens.pen(n).weight);
  const double perMm = m.penPxPerMm > 0 ? m.penPxPerMm : m.pxPerMm;
  // A widest pen of 0.5 mm at 4 px per mm gives 0.5 * 4 / 2 + 2 = 3 px on each side.
  const double pad = weight * perMm / 2 + 2;
  const QRectF r = m.area.adjusted(-pad, -pad, pad, pad);
  return boxOf(m.unmap(r.topLeft()), m.unmap(r.bottomRight()));
}

}  // namespace

// The margin is in paper mm and so grows with pxPerMm. Other fields keep their defaults, which
// means true pen weights, no area limit and no detail left out.
DeviceMapping pageMapping(const Extent& extent, double scale, double pxPerMm, double marginMm) {
  DeviceMapping m;
  m.scale = scale > 0 ? scale : 100;
  m.extent = extent;
  m.pxPerMm = pxPerMm;
  m.origin = QPointF(marginMm * pxPerMm, marginMm * pxPerMm);
  return m;
}

void paintPrimitives(QPainter& painter, const std::vector<Primitive>& prims,
                     const DeviceMapping& mapping, const DrawingStyle& style) {
  beginPainting(painter);
  TextShapes texts;
  // The shapes live only for this call, so texts are laid out by drawText and no glyph runs are
  // built for them.
  PrimitivePainter pp(painter, mapping, style, texts, false);
  for (const Primitive& p : prims)
    if (isDrawn(p, style)) pp.paint(p);
  painter.restore();
}

void paintPrimitives(QPainter& painter, const std::vector<Primitive>& prims,
                     const PaintIndex& index, const DeviceMapping& mapping,
                     const DrawingStyle& style, const std::function<bool(const Primitive&)>& only) {
  // The index gives positions in the list it was made from. With another length they could point
  // past the end, so the plain overload takes over.
  if (index.size() != prims.size()) return paintPrimitives(painter, prims, mapping, style);
  beginPainting(painter);
  PrimitivePainter pp(painter, mapping, style, index.texts(), true);
  auto paint = [&](const Primitive& p) {
    if (isDrawn(p, style) && (!only || only(p))) pp.paint(p);
  };
  // Without an area there is nothing to cull against, and the grid is not asked.
  if (mapping.area.isEmpty()) {
    for (const Primitive& p : prims) paint(p);
  } else {
    for (std::size_t i : index.meeting(cullBox(mapping, style, index))) paint(prims[i]);
  }
  painter.restore();
}

QImage renderView(const ViewResult& view, const DrawingStyle& style, int pixelWidth) {
  if (pixelWidth < 1) return {};
  const double S = style.scale > 0 ? style.scale : 100;
  const double wMm = view.bbox.width() / S + 2 * kViewMargin;
  const double hMm = view.bbox.height() / S + 2 * kViewMargin;
  constexpr double kMaxHeight = 20000;
  double k = pixelWidth / wMm;
  // For a page of 10 by 500 mm and a width of 800, k starts at 80 and the height would be 40000. k
  // then drops to 20000 / 500 = 40 and the picture is 400 wide, narrower than asked but in
  // proportion.
  if (hMm * k > kMaxHeight) k = kMaxHeight / hMm;
  // At least one pixel, since an extremely long or narrow page could round to zero and give a null
  // image.
  const int w = std::max(1, static_cast<int>(std::lround(wMm * k)));
  const int h = std::max(1, static_cast<int>(std::lround(hMm * k)));
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  // The picture keeps its paper size: k pixels per mm.
  img.setDotsPerMeterX(static_cast<int>(std::lround(k * 1000)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(k * 1000)));
  QPainter painter(&img);
  paintPrimitives(painter, view.prims, pageMapping(view.bbox, S, k, kViewMargin), style);
  // Ends painting while the image is still here, before it is returned.
  painter.end();
  return img;
}

bool writeViewPng(const ViewResult& view, const DrawingStyle& style, int pixelWidth,
                  const QString& path) {
  const QImage img = renderView(view, style, pixelWidth);
  // A width below 1 gives a null image and so false, without touching the path.
  return !img.isNull() && img.save(path, "PNG");
}

}  // namespace harv
