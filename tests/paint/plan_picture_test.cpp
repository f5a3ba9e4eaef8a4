// A small hand-made plan (layered exterior walls, a timber partition, rooms, grid, a dimension
// and Japanese labels) painted as a PNG: the picture a reviewer looks at, with checks that
// the hatches, waves and labels landed where they belong. Set HARVELO_PAINT_DEMO to a file
// path to keep the picture.
#include <gtest/gtest.h>

#include <QFile>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/paint/painter.hpp"

using harv::Point;
using harv::Primitive;

namespace {

constexpr double W = 4550, H = 2730;  // inner faces of the exterior walls
constexpr double S = 30;

// One layer of the exterior walls, `d0`…`d1` outward of the inner face, mitred at the corners.
void wallLayer(std::vector<Primitive>& out, double d0, double d1, const char* fill,
               bool insulation = false) {
  const Point in[4] = {{-d0, -d0}, {W + d0, -d0}, {W + d0, H + d0}, {-d0, H + d0}};
  const Point ex[4] = {{-d1, -d1}, {W + d1, -d1}, {W + d1, H + d1}, {-d1, H + d1}};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    harv::PolyFill f{fill, harv::pen::hatch, std::nullopt, {}};
    if (insulation) {
      const double dm = (d0 + d1) / 2;
      const Point mid[4] = {{-dm, -dm}, {W + dm, -dm}, {W + dm, H + dm}, {-dm, H + dm}};
      f.insulation.push_back({mid[i], mid[j], d1 - d0});
    }
    Primitive p = Primitive::poly("l-wall-ext", std::nullopt, {{ex[i], ex[j], in[j], in[i]}}, f);
    p.el = "w-" + std::to_string(i + 1);
    out.push_back(std::move(p));
  }
}

harv::ViewResult handMadePlan() {
  std::vector<Primitive> prims;
  // Rooms first, tinted.
  const auto room = [&](double x0, double x1) {
    return Primitive::poly("l-zone", std::nullopt, {{{x0, 0}, {x1, 0}, {x1, H}, {x0, H}}},
                           harv::PolyFill{"f-empty", std::nullopt, std::string("#EAF2FF"), {}});
  };
  prims.push_back(room(0, 3640));
  prims.push_back(room(3745, W));
  // Exterior walls from the room outward: plasterboard, structural plywood, insulation, siding.
  wallLayer(prims, 0, 15, "f-diag-dense");
  wallLayer(prims, 15, 40, "f-cross");
  wallLayer(prims, 40, 145, "f-insulation", true);
  wallLayer(prims, 145, 165, "f-siding");
  prims.push_back(
      Primitive::poly("l-wall-ext", harv::pen::wallCut,
                      {{{-165, -165}, {W + 165, -165}, {W + 165, H + 165}, {-165, H + 165}},
                       {{0, 0}, {3640, 0}, {3640, H}, {0, H}},
                       {{3745, 0}, {W, 0}, {W, H}, {3745, H}}}));
  // A timber partition between the room and the closet.
  prims.push_back(Primitive::poly("l-wall-int", harv::pen::wallCut,
                                  {{{3640, 0}, {3745, 0}, {3745, H}, {3640, H}}},
                                  harv::PolyFill{"f-cross", harv::pen::hatch, std::nullopt, {}}));
  // Grid axes on the wall centres, with bubbles.
  const auto axis = [&](Point a, Point b, const char* name) {
    Primitive l = Primitive::line("l-grid", harv::pen::grid, {a, b});
    l.dash = harv::dashes::gridAxis;
    prims.push_back(l);
    prims.push_back(Primitive::circle("l-grid", harv::pen::grid, b, 2.25 * S, "#FFFFFF"));
    Primitive t =
        Primitive::label("l-grid", harv::pen::grid, b, name, 2.5, harv::TextAnchor::Middle);
    t.baseline = harv::TextBaseline::Middle;
    t.mono = true;
    prims.push_back(t);
  };
  axis({-82, -600}, {-82, H + 900}, "X1");
  axis({W + 82, -600}, {W + 82, H + 900}, "X6");
  axis({-600, -82}, {W + 900, -82}, "Y1");
  axis({-600, H + 82}, {W + 900, H + 82}, "Y4");
  // A dimension above the plan.
  const double dy = H + 600;
  prims.push_back(Primitive::line("l-dims", harv::pen::dim, {{-82, dy}, {W + 82, dy}}));
  for (double x : {-82.0, W + 82})
    prims.push_back(
        Primitive::line("l-dims", harv::pen::dim, {{x - 21, dy - 21}, {x + 21, dy + 21}}));
  Primitive dim = Primitive::label("l-dims", harv::pen::dim, {W / 2, dy + 0.6 * S}, "4,714", 2,
                                   harv::TextAnchor::Middle);
  dim.mono = true;
  prims.push_back(dim);
  // Room labels and the title.
  Primitive name = Primitive::label("l-zone", harv::pen::zone, {1820, 1450}, "洋室", 2.2,
                                    harv::TextAnchor::Middle);
  name.bold = true;
  prims.push_back(name);
  prims.push_back(Primitive::label("l-zone", harv::pen::zone, {1820, 1300}, "6帖 · 9.94 m²", 1.8,
                                   harv::TextAnchor::Middle));
  prims.push_back(Primitive::label("l-zone", harv::pen::zone, {4147, 1365}, "収納", 1.8,
                                   harv::TextAnchor::Middle));
  Primitive title = Primitive::label("l-anno", harv::pen::annot, {-600, -900}, "平面図 1:30", 3.5);
  title.bold = true;
  title.bg = true;
  prims.push_back(title);
  harv::ViewResult v = harv::makeView(std::move(prims), "1F plan");
  return v;
}

}  // namespace

