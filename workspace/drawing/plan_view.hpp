#pragma once
// The plan of a story as the canvas shows it while editing: every feature's `plan` hook with
// its own elements of the story, then the outline of every element whose kind draws nothing
// of its own yet, so that whatever is in the model can be seen, picked and moved.
#include <string_view>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

std::vector<Primitive> planPrimitives(const Project& project, std::string_view story, const PlanOptions& options);

}  // namespace harv
