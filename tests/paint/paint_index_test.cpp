// Painting through a PaintIndex (the canvas's way: only what meets the painted area, texts from
// their kept glyphs) against the plain painter over the whole list: the same pixels, texts'
// antialiasing aside. Set HARVELO_PAINT_DEMO_DIR to a folder to keep the sample's pictures.
#include "workspace/paint/paint_index.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <numbers>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/drawing/views.hpp"
#include "workspace/paint/painter.hpp"

using harv::Point;
using harv::Primitive;

namespace {

constexpr int kRedWide = harv::pen::palette(4, 7);  // red, 1 mm

// One model mm to the pixel at 1:100, model (0, 0) at pixel (0, 1000).
harv::DeviceMapping oneToOne() {
  harv::DeviceMapping m;
  m.scale = 100;
  m.pxPerMm = 100;
  m.extent = {0, 0, 1000, 1000};
  return m;
}

QImage blank(QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  return img;
}

// Both painted clipped to the mapping's area, as the canvas paints a strip: a clip changes the
// rounding of antialiased edges by a level.
QImage plain(const std::vector<Primitive>& prims, const harv::DeviceMapping& m,
             const harv::DrawingStyle& style, QSize size) {
  QImage img = blank(size);
  QPainter painter(&img);
  painter.setClipRect(m.area);
  harv::paintPrimitives(painter, prims, m, style);
  return img;
}

QImage indexed(const std::vector<Primitive>& prims, const harv::PaintIndex& index,
               const harv::DeviceMapping& m, const harv::DrawingStyle& style, QSize size) {
  QImage img = blank(size);
  QPainter painter(&img);
  painter.setClipRect(m.area);
  harv::paintPrimitives(painter, prims, index, m, style);
  return img;
}

// Pixels inside `area` that differ by more than `tolerance` in any channel.
int differing(const QImage& a, const QImage& b, const QRect& area, int tolerance = 0) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance)
        ++n;
    }
  return n;
}

int inked(const QImage& img, const QRect& area) {
  return differing(img, blank(img.size()), area);
}

}  // namespace

// Each primitive lies outside the painted window (400–600 px square) except for a sliver of
// ink: a wide pen's edge, a turned text's tail, an arc's bulge, a white box. Culling keeps every
// one, and a primitive wholly outside is not even asked for.
TEST(PaintIndex, KeepsEveryPrimitiveWhoseInkReachesTheWindow) {
  const harv::Project project = harv::emptyProject();
  const harv::DrawingStyle style = harv::drawingStyle(project, "ps-colour");
  Primitive turned = Primitive::label("l-anno", harv::pen::annot, {300, 500}, "平面図", 1.2,
                                      harv::TextAnchor::End);
  turned.rot = 180;  // runs right from its insertion point, left of the window
  Primitive boxed = Primitive::label("l-anno", harv::pen::annot, {500, 637.5}, "洋室", 0.5,
                                     harv::TextAnchor::Middle);
  boxed.baseline = harv::TextBaseline::Top;
  boxed.bg = true;  // hangs from above the window; its white box covers the grey below
  const Primitive grey = Primitive::poly("l-slab", std::nullopt, {{{380, 380}, {620, 380}, {620, 620}, {380, 620}}},
                                         harv::PolyFill{"f-solid-grey", std::nullopt, std::nullopt, {}});
  Primitive bold = Primitive::label("l-anno", harv::pen::annot, {500, 300}, "X1", 2);
  bold.bold = true;
  Primitive dashed = Primitive::line("l-anno", kRedWide, {{300, 645}, {700, 645}});
  dashed.dash = {3, 1};
  struct Case {
    const char* what;
    std::vector<Primitive> prims;
  } cases[] = {
      {"a 1 mm pen just below the window", {Primitive::line("l-anno", kRedWide, {{450, 355}, {550, 355}})}},
      {"a dashed 1 mm pen just above it", {dashed}},
      {"a turned text reaching in", {turned}},
      {"a big bold text whose glyphs rise into it", {bold}},
      {"a white box over its top edge", {grey, boxed}},
      {"an arc bulging in from far away", {Primitive::arc("l-anno", kRedWide, {500, -2000}, 2420, 1.4, 1.75)}},
      {"a circle round the window", {Primitive::circle("l-anno", kRedWide, {500, 500}, 150)}},
      {"a hatched poly across its corner",
       {Primitive::poly("l-wall-ext", harv::pen::wallCut, {{{560, 560}, {900, 560}, {900, 900}, {560, 900}}},
                        harv::PolyFill{"f-diag", harv::pen::hatch, std::nullopt, {}})}},
  };
  const QSize size(1000, 1000);
  harv::DeviceMapping m = oneToOne();
  m.area = QRectF(400, 400, 200, 200);
  const QRect window = m.area.toRect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Primitive>& prims = c.prims;
    const harv::PaintIndex index(prims, m.scale);
    const QImage whole = plain(prims, m, style, size);
    ASSERT_GT(inked(whole, window), 0);
    EXPECT_EQ(differing(indexed(prims, index, m, style, size), whole, window), 0);
  }

  std::vector<Primitive> far = {Primitive::line("l-anno", kRedWide, {{0, 0}, {100, 0}}), cases[0].prims[0]};
  const harv::PaintIndex index(far, m.scale);
  EXPECT_EQ(index.meeting({{350, 350}, {650, 650}}), std::vector<std::size_t>{1});
}

