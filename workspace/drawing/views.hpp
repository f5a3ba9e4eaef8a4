#pragma once
// Views of the model as the pictures, sheets and exports take them: a story's plan as a
// ViewResult with its extent and name. Views are kept per project value, story and options, so
// asking again for an unchanged project costs nothing.
#include <memory>
#include <string>
#include <string_view>

#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

// "<story name> plan" (the id when the project has no such story).
std::string planTitle(const Project& project, std::string_view story);

// The plan of `story` drawn with `options` (planPrimitives), its extent (0–1,000 both ways when
// it has no primitives) and its title. The same project value, story and options give back the
// very same result.
std::shared_ptr<const ViewResult> planView(const Project& project, std::string_view story,
                                           const PlanOptions& options);

}  // namespace harv
