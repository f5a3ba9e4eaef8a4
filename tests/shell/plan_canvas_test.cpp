// The plan canvas's kept picture as the view moves: a pan scrolls it and paints only what it
// uncovers, a wheel zoom shows it scaled until the wheel rests; either way the canvas ends up
// showing what a redraw from scratch paints.
#include "workspace/shell/plan_canvas.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include "workspace/doc/store.hpp"
#include "workspace/drawing/axis_marks.hpp"

namespace {

// Of 480,000. Qt's dasher places the dashes of a line reaching far past the window from the
// window's edge, so after a pan the dashes of long dashed lines (grid axes) may sit a few pixels
// off those of a fresh redraw: a few hundred pixels on the sample's plan. A wrong shift of the
// kept picture changes every edge in the window, far more than that.
constexpr int kFewPixels = 1'000;

struct Canvas : ::testing::Test {
  harv::Store store;  // the sample house
  harv::PlanCanvas canvas{store};

  void SetUp() override {
    canvas.resize(800, 600);
    canvas.fit();
    canvas.zoomAt(QPointF(400, 300), 2);
  }

  QImage frame() {
    QImage img(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&img);
    canvas.paintPlan(painter);
    return img;
  }
  QImage fresh() {
    canvas.dropPlanPicture();
    return frame();
  }

  // Pixels differing by more than `tolerance` in a channel.
  static int differing(const QImage& a, const QImage& b, int tolerance = 0) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
            std::abs(qBlue(p) - qBlue(q)) > tolerance)
          ++n;
      }
    return n;
  }

  void wheel(int notches) {
    QWheelEvent e(QPointF(300, 200), QPointF(300, 200), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &e);
  }
};

}  // namespace

TEST_F(Canvas, APanPaintsWhatARedrawPaints) {
  frame();
  // Steps of a drag one way and another, and one farther than the window is wide.
  const QPointF steps[] = {{7, 0}, {0, -5}, {-13, 9}, {3, 3}, {40, -25}};
  for (const QPointF& step : steps) {
    canvas.panBy(step);
    const QImage panned = frame();
    // A wrong shift or a strip left unpainted changes thousands of pixels by far more; the
    // antialiasing of an edge at the same place a hair's breadth off may differ by a few levels.
    EXPECT_LE(differing(panned, fresh(), 64), kFewPixels) << step.x() << ", " << step.y();
  }
  canvas.panBy({900, 0});
  const QImage across = frame();
  EXPECT_LE(differing(across, fresh(), 64), kFewPixels);
}

TEST_F(Canvas, AWheelZoomShowsTheKeptPictureUntilTheWheelRests) {
  const QImage before = frame();
  const auto marks = harv::axisMarks(store.project(), "s-1f", 100);
  ASSERT_FALSE(marks.empty());
  wheel(1);
  wheel(1);
  EXPECT_TRUE(canvas.zoomSettling());
  const QImage mid = frame();
  // The kept picture scaled: a bubble's letter is where the new view puts the bubble's centre,
  // but the picture is not the one painted at this zoom.
  const QPoint c = canvas.toScreen(harv::bubbleCentre(marks.front(), false, canvas.mmPerPx())).toPoint();
  int ink = 0;
  for (int dx = -3; dx <= 3; ++dx)
    for (int dy = -3; dy <= 3; ++dy)
      if (mid.pixelColor(c + QPoint(dx, dy)).lightness() < 200) ++ink;
  EXPECT_GT(ink, 0);
  EXPECT_NE(differing(mid, before), 0);

  canvas.settleZoom();
  EXPECT_FALSE(canvas.zoomSettling());
  const QImage settled = frame();
  EXPECT_GT(differing(settled, mid), 0);
  EXPECT_EQ(differing(settled, fresh()), 0);
}
