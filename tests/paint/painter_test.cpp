#include "workspace/paint/painter.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "workspace/doc/catalogue.hpp"
#include "workspace/paint/fonts.hpp"

using harv::Point;
using harv::Primitive;

namespace {

// A 1,000 mm square view at 1:100 painted 2,600 px wide: 100 px per paper mm, so one model mm
// is one pixel and model (x, y) is pixel (x + 800, 1800 − y).
class Paint : public ::testing::Test {
 protected:
  harv::Project project = harv::emptyProject();
  harv::DrawingStyle style = harv::drawingStyle(project, "ps-colour");
  QImage img;

  void paint(std::vector<Primitive> prims) {
    harv::ViewResult v;
    v.prims = std::move(prims);
    v.bbox = {0, 0, 1000, 1000};
    img = harv::renderView(v, style, 2600);
    ASSERT_EQ(img.size(), QSize(2600, 2600));
  }

  QColor at(Point p) const {
    return img.pixelColor(static_cast<int>(p.x) + 800, 1800 - static_cast<int>(p.y));
  }

  // The share of pixels in a model box that are not white.
  double inked(Point lo, Point hi) const {
    int ink = 0, all = 0;
    for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x)
      for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y, ++all)
        if (at({static_cast<double>(x), static_cast<double>(y)}) != QColor(Qt::white)) ++ink;
    return all ? static_cast<double>(ink) / all : 0;
  }

  static Primitive box(Point lo, Point hi, std::string fill,
                       std::optional<std::string> bg = std::nullopt) {
    return Primitive::poly("l-slab", std::nullopt, {{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}},
                           harv::PolyFill{std::move(fill), 10, std::move(bg), {}});
  }
};

constexpr int kRedWide = harv::pen::palette(4, 7);  // red, 1 mm

}  // namespace

TEST_F(Paint, ColoursAtProbePointsFollowThePenSet) {
  const std::vector<Primitive> prims = {
      box({0, 0}, {400, 400}, "f-solid-grey"),
      box({600, 0}, {1000, 400}, "f-solid-grey", "#1E6FD9"),
      Primitive::line("l-anno", kRedWide, {{0, 700}, {1000, 700}}),
      Primitive::line("l-elec", kRedWide, {{0, 550}, {1000, 550}}),  // hidden layer
      Primitive::circle("l-grid", harv::pen::grid, {200, 900}, 80, "#2E7D32"),
  };
  paint(prims);
  EXPECT_EQ(at({200, 200}), QColor("#D6D6D2"));  // the fill's own background
  EXPECT_EQ(at({800, 200}), QColor("#1E6FD9"));  // a colour drawing paints the poly's own
  EXPECT_EQ(at({500, 700}), QColor("#D32F2F"));
  EXPECT_EQ(at({500, 660}), QColor("#D32F2F"));  // 1 mm wide: 50 px each side
  EXPECT_EQ(at({500, 630}), QColor(Qt::white));
  EXPECT_EQ(at({500, 550}), QColor(Qt::white));
  EXPECT_EQ(at({200, 900}), QColor("#2E7D32"));

  style = harv::drawingStyle(project, "ps-bw");
  paint(prims);
  EXPECT_EQ(at({800, 200}), QColor("#D6D6D2"));  // no colour fills in black and white
  EXPECT_EQ(at({500, 700}), QColor("#000000"));
}

TEST_F(Paint, HolesStayOpenAndHatchesFollowTheirSpacing) {
  Primitive ring = box({0, 0}, {1000, 1000}, "f-solid-grey");
  ring.rings.push_back({{300, 300}, {700, 300}, {700, 700}, {300, 700}});
  paint({ring});
  EXPECT_EQ(at({100, 100}), QColor("#D6D6D2"));
  EXPECT_EQ(at({500, 500}), QColor(Qt::white));

  // 0.1 mm lines 1 mm apart cover about a tenth; a family finer than 0.15 mm is not drawn.
  paint({box({0, 0}, {1000, 1000}, "f-diag")});
  EXPECT_NEAR(inked({100, 100}, {900, 900}), 0.1, 0.03);
  style.fills.add(harv::Fill{"f-fine", "Fine", "#FFFFFF", {{45, 0.1, 0, {}}}, false, false});
  paint({box({0, 0}, {1000, 1000}, "f-fine")});
  EXPECT_EQ(inked({100, 100}, {900, 900}), 0);
}

