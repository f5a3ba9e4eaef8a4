#pragma once
// The Room tool (`zone`). Geometry "auto": moving over the plan previews the space closed by
// walls and room separators under the cursor; a click there makes a room seeded at the click
// ("Add room"), unless the space already has a room or is the outside. Geometry "poly": the
// room's corners are clicked and the polygon, clipped to the free space inside the building,
// becomes the room's fixed outline; Space+click still detects the room under the cursor.
//
// PolyInput is the clicking-in of corners that the room, slab, slab hole, separator and split
// tools share.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

struct RoomShape;

// A click this close to the first point (or again on the last one) finishes, screen pixels.
inline constexpr double kCloseClickPx = 3;

// The record of a new room of the tool at `seed` on `story`, from the tool's settings
// (`defaults.zone`: floor "floor" or "doma", level): "Room" / 部屋 (doma "Doma" / 土間 on the
// default doma level), the next room number, the finishes and a 2,400 ceiling.
Json newRoomRecord(const Project& project, std::string_view story, Point seed, const Json& settings,
                   const NewId& newId);

// Points clicked in one by one: the corners of a polygon (`closed`) or the points of a line.
// A click within kCloseClickPx of the first point of a polygon or on the last point again (a
// double click) finishes; Enter finishes; Backspace drops the last point; Esc drops them all.
class PolyInput {
 public:
  PolyInput(bool closed, std::size_t minPoints) : closed_(closed), min_(minPoints) {}
  enum class Step { None, Added, Finished, Cancelled };
  Step click(Point p, double mmPerPx);
  // Enter, Backspace and Esc; None for other keys (and for Esc with nothing drawn).
  Step key(int qtKey);
  void hover(Point p) { hover_ = p; }
  const std::vector<Point>& points() const { return pts_; }
  bool empty() const { return pts_.empty(); }
  bool enough() const { return pts_.size() >= min_; }
  void clear() {
    pts_.clear();
    hover_.reset();
  }
  // The points so far and the rubber band to the pointer.
  std::vector<Primitive> ghost() const;

 private:
  bool closed_;
  std::size_t min_;
  std::vector<Point> pts_;
  std::optional<Point> hover_;
};

// A tool's click into `input` at the snapped pointer: when it finishes the input, `done` gets
// the points (the input is cleared first).
using PointsDone = std::function<void(const std::vector<Point>&)>;
void polyClick(PolyInput& input, const PlanEvent& e, ToolContext& ctx, const PointsDone& done);
// A tool's key for `input`: Enter finishes (`done`), Backspace and Esc edit the points; Esc with
// nothing drawn goes back to the Arrow tool. True when the key was used.
bool polyKey(PolyInput& input, const PlanKey& k, ToolContext& ctx, const PointsDone& done);

// Points as a record's point list.
Json pointsRecord(const std::vector<Point>& pts);
// The outline of the room under p on the story (the smallest when rooms nest), or nullptr.
const RoomShape* roomUnder(const Project& project, std::string_view story, Point p);

// The pointer point as the drawing tools take it: snapped (grid and objects as set).
Point snappedPoint(const PlanEvent& e, ToolContext& ctx);
// Selects `ids` after a tool's change.
void selectIds(ToolContext& ctx, std::vector<std::string> ids);
// Switches back to the Arrow tool.
void backToArrow(ToolContext& ctx);

class RoomTool : public PlanTool {
 public:
  std::string id() const override { return "zone"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override {
    preview_.clear();
    corners_.clear();
  }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}
  bool takesSpaceClick() const override { return true; }

 private:
  void autoRoom(Point p, ToolContext& ctx);
  void polyRoom(const Polygon& drawn, ToolContext& ctx);

  std::vector<std::vector<Point>> preview_;  // rings of the space under the cursor
  PolyInput corners_{true, 3};
};

}  // namespace harv
