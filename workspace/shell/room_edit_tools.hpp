#pragma once
// Tools that reshape rooms and floors on the plan: the Room separator tool (`roomsep`: a line
// of no thickness that splits the free space like a wall), the Split room tool (`roomsplit`:
// a line across the selected room makes a separator and a second room, through the action
// rooms.split) and the Slab hole tool (`slabhole`: a hole clicked corner by corner, or a
// room's outline by Space+click, appended to a slab's `holes`).
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/shell/plan_tool.hpp"
#include "workspace/shell/room_tool.hpp"

namespace harv {

class Store;

// Undo labels.
inline constexpr std::string_view kLabelAddSeparator = "Add room separator";
inline constexpr std::string_view kLabelSplitRoom = "Split room";
inline constexpr std::string_view kLabelAddSlabHole = "Add slab hole";

// Runs an edit action of the catalogue (rooms.split, rooms.outline…) as one undo step labelled
// `label`; a refusal changes nothing and is flashed. Returns the ids the action names (empty
// when it refused).
std::vector<std::string> runEditAction(Store& store, std::string_view label, std::string_view action,
                                       const Json& params);

// A tool that takes points one by one (a polygon's corners or a line's points, see PolyInput)
// and does its work with them when they are finished; Esc with nothing drawn goes back to the
// Arrow tool.
class PointsTool : public PlanTool {
 public:
  PointsTool(bool closed, std::size_t minPoints) : points_(closed, minPoints) {}
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override { points_.clear(); }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 protected:
  // The points are done.
  virtual void finished(const std::vector<Point>& pts, ToolContext& ctx) = 0;
  PolyInput points_;
};

// The points of a line drawn by the separator and split tools (2 or more; double-click or
// Enter ends, Backspace drops the last point, Esc cancels the line, then the tool).
class LineTool : public PointsTool {
 public:
  LineTool() : PointsTool(false, 2) {}
};

class RoomSeparatorTool : public LineTool {
 public:
  std::string id() const override { return "roomsep"; }
  std::string hint(const ToolContext& ctx) const override;

 protected:
  void finished(const std::vector<Point>& line, ToolContext& ctx) override;
};

class RoomSplitTool : public LineTool {
 public:
  std::string id() const override { return "roomsplit"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;

 protected:
  void finished(const std::vector<Point>& line, ToolContext& ctx) override;
};

class SlabHoleTool : public PointsTool {
 public:
  SlabHoleTool() : PointsTool(true, 3) {}
  std::string id() const override { return "slabhole"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  bool takesSpaceClick() const override { return true; }

 protected:
  void finished(const std::vector<Point>& hole, ToolContext& ctx) override;

 private:
  void addHole(const std::string& slab, const Polygon& hole, ToolContext& ctx);
};

}  // namespace harv
