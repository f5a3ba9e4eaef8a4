#pragma once
// The inspection hatch tools of the plan, "Floor hatch 床下点検口" (`hatch-floor`) and "Ceiling
// hatch 天井点検口" (`hatch-ceiling`): a click places a hatch at the snapped point with the tool's
// size, angle and insulation (`defaults.hatch-floor` / `defaults.hatch-ceiling`: w, d, angle,
// insulated), R turns the hatches placed next by 90°, and a hatch that lands over framing says
// so. The Info Box part of selected hatches: type, size with its presets, angle, insulated
// airtight and "Nudge clear".
//
// Corner and centre grips are not offered here: the Arrow tool moves a hatch by its centre as
// any element with an insertion point, and the size is typed in the Info Box.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/shell/plan_tool.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace harv {

// "Add floor access hatch" / "Add ceiling access hatch".
std::string hatchUndoLabel(bool floor);

class HatchTool : public PlanTool {
 public:
  explicit HatchTool(bool floor) : floor_(floor) {}
  std::string id() const override { return floor_ ? "hatch-floor" : "hatch-ceiling"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override { ghost_.reset(); }
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

  // The quarter turns R added to the tool's angle (0…3).
  int turns() const { return turns_; }

 private:
  // The record the tool would place at `p` (id left empty).
  Json hatchAt(const ToolContext& ctx, Point p) const;

  bool floor_;
  int turns_ = 0;
  std::optional<Point> ghost_;
};

// The Info Box part of selected hatches; it shows itself only while hatches are selected. Each
// change is one undo step on every selected hatch.
class HatchInfo : public QWidget {
 public:
  explicit HatchInfo(Store& store, QWidget* parent = nullptr);
  ~HatchInfo() override;

  std::vector<std::string> hatchIds() const;
  void refresh();

 private:
  void edit(std::string_view label, const std::function<void(Json&)>& change);
  void typedSize(QLineEdit* field, const char* key);

  Store& store_;
  int subscription_ = 0;
  QComboBox *type_, *preset_;
  QLineEdit *w_, *d_, *angle_;
  QCheckBox* insulated_;
  QPushButton* nudge_;
};

}  // namespace harv
