#pragma once
// The Wall tool and the wall split and trim tools.
//
// Wall tool (`wall`): the geometry of `defaults.wall` chooses what the clicks draw — "chain"
// adds a wall from the previous point at each click (a click on the first point closes the
// chain, a double-click or Esc ends it), "single" one wall from two clicks, "rect" four
// walls clockwise from two opposite corners. Clicks go through point snapping with Shift for
// 45° steps; typing an angle turns the direction, a length + Enter places the point at that
// distance. Each commit is one undo step ("Add wall", "Add rectangle of walls").
//
// Split (`wallsplit`) and trim (`walltrim`): a click picks the nearest wall within half its
// thickness + 6 px of its reference line and splits it at the snapped point, or trims away
// the part between the crossing walls around the click.
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

class Project;

class WallTool : public PlanTool {
 public:
  // A click within this of the first point closes a chain; shorter walls are not drawn; a
  // rectangle narrower than this in x or y is not drawn (all model mm).
  static constexpr double kCloseMm = 2;
  static constexpr double kMinWallMm = 1;
  static constexpr double kMinRectMm = 10;

  std::string id() const override { return "wall"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override;
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext& ctx) const override;
  void typed(const std::string& field, double value, ToolContext& ctx) override;

  // Whether a wall (or rectangle) is being drawn.
  bool drawing() const { return from_.has_value(); }

 private:
  using Segment = std::pair<Point, Point>;
  // The point of a click or pointer move: snapped, Shift-locked, on the typed direction.
  Point place(const PlanEvent& e, ToolContext& ctx) const;
  // A click (or typed point) at `p`.
  void click(Point p, ToolContext& ctx);
  // The walls that a click at `p` would add now.
  std::vector<Segment> pending(const ToolContext& ctx, Point p) const;
  void add(ToolContext& ctx, const std::vector<Segment>& walls);

  std::optional<Point> first_;  // start of the chain (or first corner)
  std::optional<Point> from_;   // the point the next wall starts from
  Point cur_;
  std::optional<double> angle_;  // typed direction, degrees

  struct Ghost {
    Point from, to;
    std::string geometry;
    std::vector<Primitive> prims;
  };
  mutable std::optional<Ghost> ghost_;
};

// The nearest wall of the current story on a visible, unlocked layer whose reference line
// lies within half its thickness + `px` screen pixels of `p`; empty when none.
std::string wallAt(const ToolContext& ctx, Point p, double px = 6);

// Split (`wallsplit`) and trim (`walltrim`): one click on a wall; Esc (or the Arrow tool)
// ends them.
class WallClickTool : public PlanTool {
 public:
  enum class Kind { Split, Trim };
  explicit WallClickTool(Kind kind) : kind_(kind) {}

  std::string id() const override { return kind_ == Kind::Split ? "wallsplit" : "walltrim"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override {
    hover_.clear();
    splitOnce_ = false;
  }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 private:
  Kind kind_;
  std::string hover_;  // the wall under the pointer
  bool splitOnce_ = false;
};

}  // namespace harv
