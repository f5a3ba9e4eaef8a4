#pragma once
// The Arrow tool: selects, moves, stretches and reshapes elements directly in the plan.
// A press picks what is under the cursor (or a handle of the selection), a drag past the
// threshold moves it with snapping and the Ctrl / Shift / Alt constraints, typed L / A / Δx /
// Δy place it exactly, a release commits one undo step. A press on empty plan starts a
// marquee. Alt+click picks up an element's settings, Ctrl+Alt+click pastes them.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

class Project;

class ArrowTool : public PlanTool {
 public:
  // Element pick tolerance, handle pick radius, stretch hot-spot radius, drag threshold and
  // minimum marquee in screen pixels; the smallest move that commits in model mm; the
  // shortest time between two pre-selection updates.
  static constexpr double kPickPx = 6;
  static constexpr double kHandlePx = 7;
  static constexpr double kHotPx = 21;
  static constexpr double kDragPx = 4;
  static constexpr double kMarqueePx = 2;
  static constexpr double kMinMoveMm = 0.5;
  static constexpr std::chrono::milliseconds kHoverEvery{16};
  // Wall ends this close to a stretched end move with it when their walls are selected too.
  static constexpr double kJoinedEndMm = 2;

  enum class PickMode { Off, Pick, Inject };
  enum class Op { Move, End, Node, Insert, Offset };

  std::string id() const override { return "arrow"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent& e, ToolContext& ctx) override;
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override;
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext& ctx) const override;
  void typed(const std::string& field, double value, ToolContext& ctx) override;

  // The global pick mode (the Pick up / Inject buttons).
  void setPickMode(PickMode mode) { pick_ = mode; }
  PickMode pickMode() const { return pick_; }
  // The selected grid axes (ids).
  const std::vector<std::string>& axisSelection() const { return axisSel_; }

 private:
  enum class Mode { Press, Drag, Carry };
  struct Grab {
    std::string el;
    Handle handle;
  };
  struct Moving {
    Mode mode = Mode::Press;
    std::optional<Grab> grab;
    Point start;        // model mm, snapped
    Point cur;          // model mm, constrained
    Point startScreen;  // pixels
    std::vector<std::string> ids;
    Op op = Op::Move;
    bool selectOnly = false;
    std::vector<Grab> joined;  // ends of other selected walls at the grabbed end: they go with it
  };
  struct Marquee {
    Point start, cur;
    Point startScreen, curScreen;
    bool add = false;
  };
  struct Pre {
    std::string el;
    std::vector<Handle> handles;
    int hot = -1;
  };

  // Grid axes: picked by their bubbles and lines, dragged across themselves.
  struct AxisDrag {
    std::vector<std::string> ids;
    std::string grabbed;
    Point start;
    Point startScreen;
    bool dragging = false;
    double offset = 0;  // mm along the grabbed axis's normal
  };
  std::string axisAt(const PlanEvent& e, const ToolContext& ctx, double extraPx, bool lines) const;
  bool pressAxis(const PlanEvent& e, ToolContext& ctx, double extraPx, bool lines);
  void dragAxis(const PlanEvent& e, ToolContext& ctx);
  void commitAxes(ToolContext& ctx);
  void deleteAxes(ToolContext& ctx);

  void startMove(const ToolContext& ctx, Point start, Point screen, std::optional<Grab> grab, bool selectOnly);
  void constrain(const PlanEvent& e, ToolContext& ctx);
  void commit(ToolContext& ctx);
  void pickUp(const std::string& id, ToolContext& ctx);
  void inject(const std::string& id, ToolContext& ctx);
  void updateHover(const PlanEvent& e, ToolContext& ctx);
  bool deleteNodeKey(ToolContext& ctx);
  void cycle(int step, ToolContext& ctx);
  std::vector<Grab> selectionHandles(const ToolContext& ctx) const;
  std::string moveWhat(const ToolContext& ctx) const;
  std::string label(const ToolContext& ctx) const;
  // The change of the running move as a recipe on a draft.
  void runEdit(Draft& draft) const;

  std::optional<Moving> move_;
  std::optional<Marquee> marquee_;
  std::vector<std::string> stack_;
  int stackAt_ = 0;
  std::optional<Grab> hover_;
  std::optional<Pre> pre_;
  std::optional<double> lockedAngle_;  // degrees
  bool shift_ = false, alt_ = false, ctrl_ = false;
  Point lastRaw_;
  PickMode pick_ = PickMode::Off;
  std::optional<std::string> picked_;  // the element whose settings were picked up
  Json pickedSettings_;
  std::chrono::steady_clock::time_point lastHover_{};
  std::vector<std::string> axisSel_;
  std::optional<AxisDrag> axisDrag_;

  // The ghost of the running move, kept until its inputs change.
  struct Ghost {
    Point start, cur;
    std::vector<std::string> ids;
    Op op = Op::Move;
    std::vector<Primitive> prims;
  };
  mutable std::optional<Ghost> ghost_;
};

}  // namespace harv