TEST(PlanPicture, HatchesWavesAndLabelsLandWhereTheyBelong) {
  const harv::Project project = harv::emptyProject();
  harv::DrawingStyle style = harv::drawingStyle(project, "ps-colour", "lc-work", S);
  const harv::ViewResult view = handMadePlan();
  const QImage img = harv::renderView(view, style, 2000);
  ASSERT_FALSE(img.isNull());
  if (const QByteArray keep = qgetenv("HARVELO_PAINT_DEMO"); !keep.isEmpty()) {
    EXPECT_TRUE(img.save(QString::fromLocal8Bit(keep), "PNG"));
  }
  const harv::DeviceMapping m =
      harv::pageMapping(view.bbox, S, img.width() / (view.bbox.width() / S + 16));
  auto pixel = [&](Point p) { return img.pixelColor(m.map(p).toPoint()); };
  // Share of samples along a model segment (every 2 mm) that are not the white background.
  auto inkAlong = [&](Point a, Point b) {
    int hit = 0, n = 0;
    for (double t = 0; t <= 1; t += 2 / harv::distance(a, b), ++n)
      if (pixel(a + (b - a) * t) != QColor(Qt::white)) ++hit;
    return static_cast<double>(hit) / n;
  };
  const QColor tint("#EAF2FF");

  EXPECT_EQ(pixel({1000, 600}), tint);
  // The insulation band of the south wall carries its wave: it crosses the band's centre line
  // again and again, so ink shows there, but not continuously.
  const double waveInk = inkAlong({500, -92.5}, {3000, -92.5});
  EXPECT_GT(waveInk, 0.02);
  EXPECT_LT(waveInk, 0.5);
  // The timber partition is cross-hatched: hatch ink along its middle, with white between.
  const double crossInk = inkAlong({3692, 300}, {3692, 2400});
  EXPECT_GT(crossInk, 0.05);
  EXPECT_LT(crossInk, 0.9);
  // Labels are written in the rooms: dark blue zone ink around the room name.
  int zoneInk = 0;
  for (double x = 1600; x < 2040; x += 4)
    for (double y = 1450; y < 1500; y += 4)
      if (pixel({x, y}) == QColor("#1F5FBF")) ++zoneInk;
  EXPECT_GT(zoneInk, 20);
}
