#pragma once
// The wall editing tools that work on the selected walls: adjust (`walladjust`), intersect
// (`wallintersect`) and offset (`walloffset`). Each commits one undo step, flashes what the
// model says (or why it refused) and hands back to the Arrow tool; Esc cancels.
//
// Adjust: with walls selected, a click on a target — another wall, a beam (within half its
// width + 6 px) or a grid axis (within 6 px) — extends or shortens them to its line.
// Intersect: two walls, the one selected and a clicked one or two clicked one after the
// other, meet at the crossing of their lines.
// Offset: the selected walls (or a wall clicked first) move sideways by the pointer's
// distance across the first of them — rounded to 5 mm with snapping on — or by a typed
// distance; `defaults.walloffset.copy` makes a moved copy instead.
#include <optional>
#include <string>
#include <vector>

#include "workspace/geometry/point.hpp"
#include "workspace/shell/edit_tools.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

class Store;

// The walls among the selected elements, in selection order.
std::vector<std::string> selectedWalls(const Store& store);

// Trims the wall at `at` as one undo step "Trim wall" and flashes the result or the refusal.
void trimWallAt(Store& store, const std::string& wall, Point at);
// Intersects two walls as one undo step "Intersect walls" and flashes the result or the
// refusal.
void intersectWallPair(Store& store, const std::string& first, const std::string& second);
// Starts the Offset tool, for a moved copy with `copy`.
void startWallOffset(Store& store, bool copy);

// Click-on-a-wall tools: the wall under the pointer is shown pre-selected; Esc leaves for the
// Arrow tool.
class WallPickTool : public PlanTool {
 public:
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override { hover_.clear(); }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 protected:
  std::string hover_;
};

class WallAdjustTool : public WallPickTool {
 public:
  std::string id() const override { return "walladjust"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
};

class WallIntersectTool : public WallPickTool {
 public:
  std::string id() const override { return "wallintersect"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void cancel() override;

 private:
  std::string first_;  // the first clicked wall
};

class WallOffsetTool : public ClickTool {
 public:
  // Offsets snap to this step (mm) while snapping is on; smaller moves than kMinOffsetMm
  // are ignored.
  static constexpr double kOffsetStepMm = 5;
  static constexpr double kMinOffsetMm = 0.5;

  std::string id() const override { return "walloffset"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  std::vector<TrackerField> tracker(const ToolContext& ctx) const override;
  void typed(const std::string& field, double value, ToolContext& ctx) override;
  void cancel() override;

 protected:
  std::size_t clicks() const override { return 1; }
  std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const override;
  std::string label(const ToolContext& ctx) const override;
  bool idle(const std::vector<Point>& pts) const override;
  std::vector<std::pair<Point, Point>> guides(const std::vector<Point>&) const override { return {}; }
  bool fades() const override;
  void committed(ToolContext& ctx) override;

 private:
  // The offset for the pointer at `p` (or the typed one), 0 without a wall selected.
  double offsetAt(Point p, const ToolContext& ctx) const;

  std::optional<double> typed_;  // a typed distance being committed
  double current_ = 0;           // the offset at the pointer
  bool copy_ = false;            // as of the last event
  mutable std::string said_;     // the model's message of the last change worked out
};

}  // namespace harv
