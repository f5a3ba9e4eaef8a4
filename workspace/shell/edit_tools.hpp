#pragma once
// The editing tools of the plan: drag, rotate, mirror, paste and multiply the selection by
// clicked points, and the copy / cut / paste keys. Every point is snapped as the plan snaps
// (Shift = 45° steps from the last point, Alt = free); each tool shows its result as a ghost,
// commits one undo step and hands back to the Arrow tool; Esc cancels.
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

// The copied elements ({"elements": [...]}, see clipboardOf). Setting it also puts the text
// on the system clipboard when the program has one.
class EditClipboard {
 public:
  void set(Json clip);
  const Json& get() const { return clip_; }
  bool empty() const;

 private:
  Json clip_ = Json::object();
};

// The program's clipboard, shared by the keys and the paste tool.
EditClipboard& appClipboard();

// The editing keys of the plan: Ctrl+C copy, Ctrl+X cut (one undo step), Ctrl+V paste (the
// paste tool), Ctrl+Shift+V paste in place (one undo step), Ctrl+U multiply, Ctrl+D drag,
// Ctrl+E rotate, Ctrl+M mirror; the wall editing tools: Ctrl+Alt+S split, Ctrl+Alt+T trim,
// Ctrl+- adjust (the selected walls), Ctrl+= intersect (two selected walls at once, else the
// tool), Ctrl+Alt+O offset, Ctrl+Alt+Shift+O offset a copy. True when the key was one of them.
bool editShortcut(const PlanKey& k, Store& store, EditClipboard& clip);

// What the tools share: the clicked points, the snapped pointer, the ghost, Esc, the hand-back
// to the Arrow tool.
class ClickTool : public PlanTool {
 public:
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void up(const PlanEvent&, ToolContext&) override {}
  bool key(const PlanKey& k, ToolContext& ctx) override;
  void cancel() override;
  Overlay overlay(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext&) const override { return {}; }
  void typed(const std::string&, double, ToolContext&) override {}

 protected:
  // The points the change needs; the last click commits.
  virtual std::size_t clicks() const = 0;
  virtual bool needsSelection() const { return true; }
  // The change for the given points (as many as clicks()) on the ids; returns the ids to
  // select afterwards (empty: the selection stays).
  virtual std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const = 0;
  // The undo step's name.
  virtual std::string label(const ToolContext& ctx) const = 0;
  // Whether the points make no change (e.g. a move of nothing).
  virtual bool idle(const std::vector<Point>& pts) const;
  // Guide lines over the plan for the points so far and the pointer.
  virtual std::vector<std::pair<Point, Point>> guides(const std::vector<Point>& pts) const;
  // The ghost fades the selection in its old place (not for tools that copy).
  virtual bool fades() const { return true; }
  // Called after the change was committed, before the hand-back to the Arrow tool.
  virtual void committed(ToolContext&) {}

  // Commits the change for `pts`, or flashes why not; hands back to the Arrow tool.
  void finish(std::vector<Point> pts, ToolContext& ctx);
  // Leaves for the Arrow tool without a change.
  void leave(ToolContext& ctx, const std::string& message);
  // The clicked points and the pointer, as far as they go.
  std::vector<Point> withPointer() const;

  std::vector<Point> pts_;
  std::optional<Point> cur_;

 private:
  Point snapped(const PlanEvent& e, ToolContext& ctx) const;
  struct Ghost {
    std::vector<Point> pts;
    std::vector<Primitive> prims;
  };
  mutable std::optional<Ghost> ghost_;
};

// Two clicks, base and target; typed L / A / Δx / Δy set the target from the base as with the
// Arrow tool.
class StepTool : public ClickTool {
 public:
  std::vector<TrackerField> tracker(const ToolContext& ctx) const override;
  void typed(const std::string& field, double value, ToolContext& ctx) override;
  void cancel() override;

 protected:
  std::size_t clicks() const override { return 2; }
  bool idle(const std::vector<Point>& pts) const override;
  std::optional<double> lockedAngle_;  // degrees
};

class DragTool : public StepTool {
 public:
  std::string id() const override { return "drag"; }
  std::string hint(const ToolContext& ctx) const override;

 protected:
  std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const override;
  std::string label(const ToolContext& ctx) const override;
};

// Copies of the selection `count` times along the clicked step: the first at one step, the
// last at count steps.
class MultiplyTool : public StepTool {
 public:
  std::string id() const override { return "multiply"; }
  std::string hint(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext& ctx) const override;
  void typed(const std::string& field, double value, ToolContext& ctx) override;
  void cancel() override;
  int count() const { return count_; }

 protected:
  std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const override;
  std::string label(const ToolContext& ctx) const override;
  bool fades() const override { return false; }

 private:
  int count_ = 1;
};

// Centre, a point of the reference direction, a point of the new direction; a typed A turns
// by that angle about the centre at once.
class RotateTool : public ClickTool {
 public:
  std::string id() const override { return "rotate"; }
  std::string hint(const ToolContext& ctx) const override;
  std::vector<TrackerField> tracker(const ToolContext& ctx) const override;
  void typed(const std::string& field, double value, ToolContext& ctx) override;

 protected:
  std::size_t clicks() const override { return 3; }
  std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const override;
  std::string label(const ToolContext& ctx) const override;
  bool idle(const std::vector<Point>& pts) const override;
  std::vector<std::pair<Point, Point>> guides(const std::vector<Point>& pts) const override;
  // The turn in degrees the points make.
  static double turnOf(const std::vector<Point>& pts);
};

// Two points of the mirror line.
class MirrorTool : public ClickTool {
 public:
  std::string id() const override { return "mirror"; }
  std::string hint(const ToolContext& ctx) const override;

 protected:
  std::size_t clicks() const override { return 2; }
  std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const override;
  std::string label(const ToolContext& ctx) const override;
  bool idle(const std::vector<Point>& pts) const override;
  std::vector<std::pair<Point, Point>> guides(const std::vector<Point>& pts) const override;
};

// The clipboard's elements follow the pointer by their lower left corner; a click places them
// on the current story.
class PasteTool : public ClickTool {
 public:
  explicit PasteTool(EditClipboard& clip = appClipboard()) : clip_(clip) {}
  std::string id() const override { return "paste"; }
  std::string hint(const ToolContext& ctx) const override;
  void down(const PlanEvent& e, ToolContext& ctx) override;
  void move(const PlanEvent& e, ToolContext& ctx) override;
  void cancel() override;

 protected:
  std::size_t clicks() const override { return 1; }
  bool needsSelection() const override { return false; }
  std::vector<std::string> edit(Draft& draft, const std::vector<Point>& pts, const ToolContext& ctx) const override;
  std::string label(const ToolContext&) const override;
  bool idle(const std::vector<Point>&) const override { return false; }
  std::vector<std::pair<Point, Point>> guides(const std::vector<Point>&) const override { return {}; }
  bool fades() const override { return false; }

 private:
  // The clipboard's lower left corner (of its elements' key points) as pasted in place.
  std::optional<Point> anchor(const ToolContext& ctx);

  EditClipboard& clip_;
  std::optional<Point> anchor_;
};

}  // namespace harv
