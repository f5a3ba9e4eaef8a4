#include "workspace/shell/plan_tool.hpp"

#include <QtCore/qnamespace.h>

#include "workspace/shell/arrow_tool.hpp"

namespace harv {

PlanToolRegistry::PlanToolRegistry() { add(std::make_unique<ArrowTool>()); }
PlanToolRegistry::~PlanToolRegistry() = default;

void PlanToolRegistry::add(std::unique_ptr<PlanTool> tool) {
  std::string id = tool->id();
  tools_[id] = std::move(tool);
}

PlanTool& PlanToolRegistry::resolve(std::string_view id) {
  auto it = tools_.find(id);
  return it != tools_.end() ? *it->second : arrow();
}

PlanTool& PlanToolRegistry::arrow() { return *tools_.find(std::string_view("arrow"))->second; }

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
