#pragma once
// The plan canvas: the current story drawn from its primitives at the chosen pen set and
// layer combination, over the module grid and the named axes, with pan (middle button or
// Space + drag) and zoom (wheel at the pointer, + / −, Home fits). Pointer and key events go
// to the active plan tool; typed distances and angles go to the tool's tracker fields.
//
// The plan is painted into a kept picture, and only what the view shows of it (a spatial index
// of the primitives). A pan scrolls the picture and paints the strip it uncovers; during a
// wheel zoom the picture is shown scaled, and painted afresh once the wheel rests.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/snap.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/paint/paint_index.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

class Store;
class ArrowTool;

class PlanCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PlanCanvas(Store& store, QWidget* parent = nullptr);
  ~PlanCanvas() override;

  // ---- the view ----
  double mmPerPx() const { return mmPerPx_; }
  Point centre() const { return centre_; }
  void setView(Point centre, double mmPerPx);
  // Model point of a widget pixel and back (north up).
  Point toModel(QPointF screen) const;
  QPointF toScreen(Point p) const;
  // Zooms by `factor` (> 1 in) keeping the model point under `screen` in place.
  void zoomAt(QPointF screen, double factor);
  // Moves the plan by `delta` widget pixels (a pan drag).
  void panBy(QPointF delta);
  // Shows the story's axes and elements whole.
  void fit();

  // ---- tools ----
  PlanToolRegistry& tools() { return *tools_; }
  PlanTool& activeTool();
  ArrowTool& arrow();
  // The hint line text of the active tool.
  QString hint();
  // The typed input: the active field's key and what has been typed so far.
  std::string typedField();
  QString typedText() const { return typed_; }

  // What the active tool is given: the store, the view's scale, snapping, the story's axes.
  ToolContext context();

  // The primitives of the current story as drawn (for tests and the benchmark).
  const std::vector<Primitive>& primitives();

  // Paints the whole canvas (plan, grid, axes, overlay) onto `painter` of the widget's size.
  void paintPlan(QPainter& painter);
  // Forgets the picture of the plan kept between pointer moves (the benchmark's cold redraw).
  void dropPlanPicture() { baseKey_.reset(); }
  // Whether a wheel zoom is under way: the kept picture is shown scaled until the wheel rests.
  bool zoomSettling() const { return zoomSettle_.isActive(); }
  // Ends a wheel zoom now (the wheel rested): the plan is painted afresh.
  void settleZoom();

 Q_SIGNALS:
  void hintChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  SnapResult snap(Point raw, const SnapAsk& ask);
  PlanEvent event(const QMouseEvent& e) const;
  void storeChanged();
  void afterToolEvent();
  bool typedKey(QKeyEvent* event);
  void paintBase(QPainter& painter, const Overlay& overlay, const QRectF& area);
  void updateBase(const Overlay& overlay, qreal ratio);
  bool scrollBase(const Overlay& overlay, qreal ratio);
  void drawBase(QPainter& painter) const;
  void paintModule(QPainter& painter);
  void paintAxes(QPainter& painter, const Overlay& overlay);
  void paintOverlay(QPainter& painter, const Overlay& overlay);
  void paintTracker(QPainter& painter);

  Store& store_;
  int listener_ = 0;
  std::unique_ptr<PlanToolRegistry> tools_;
  std::string toolId_ = "arrow";
  Point centre_{3185, 2730};
  double mmPerPx_ = 20;
  bool fitted_ = false;
  std::string shownProjectId_;

  // What is drawn, kept until the project, story, pen set or combination changes.
  std::optional<Project> drawnProject_;
  std::string drawnStory_, drawnPenSet_, drawnCombo_;
  std::vector<Primitive> prims_;
  // The index of prims_, built when they are first painted.
  std::optional<PaintIndex> paintIndex_;
  std::vector<AxisMark> axisMarks_;
  bool primsValid_ = false;
  std::optional<SnapInput> snapInput_;
  std::uint64_t primsVersion_ = 0;

  // The picture of the plan under the overlay and what it shows: the key, and the view it was
  // painted at (a pan or zoom changes only the view).
  struct BaseKey {
    int width = 0, height = 0;
    double ratio = 1;
    std::uint64_t prims = 0;
    std::vector<std::string> fade, axes;
    bool showModule = true;
    std::optional<std::string> gridSet;
    std::string penSet, combo;
    friend bool operator==(const BaseKey&, const BaseKey&) = default;
  };
  std::optional<BaseKey> baseKey_;
  Point baseCentre_;
  double baseMmPerPx_ = 0;
  QImage base_;
  // Runs while the wheel turns; the plan is painted afresh when it times out.
  QTimer zoomSettle_;

  // Panning.
  std::optional<QPointF> panFrom_;
  bool space_ = false;
  QPointF lastScreen_;

  // Typed input.
  int typedIndex_ = 0;
  QString typed_;
  QString lastHint_;
};

}  // namespace harv
