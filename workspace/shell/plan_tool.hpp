#pragma once
// The contract every plan tool follows. The canvas turns pointer and key events into model
// points and hands them to the active tool; the tool answers with the hint line, an overlay
// to draw over the plan and its typed-input fields, and commits each change through the
// store as one undo step.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/drawing/primitive.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/snap.hpp"
#include "workspace/drawing/axis_marks.hpp"

namespace harv {

class Store;

enum class PointerButton { Left, Middle, Right };

struct PlanEvent {
  Point p;       // model mm
  Point screen;  // pixels
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool space = false;  // Space held (tools that take Space+click detect what lies under it)
  PointerButton button = PointerButton::Left;
};

struct PlanKey {
  int key = 0;  // Qt::Key
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// What a tool asks of snapping beyond the point itself.
struct SnapAsk {
  double tolerancePx = 10;
  std::vector<std::string> exclude;
  bool alt = false;
  bool shift = false;
  std::optional<Point> previous;
};

struct ToolContext {
  Store& store;
  // Model millimetres per screen pixel.
  std::function<double()> mmPerPx;
  std::function<SnapResult(Point raw, const SnapAsk&)> snap;
  // The plan scale denominator.
  double scale = 100;
  // The grid axes drawn on the current story (kept by the canvas until the project changes).
  std::function<const std::vector<AxisMark>&()> axes;
};

struct OverlayHandles {
  std::vector<Point> pts;
  int hot = -1;  // index into pts
};

// Drawn over the plan: ghost primitives, the ids of elements shown faded in their old place,
// guide lines, marks (snap points), a marquee box, handles, a pre-selected element, the
// selected grid axes.
struct Overlay {
  std::vector<Primitive> prims;
  std::vector<std::string> fade;
  std::vector<std::pair<Point, Point>> lines;
  std::vector<Point> marks;
  std::optional<std::pair<Point, Point>> marquee;
  OverlayHandles handles;
  std::optional<std::string> pre;
  std::vector<std::string> axes;  // grid axes shown selected
};

// A typed-input field of a running operation.
struct TrackerField {
  std::string key;    // "L", "A", "dx", "dy"
  std::string label;  // shown
  std::string value;  // as typed or as the operation stands
  std::string unit;   // "mm", "°"
};

class PlanTool {
 public:
  virtual ~PlanTool() = default;
  virtual std::string id() const = 0;
  // The hint line text (in the interface language).
  virtual std::string hint(const ToolContext& ctx) const = 0;
  virtual void down(const PlanEvent& e, ToolContext& ctx) = 0;
  virtual void move(const PlanEvent& e, ToolContext& ctx) = 0;
  virtual void up(const PlanEvent& e, ToolContext& ctx) = 0;
  // True when the tool consumed the key.
  virtual bool key(const PlanKey& k, ToolContext& ctx) = 0;
  virtual void cancel() = 0;
  virtual Overlay overlay(const ToolContext& ctx) const = 0;
  virtual std::vector<TrackerField> tracker(const ToolContext& ctx) const = 0;
  virtual void typed(const std::string& field, double value, ToolContext& ctx) = 0;
  // True when Space+click belongs to the tool instead of panning the view.
  virtual bool takesSpaceClick() const { return false; }
};

// Tool ids to tools; an id without a tool resolves to the Arrow tool.
class PlanToolRegistry {
 public:
  PlanToolRegistry();
  ~PlanToolRegistry();
  void add(std::unique_ptr<PlanTool> tool);
  PlanTool& resolve(std::string_view id);
  PlanTool& arrow();

 private:
  std::map<std::string, std::unique_ptr<PlanTool>, std::less<>> tools_;
};

}  // namespace harv

namespace harv {

// A number as the typed-input fields show it: at most one decimal, no trailing zeros.
std::string trackerNumber(double v);
// The typed-input fields of a step `d` from a base point: L distance, A angle (the locked one
// when set), Δx, Δy.
std::vector<TrackerField> stepFields(Point d, std::optional<double> lockedAngle);

// A drawing tool's settings: the workspace's `defaults.<kind>` over the built-in ones.
Json toolSettings(const ToolContext& ctx, std::string_view kind);
// Sets `key` of the workspace's `defaults.<kind>` (null removes it); no undo step, the project
// does not change.
void setToolSetting(Store& store, std::string_view kind, const char* key, const Json& value);

// The tool of a single-key shortcut of the plan (W wall, C column, B beam, S slab, R roof,
// D door, N window, Z zone, I stair, M dim, T text, L line2d, P poly2d, X section); empty
// for any other key.
std::string toolForKey(int qtKey);

}  // namespace harv
