#pragma once
// The Slab tool (`slab`, key S). Its corners are clicked; a click within 3 pixels of the first
// point, a double-click or Enter finishes ("Add slab"), Esc cancels. Space+click inside the
// building outline makes or updates the story's floor from its walls ("Create floor from
// walls"), or the bounding rectangle of the wall outline under the click when the walls give
// no floor. With the mezzanine kind (`defaults.slab.kind` "mezzanine") the new slab is a
// mezzanine raised above FL ("Add mezzanine"), and Space+click covers the room under the
// click.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/shell/plan_tool.hpp"
#include "workspace/shell/room_edit_tools.hpp"

namespace harv {

inline constexpr std::string_view kLabelAddMezzanine = "Add mezzanine";

// The record of a new slab of the tool with `outline` on `story`, from the tool's settings
// (`defaults.slab`: thickness, top, kind, buildUp): a build-up is used only when the project has
// it (its total is the thickness). A mezzanine gets `mezzanine` {}, the default top when that is
// 300 or more (else 1,400) and "bu-fl01" (else the story's floor build-up).
Json newSlabRecord(const Project& project, std::string_view story, const Polygon& outline, const Json& settings,
                   const NewId& newId);

class SlabTool : public PointsTool {
 public:
  SlabTool() : PointsTool(true, 3) {}
  std::string id() const override { return "slab"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  bool takesSpaceClick() const override { return true; }

 protected:
  void finished(const std::vector<Point>& outline, ToolContext& ctx) override { addSlab(outline, ctx); }

 private:
  void addSlab(const Polygon& outline, ToolContext& ctx);
  void floorFromWalls(Point p, ToolContext& ctx);
  void mezzanineOverRoom(Point p, ToolContext& ctx);
};

}  // namespace harv