// The sample house's 1F painted as the canvas paints it — the whole plan, then a window into
// it — matches the plain painter: the same pixels but for the antialiasing of texts.
TEST(PaintIndex, TheSamplePlanLooksTheSameThroughTheIndex) {
  const harv::Project house = harv::sampleHouse();
  const double S = 100;
  const harv::DrawingStyle style = harv::drawingStyle(house, "ps-colour", {}, S);
  const auto view = harv::planView(house, "s-1f", harv::PlanOptions{S});
  ASSERT_GT(view->prims.size(), 300u);
  const QSize size(1600, 1000);
  const double k = std::min(size.width() / (view->bbox.width() / S + 16),
                            size.height() / (view->bbox.height() / S + 16));
  harv::DeviceMapping m = harv::pageMapping(view->bbox, S, k);
  const harv::PaintIndex index(view->prims, S);

  // Pixels may differ inside the texts' boxes only.
  std::vector<QRectF> texts;
  for (std::size_t i = 0; i < view->prims.size(); ++i)
    if (view->prims[i].t == harv::PrimType::Text && !index.box(i).empty())
      texts.push_back(QRectF(m.map(index.box(i).min), m.map(index.box(i).max)).normalized().adjusted(-2, -2, 2, 2));
  auto inText = [&](QPoint p) {
    for (const QRectF& r : texts)
      if (r.contains(p)) return true;
    return false;
  };
  for (const QRectF area : {QRectF(QPointF(0, 0), QSizeF(size)), QRectF(600, 300, 420, 360)}) {
    m.area = area;
    const QImage reference = plain(view->prims, m, style, size);
    const QImage kept = indexed(view->prims, index, m, style, size);
    if (const QByteArray dir = qgetenv("HARVELO_PAINT_DEMO_DIR"); !dir.isEmpty()) {
      reference.save(QDir(QString::fromLocal8Bit(dir)).filePath("sample-1f-plain.png"));
      kept.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString("sample-1f-index-%1.png").arg(area.width())));
    }
    const QRect r = area.toRect();
    int outside = 0, total = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (kept.pixel(x, y) != reference.pixel(x, y)) {
          ++total;
          if (!inText({x, y})) ++outside;
        }
    EXPECT_EQ(outside, 0) << total << " pixels differ in " << r.width() << " × " << r.height();
    EXPECT_GT(inked(kept, r), r.width() * r.height() / 200);
  }
}

// At a coarse zoom the screen leaves out what would be a blur: texts with an em under
// `minDetailPx` and hatches with lines closer than it; pictures (0) keep both.
TEST(PaintIndex, DetailFinerThanTheScreenShowsIsLeftOut) {
  const harv::Project project = harv::emptyProject();
  const harv::DrawingStyle style = harv::drawingStyle(project, "ps-colour");
  const QSize size(200, 200);
  harv::DeviceMapping m;
  m.scale = 100;
  m.pxPerMm = 1.5;  // a 1 mm hatch spacing is 1.5 px; a 1 mm text 1.5 px high
  m.extent = {0, 0, 200 * 100 / 1.5, 200 * 100 / 1.5};
  const double far = m.extent.x1;
  struct Case {
    const char* what;
    Primitive prim;
  } cases[] = {
      {"a small text", Primitive::label("l-anno", harv::pen::annot, {far / 4, far / 2}, "平面図 平面図", 1)},
      {"a hatch", Primitive::poly("l-slab", std::nullopt,
                                  {{{far / 4, far / 4}, {far * 3 / 4, far / 4}, {far * 3 / 4, far * 3 / 4},
                                    {far / 4, far * 3 / 4}}},
                                  harv::PolyFill{"f-diag", harv::pen::hatch, std::string("#FFFFFF"), {}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Primitive> prims = {c.prim};
    const harv::PaintIndex index(prims, m.scale);
    m.area = QRectF(0, 0, 200, 200);
    m.minDetailPx = 0;
    EXPECT_GT(inked(indexed(prims, index, m, style, size), m.area.toRect()), 0);
    m.minDetailPx = 2;
    EXPECT_EQ(inked(indexed(prims, index, m, style, size), m.area.toRect()), 0);
  }
}
