/*
 * Holds the plan tools by id and the small helpers they share. The registry's constructor creates
 * the tools once and keeps them for its own lifetime, so a tool's state survives switching to
 * another one and back. The remaining functions turn a drawn step into typed-input fields, layer
 * the workspace's tool settings over the built-in ones, write those settings back through the
 * store, and map a key press to a tool id that can be given to resolve.
 */
#include "workspace/shell/plan_tool.hpp"

#include <QtCore/qnamespace.h>

#include <cmath>
#include <numbers>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/store.hpp"

#include "workspace/shell/annotation_tool.hpp"
#include "workspace/shell/arrow_tool.hpp"
#include "workspace/shell/drafting_tool.hpp"
#include "workspace/shell/edit_tools.hpp"
#include "workspace/shell/opening_tool.hpp"
#include "workspace/shell/room_edit_tools.hpp"
#include "workspace/shell/hatch_tool.hpp"
#include "workspace/shell/room_tool.hpp"
#include "workspace/shell/slab_tool.hpp"
#include "workspace/shell/wall_edit_tools.hpp"
#include "workspace/shell/wall_tool.hpp"

namespace harv {

PlanToolRegistry::PlanToolRegistry() {
  add(std::make_unique<ArrowTool>());
  add(std::make_unique<WallTool>());
  add(std::make_unique<WallClickTool>(WallClickTool::Kind::Split));
  add(std::make_unique<WallClickTool>(WallClickTool::Kind::Trim));
  add(std::make_unique<WallAdjustTool>());
  add(std::make_unique<WallIntersectTool>());
  add(std::make_unique<WallOffsetTool>());
  add(std::make_unique<DragTool>());
  add(std::make_unique<RotateTool>());
  add(std::make_unique<MirrorTool>());
  add(std::make_unique<PasteTool>());
  add(std::make_unique<MultiplyTool>());
  add(std::make_unique<OpeningTool>("door"));
  add(std::make_unique<OpeningTool>("window"));
  add(std::make_unique<RoomTool>());
  add(std::make_unique<HatchTool>(true));
  add(std::make_unique<HatchTool>(false));
  add(std::make_unique<RoomSeparatorTool>());
  add(std::make_unique<RoomSplitTool>());
  add(std::make_unique<SlabTool>());
  add(std::make_unique<SlabHoleTool>());
  for (const DraftToolEntry& entry : draftTools()) add(std::make_unique<DraftingTool>(entry));
  add(std::make_unique<DimensionTool>());
  add(std::make_unique<TextTool>());
  add(std::make_unique<LevelMarkTool>());
  add(std::make_unique<LabelTool>());
  add(std::make_unique<MarkerTool>(true));
  add(std::make_unique<MarkerTool>(false));
}
PlanToolRegistry::~PlanToolRegistry() = default;

// The id is read before the pointer is moved into the map. A second tool with the same id replaces
// and destroys the first, so references handed out by resolve for that id stop being valid.
void PlanToolRegistry::add(std::unique_ptr<PlanTool> tool) {
  std::string id = tool->id();
  tools_[id] = std::move(tool);
}

PlanTool& PlanToolRegistry::resolve(std::string_view id) {
  auto it = tools_.find(id);
  return it != tools_.end() ? *it->second : arrow();
}

// Dereferences the lookup unchecked: it relies on the constructor having added a tool whose id is
// "arrow". resolve falls back on it, so that entry must stay.
PlanTool& PlanToolRegistry::arrow() { return *tools_.find(std::string_view("arrow"))->second; }

std::string trackerNumber(double v) {
  const double r = std::round(v * 10) / 10;
  std::string s = std::to_string(r);
  // std::to_string writes six decimals, so there is a point to stop the stripping: 1200 gives
  // "1200.000000", then "1200.", then "1200", while 12.34 ends as "12.3". A value such as -0.04
  // rounds to negative zero and would read "-0", which the last line turns into "0".
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::vector<TrackerField> stepFields(Point d, std::optional<double> lockedAngle) {
  const double len = std::hypot(d.x, d.y);
  // Degrees from -180 to 180, so a step of (0, -500) gives -90. A step of no length has no
  // direction and shows 0, unless an angle is locked.
  const double angle = lockedAngle ? *lockedAngle : (len > 0 ? std::atan2(d.y, d.x) * (180 / std::numbers::pi) : 0);
  return {{"L", tr("Distance"), trackerNumber(len), "mm"},
          {"A", tr("Angle"), trackerNumber(angle), "°"},
          {"dx", "Δx", trackerNumber(d.x), "mm"},
          {"dy", "Δy", trackerNumber(d.y), "mm"}};
}

Json toolSettings(const ToolContext& ctx, std::string_view kind) {
  const std::string key(kind);
  Json out = toolDefaults().value(key, Json::object());
  const JsonPtr& d = ctx.store.state().defaults;
  // The merge goes one level deep: a workspace value replaces the built-in one whole, even when
  // both are objects. Missing or malformed defaults leave the built-in settings as they are.
  if (d && d->is_object())
    if (auto it = d->find(key); it != d->end() && it->is_object())
      for (auto f = it->begin(); f != it->end(); ++f) out[f.key()] = f.value();
  return out;
}

void setToolSetting(Store& store, std::string_view kind, const char* key, const Json& value) {
  const JsonPtr& current = store.state().defaults;
  // Works on a copy and publishes it as a new shared object, so whoever still holds the old
  // defaults pointer sees no change.
  Json d = current && current->is_object() ? *current : Json::object();
  // Indexing creates a null entry for a kind not stored yet, which the next line makes an object.
  Json& settings = d[std::string(kind)];
  if (!settings.is_object()) settings = Json::object();
  if (value.is_null())
    settings.erase(key);
  else
    settings[key] = value;
  StateChange change;
  change.defaults = std::make_shared<const Json>(std::move(d));
  store.set(change);
}

std::string toolForKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_W: return "wall";
    case Qt::Key_C: return "column";
    case Qt::Key_B: return "beam";
    case Qt::Key_S: return "slab";
    case Qt::Key_R: return "roof";
    case Qt::Key_D: return "door";
    case Qt::Key_N: return "window";
    case Qt::Key_Z: return "zone";
    case Qt::Key_I: return "stair";
    case Qt::Key_M: return "dim";
    case Qt::Key_T: return "text";
    case Qt::Key_L: return "line2d";
    case Qt::Key_P: return "poly2d";
    case Qt::Key_X: return "section";
    default: return {};
  }
}

}  // namespace harv
