#pragma once
// The 2D drafting tools of the plan: Line (`line2d`), Arrow (`arrow2d`), Polyline (`poly2d`),
// Polygon (`polygon2d`), Fill (`fill2d`), Arc (`arc2d`), Circle (`circle2d`) and Revision cloud
// (`revcloud`). Arrow makes a `line2d` with an arrow head at its end; Polygon and Fill make a
// closed `poly2d`: they are tools, not kinds of their own. Each commit is one undo step and
// goes through the element templates of create_element, so a drawn element has the same
// defaults (layer, pen, cloud arc) as one made over the tool interface.
//
// Settings (the workspace's tool defaults): `draft2d` {pen, lineType} shared by every drafting
// tool; `polygon2d` and `fill2d` {fill, fillPen, fillBg, outline} (Fill defaults to the solid
// drafting fill, Polygon to none); `revcloud` {rev}. DraftingSettings shows them while a
// drafting tool is active.
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/shell/plan_tool.hpp"
#include "workspace/shell/room_tool.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

namespace harv {

enum class DraftShape { Line, Arrow, Polyline, Polygon, Fill, Arc, Circle, Cloud };

struct DraftToolEntry {
  DraftShape shape;
  const char* id;    // the tool id
  const char* kind;  // the element kind it makes
  const char* undo;  // the undo step's name
};

// The drafting tools in toolbox order.
const std::vector<DraftToolEntry>& draftTools();
// The drafting tool with this tool id, or nullptr.
const DraftToolEntry* draftTool(std::string_view toolId);

// The settings key the drafting tools share.
inline constexpr const char* kDraftSettings = "draft2d";

// The merged settings of a drafting tool: `draft2d` under the tool's own.
Json draftToolSettings(const ToolContext& ctx, const DraftToolEntry& entry);

// The fields of the element a tool makes from its clicked points with its settings (pen,
// lineType, fill, fillPen, fillBg, outline, rev); nothing when the points make no element (too
// few, no length, no radius, no sweep). Line and Arrow take a, b; Arc the centre, a point that
// sets the radius and start angle, and one that sets the end angle (degrees, counter-clockwise);
// Circle the centre and a point on it; the polygon tools the corners.
std::optional<Json> draftFields(DraftShape shape, const std::vector<Point>& pts, const Json& settings);

// The points a tool needs before it can make its element.
std::size_t draftMinPoints(DraftShape shape);

class DraftingTool : public PlanTool {
 public:
  explicit DraftingTool(const DraftToolEntry& entry);
  std::string id() const override { return entry_.id; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override {
    pts_.clear();
    corners_.clear();
    hover_.reset();
  }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

  // The points clicked so far.
  const std::vector<Point>& points() const { return polygonal() ? corners_.points() : pts_; }

 private:
  bool polygonal() const;
  bool closed() const;
  // The pointer point: snapped, Shift holding 45° steps from the last point.
  Point place(const PlanEvent& e, ToolContext& ctx) const;
  // Makes the element from `pts`; true when the project changed.
  bool commit(const std::vector<Point>& pts, ToolContext& ctx);

  DraftToolEntry entry_;
  PolyInput corners_;        // Polyline, Polygon, Fill, Revision cloud
  std::vector<Point> pts_;   // Line, Arrow, Arc, Circle
  std::optional<Point> hover_;
};

// The settings part of the Info Box for the drafting tools: pen (0–255; the palette 101–196),
// line type, and for Polygon and Fill the fill, fill pen, background and outline, for the
// Revision cloud its tag. It shows itself only while a drafting tool is active; a change sets
// the tool defaults (no undo step: the project does not change).
class DraftingSettings : public QWidget {
 public:
  explicit DraftingSettings(Store& store, QWidget* parent = nullptr);
  ~DraftingSettings() override;
  void refresh();

 private:
  // Sets `key` of the tool defaults `group` (null removes it).
  void setDefault(const std::string& group, const char* key, const Json& value);
  const DraftToolEntry* active() const;

  Store& store_;
  int subscription_ = 0;
  QFormLayout* form_;
  QSpinBox *pen_, *fillPen_;
  QComboBox *lineType_, *fill_;
  QLineEdit *fillBg_, *rev_;
  QCheckBox* outline_;
};

}  // namespace harv
