// render_plan with the painter's rasteriser installed: the sample house's 1F as a PNG of the
// asked width, its height by the page's aspect, with the drawing on it.
#include "workspace/paint/view_raster.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <cmath>
#include <regex>

#include "workspace/doc/sample_house.hpp"
#include "workspace/tools/render_tools.hpp"

namespace {

QImage decodePng(const harv::ToolResult& r) {
  for (const harv::Json& block : r.content)
    if (block.value("type", "") == "image") {
      EXPECT_EQ(block.value("mimeType", ""), "image/png");
      return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(block.value("data", ""))), "PNG");
    }
  return {};
}

std::string textOf(const harv::ToolResult& r) {
  for (const harv::Json& block : r.content)
    if (block.value("type", "") == "text") return block.value("text", "");
  return {};
}

struct ViewRaster : ::testing::Test {
  void SetUp() override { harv::setViewRasteriser(&harv::viewPng); }
  void TearDown() override { harv::setViewRasteriser({}); }
  harv::Project house = harv::sampleHouse();
};

TEST_F(ViewRaster, PngHasTheAskedWidthAndThePagesAspect) {
  struct Case {
    harv::Json widthPx;
    int width;
  } cases[] = {{800, 800}, {100, 200}, {9000, 4000}, {nullptr, 1600}};
  for (const Case& c : cases) {
    harv::Json args{{"story", "1F"}, {"combo", "lc-work"}};
    if (!c.widthPx.is_null()) args["widthPx"] = c.widthPx;
    const harv::ToolResult r = harv::renderPlan(house, args, nullptr);
    ASSERT_FALSE(r.isError);
    const QImage image = decodePng(r);
    ASSERT_FALSE(image.isNull()) << textOf(r);
    EXPECT_EQ(image.width(), c.width);
    // "<title> — <W> × <H> mm on paper."
    const std::string text = textOf(r);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex("1F plan 1:[0-9]+ — ([0-9.]+) × ([0-9.]+) mm on paper\\."))) << text;
    const double w = std::stod(m[1]), h = std::stod(m[2]);
    EXPECT_NEAR(image.height(), c.width * h / w, 1.0);
  }
}

TEST_F(ViewRaster, PngShowsTheDrawingOnWhite) {
  const QImage image = decodePng(harv::renderPlan(house, harv::Json{{"story", "1F"}, {"widthPx", 600}}, nullptr))
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  // The margin is white; the walls' outlines and hatches darken a part of the page (the grid
  // and the dimension chains around them take much of it, in light pens).
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
  int dark = 0, drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      dark += qGray(image.pixel(x, y)) < 128;
      drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    }
  EXPECT_GT(dark, image.width() * image.height() / 400);
  EXPECT_GT(drawn, image.width() * image.height() / 10);
}

TEST_F(ViewRaster, ViewPngReportsWhyNot) {
  harv::ViewResult view = harv::makeView({harv::Primitive::line("l-anno", 2, {{0, 0}, {1000, 1000}})}, "t");
  std::string whyNot;
  EXPECT_FALSE(harv::viewPng(view, harv::DrawingStyle{}, 0, whyNot));
  EXPECT_EQ(whyNot, "The drawing could not be turned into a PNG. SVG is returned instead.");
  whyNot.clear();
  const auto png = harv::viewPng(view, harv::DrawingStyle{}, 300, whyNot);
  ASSERT_TRUE(png);
  EXPECT_TRUE(whyNot.empty());
  EXPECT_EQ(png->substr(1, 3), "PNG");
}

}  // namespace