TEST_F(Paint, DashesAreMeasuredInPaperMillimetres) {
  // A 0.5 mm pen, so that dashes measured in pen widths would come out half as long.
  Primitive dashed = Primitive::line("l-anno", harv::pen::palette(4, 5), {{0, 500}, {1000, 500}});
  dashed.dash = {3, 1.5};  // 300 px drawn, 150 px gap
  paint({dashed});
  EXPECT_EQ(at({150, 500}), QColor("#D32F2F"));
  EXPECT_EQ(at({375, 500}), QColor(Qt::white));
  EXPECT_EQ(at({600, 500}), QColor("#D32F2F"));
  EXPECT_EQ(at({825, 500}), QColor(Qt::white));
}

TEST_F(Paint, ArcsRunCounterClockwiseWithNorthUp) {
  // A quarter from east to north around (500, 500): the north-east is drawn, the south-west not.
  paint({Primitive::arc("l-open", kRedWide, {500, 500}, 300, 0, std::numbers::pi / 2)});
  EXPECT_EQ(at({500 + 300 / std::sqrt(2), 500 + 300 / std::sqrt(2)}), QColor("#D32F2F"));
  EXPECT_EQ(at({500 - 300 / std::sqrt(2), 500 - 300 / std::sqrt(2)}), QColor(Qt::white));
}

TEST_F(Paint, JapaneseTextUsesTheBundledFont) {
  if (QFile::exists("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf")) {
    EXPECT_EQ(harv::drawingFontFamily(), "IPAexGothic");
  }
  Primitive t = Primitive::label("l-zone", harv::pen::thin, {100, 400}, "平面図", 1);
  Primitive boxed =
      Primitive::label("l-zone", harv::pen::thin, {500, 800}, "洋室", 1, harv::TextAnchor::Middle);
  boxed.baseline = harv::TextBaseline::Middle;
  boxed.bg = true;
  paint({t, box({300, 700}, {700, 900}, "f-solid-grey"), boxed});
  // Three em squares of 100 px to the right of the insertion point, above the baseline.
  EXPECT_GT(inked({100, 400}, {400, 480}), 0.1);
  EXPECT_EQ(inked({0, 400}, {95, 500}), 0);
  EXPECT_EQ(inked({100, 300}, {400, 390}), 0);
  // The white box hides the grey fill around the centred text (below the glyphs, inside the box).
  EXPECT_EQ(at({405, 746}), QColor(Qt::white));
  EXPECT_EQ(at({350, 720}), QColor("#D6D6D2"));

  // Bold is drawn heavier than regular (the font has no bold face of its own).
  const double regular = inked({100, 390}, {400, 500});
  t.bold = true;
  paint({t});
  EXPECT_GT(inked({100, 390}, {400, 500}), 1.2 * regular);
}

TEST_F(Paint, ImagesOnlyFromEmbeddedPictures) {
  QImage red(2, 2, QImage::Format_RGB32);
  red.fill(QColor("#D32F2F"));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  const std::string url = "data:image/png;base64," + png.toBase64().toStdString();
  paint({Primitive::image("l-anno", {100, 100}, 200, 200, url)});
  EXPECT_EQ(at({200, 200}), QColor("#D32F2F"));
  EXPECT_EQ(at({350, 200}), QColor(Qt::white));
  paint({Primitive::image("l-anno", {100, 100}, 200, 200, "https://example.com/red.png")});
  EXPECT_EQ(at({200, 200}), QColor(Qt::white));
}

TEST_F(Paint, PngFileHasThePageSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("view.png");
  harv::ViewResult v = harv::makeView({Primitive::line("l-anno", 2, {{0, 0}, {3000, 1000}})}, "v");
  // 3,000 × 1,000 mm at 1:100 is a 46 × 26 mm page.
  ASSERT_TRUE(harv::writeViewPng(v, style, 920, path));
  const QImage back(path);
  EXPECT_EQ(back.size(), QSize(920, 520));
  EXPECT_EQ(back.dotsPerMeterX(), 20000);
  EXPECT_TRUE(harv::renderView(v, style, 0).isNull());
  EXPECT_FALSE(harv::writeViewPng(v, style, 920, dir.filePath("no/such/folder/view.png")));
}
