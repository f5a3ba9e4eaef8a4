#pragma once
// Driving a plan canvas as a user does: real pointer and key events at model points.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "workspace/doc/store.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace harv::testing {

class PlanEvents {
 public:
  explicit PlanEvents(PlanCanvas& canvas) : canvas_(canvas) {}

  QPoint at(Point p) const { return canvas_.toScreen(p).toPoint(); }
  // A pointer move as the window system sends it (QTest's own skips widgets not on screen).
  void moveToPx(QPoint p, Qt::KeyboardModifiers m = {}) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), canvas_.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton, m);
    QApplication::sendEvent(&canvas_, &e);
  }
  void moveTo(Point p, Qt::KeyboardModifiers m = {}) { moveToPx(at(p), m); }
  void press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(&canvas_, Qt::LeftButton, m, p); }
  void release(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(&canvas_, Qt::LeftButton, m, p); }
  // A move there, then a press and a release.
  void click(Point p, Qt::KeyboardModifiers m = {}) {
    moveTo(p, m);
    press(at(p), m);
    release(at(p), m);
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&canvas_, k, m); }
  void type(const char* text) { QTest::keyClicks(&canvas_, text); }

 private:
  PlanCanvas& canvas_;
};

// Both snaps off, so every point lands where the pointer is; optionally a tool chosen.
inline void snapsOff(Store& store, const char* tool = nullptr) {
  StateChange off;
  off.snap = false;
  off.snapObj = false;
  if (tool) off.tool = tool;
  store.set(off);
}

}  // namespace harv::testing
