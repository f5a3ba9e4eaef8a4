#pragma once
// The Document tools of the plan: Dimension (`dim`), Text (`text`), Level mark (`levelmark`),
// Label (`label`), and the Section (`section`) and Elevation (`elevation`) markers. Each makes
// its element through the kind's create_element template (so the defaults are the same as the
// tool interface's), one undo step per element, and draws the element it is about to make as
// its ghost with the annotation plan drawing.
//
// Tool settings (`defaults.<tool>`, edited by AnnotationSettings in the Info Box):
//   text       text, size, angle
//   levelmark  offset, label
//   label      head (arrow | dot | none), mode (text | auto), text, size
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/shell/plan_tool.hpp"
#include "workspace/shell/room_tool.hpp"

class QComboBox;
class QFormLayout;
class QLineEdit;

namespace harv {

// Makes an element of `kind` on the current story through create_element's path (template,
// story, validation) as one undo step labelled `label` and selects it; a refusal is flashed and
// changes nothing. Returns whether the project changed.
bool addFromTemplate(ToolContext& ctx, std::string_view label, std::string_view kind, const Json& fields);

// A dimension point this close to a wall end or an opening jamb links to it, screen pixels.
inline constexpr double kDimensionRefPx = 6;

// The new element of `kind` on `story` as the kind's template makes it from `fields` (no id),
// the fields given overriding the template's. Throws ToolRefusal when the template refuses.
Json annotationRecord(const Project& project, std::string_view story, std::string_view kind, const Json& fields);

// The link of a dimension point: {el, end} of the wall end ("a" | "b") or the opening jamb
// ("start" | "end") of `story` within `tolerance` of `p` (the nearest), else null.
Json dimensionRef(const Project& project, std::string_view story, Point p, double tolerance);

// The measuring direction of points: along x or y by the larger extent of the points, or
// along the first two points when `alongFirst` (and they differ).
Point measuringDirection(const std::vector<Point>& pts, bool alongFirst);

// The dimension line [p, q] of `pts` measured along `u` that passes through `through`.
std::pair<Point, Point> dimensionLine(const std::vector<Point>& pts, Point u, Point through);

// The Dimension tool: clicks add measured points (snapped); Enter, or a click on the last point
// again, with at least two points ends them, and the next click sets where the dimension line
// lies (Shift at that click: measured along the first two points, else horizontally or
// vertically by the points' main direction). Backspace drops the last point, Esc cancels.
class DimensionTool : public PlanTool {
 public:
  std::string id() const override { return "dim"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override;
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

  // True once the points are given and the next click sets the dimension line.
  bool placing() const { return placing_; }

 private:
  void commit(Point through, bool alongFirst, ToolContext& ctx);

  PolyInput points_{false, 2};
  std::vector<Point> placed_;  // the measured points while placing the line
  bool placing_ = false;
  bool shift_ = false;
  std::optional<Point> hover_;
};

// Asks the user for a text (nullopt when cancelled).
using AskText = std::function<std::optional<std::string>()>;

// The Text tool: a click places the settings' text at the snapped point with its size and
// angle; with no text set it asks for one (`ask`, a small input dialog by default).
class TextTool : public PlanTool {
 public:
  explicit TextTool(AskText ask = {});
  std::string id() const override { return "text"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override { hover_.reset(); }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 private:
  AskText ask_;
  std::optional<Point> hover_;
};

// The Level mark tool: a click places a level mark with the settings' offset and label.
class LevelMarkTool : public PlanTool {
 public:
  std::string id() const override { return "levelmark"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override { hover_.reset(); }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 private:
  std::optional<Point> hover_;
};

// The Label tool: clicks add the leader's points, the tip first; Enter or a click on the last
// point again ends (at least two points). In auto mode the label targets the element under
// the tip (the topmost that is not an annotation).
class LabelTool : public PlanTool {
 public:
  std::string id() const override { return "label"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override {
    leader_.clear();
    hover_.reset();
  }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 private:
  // The label's fields from the settings for a leader (target found under the tip).
  Json labelFields(const ToolContext& ctx, const std::vector<Point>& pts) const;
  void commit(const std::vector<Point>& pts, ToolContext& ctx);

  PolyInput leader_{false, 2};
  std::optional<Point> hover_;
};

// The Section and Elevation marker tools: two clicks a → b; the view looks to the left of
// a → b. The name is the template's next one ("A-A", "Elevation 1" …).
class MarkerTool : public PlanTool {
 public:
  explicit MarkerTool(bool section) : section_(section) {}
  std::string id() const override { return section_ ? "section" : "elevation"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override {
    a_.reset();
    hover_.reset();
  }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 private:
  bool section_;
  std::optional<Point> a_, hover_;
};

// The settings of the Text, Level mark and Label tools in the Info Box; shown while one of
// them is the active tool. Edits go to `defaults.<tool>` (no undo step).
class AnnotationSettings : public QWidget {
 public:
  explicit AnnotationSettings(Store& store, QWidget* parent = nullptr);
  ~AnnotationSettings() override;
  void refresh();

 private:
  // Stores one setting of the active tool; a null value removes it.
  void set(const char* key, const Json& value);
  void typedSetting(QLineEdit* field, const char* key);

  Store& store_;
  int subscription_ = 0;
  QFormLayout* form_;
  QLineEdit *text_, *size_, *angle_, *offset_, *label_;
  QComboBox *head_, *mode_;
};

}  // namespace harv
