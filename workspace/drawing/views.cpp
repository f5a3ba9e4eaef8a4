#include "workspace/drawing/views.hpp"

#include "workspace/drawing/declutter.hpp"
#include "workspace/drawing/grid_plan.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/model/snap_index.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

// The memo's key besides the project: the story and every option that changes the drawing.
std::string viewKey(std::string_view story, const PlanOptions& o) {
  std::string key(story);
  key += '\x1f';
  key += std::to_string(o.S);
  key += o.colour ? 'c' : 'b';
  key += o.permit ? 'p' : '-';
  key += o.kitchenAnno ? 'k' : '-';
  key += o.openingTags;
  key += '\x1f';
  key += o.wallDetail;
  key += o.sheet ? 's' : '-';
  key += o.declutter ? 'd' : '-';
  key += o.beams ? 'b' : '-';
  key += o.columnCross ? 'x' : '-';
  return key;
}

}  // namespace

std::string planTitle(const Project& project, std::string_view story) {
  const Json* record = findStory(project, story);
  return (record ? storyName(*record) : std::string(story)) + " plan";
}

std::shared_ptr<const ViewResult> planView(const Project& project, std::string_view story,
                                           const PlanOptions& options) {
  static StoryMemo<ViewResult> memo;
  return memo.get(project, viewKey(story, options), [&] {
    std::vector<Primitive> prims = planPrimitives(project, story, options);
    // The grid frames what is drawn: a storey with nothing on it stays an empty view.
    if (!prims.empty()) drawPlanGrid(project, story, options, prims);
    if (options.declutter) prims = declutterLabels(std::move(prims), options);
    return std::make_shared<const ViewResult>(makeView(std::move(prims), planTitle(project, story)));
  });
}

}  // namespace harv
