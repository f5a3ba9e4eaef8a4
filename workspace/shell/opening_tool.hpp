#pragma once
// The Door (D) and Window (N) tools: moving over the plan finds the nearest wall of the story
// within 400 mm, the cursor's projection on it (on the 91 mm module with grid snap, kept
// inside the wall) is the opening's centre and the cursor's side its swing; a click places
// the opening with the tool's settings, stacked above or below the openings already in that
// span when it must be. Each placement is one undo step ("Add door" / "Add window").
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

// Walls farther than this from the cursor are not offered.
inline constexpr double kOpeningSearchMm = 400;
// With grid snap the centre moves in steps of this along the wall.
inline constexpr double kOpeningStepMm = 91;

// Where a click would put an opening.
struct OpeningSpot {
  std::string wall;
  double t = 0;         // centre from the wall's start
  std::string swing;    // "out" on the outside (left of a→b), else "in"
};

// The spot for an opening `width` wide at `p` on `story`: the nearest wall whose reference
// line lies within 400 mm; nothing when there is none.
std::optional<OpeningSpot> openingSpot(const Project& project, std::string_view story, Point p, double width,
                                       bool gridSnap);

// A new door or window record at a spot, from the tool's settings (`defaults.door` /
// `defaults.window` merged over the built-in ones): size, sill, style, the product when the
// catalogue has it, fixed panel, U-value; doors also use, leaf and doma base unless a plain
// opening (which is "exterior" in an exterior wall, else "interior"); hinge left and the next
// mark.
Json newOpeningRecord(const Project& project, std::string_view kind, const Json& wall, const OpeningSpot& spot,
                      const Json& settings, const NewId& newId);

// Places a new opening (stacking it in the span when it must); returns the message to flash
// (empty when there is nothing to say). Throws std::invalid_argument when there is no room.
std::string placeOpening(Draft& draft, Json record);

class OpeningTool : public PlanTool {
 public:
  explicit OpeningTool(std::string kind) : kind_(std::move(kind)) {}

  std::string id() const override { return kind_; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override {
    spot_.reset();
    ghost_ = {};
  }
  Overlay overlay(const ToolContext&) const override { return ghost_; }
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

  const std::optional<OpeningSpot>& spot() const { return spot_; }

 private:
  // The opening drawn where a click would place it.
  Overlay ghost(const ToolContext& ctx) const;

  std::string kind_;
  std::optional<OpeningSpot> spot_;
  Overlay ghost_;
};

}  // namespace harv
