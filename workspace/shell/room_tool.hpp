#pragma once
// The Room tool (`zone`), automatic geometry: moving over the plan previews the space closed by
// walls and room separators under the cursor; a click there makes a room seeded at the click
// ("Add room"), unless the space already has a room or is the outside.
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

// A doma room's concrete top below FL until the foundation gives the stem's top.
inline constexpr double kDefaultDomaTop = -150;

// The record of a new room of the tool at `seed` on `story`, from the tool's settings
// (`defaults.zone`: floor "floor" or "doma", level): "Room" / 部屋 (doma "Doma" / 土間), the next
// room number, the finishes and a 2,400 ceiling.
Json newRoomRecord(const Project& project, std::string_view story, Point seed, const Json& settings,
                   const NewId& newId);

class RoomTool : public PlanTool {
 public:
  std::string id() const override { return "zone"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override { preview_.clear(); }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 private:
  std::vector<std::vector<Point>> preview_;  // rings of the space under the cursor
};

}  // namespace harv
