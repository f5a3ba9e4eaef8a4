#include "workspace/drawing/views.hpp"

#include "workspace/drawing/axis_marks.hpp"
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
  return key;
}

// The grid of a drawn plan: each axis dashed in the grid pen with a white bubble and its name
// at both ends. (The canvas draws its own, pickable axes.)
constexpr double kBubblePaper = 2.25;   // bubble radius, paper mm
constexpr double kAxisNameSize = 2.5;   // paper mm
constexpr int kGridPen = 9;

void drawGrid(const Project& project, std::string_view story, double S, std::vector<Primitive>& out) {
  const double r = kBubblePaper * S;
  for (const AxisMark& m : axisMarks(project, story, S)) {
    const double len = distance(m.a, m.b);
    if (len <= 0) continue;
    const Point d = (m.b - m.a) / len;
    Primitive line = Primitive::line("l-grid", kGridPen, {m.a, m.b});
    line.dash = {6, 1.2, 1, 1.2};
    line.el = m.id;
    out.push_back(std::move(line));
    for (const Point c : {m.a - d * r, m.b + d * r}) {
      Primitive bubble = Primitive::circle("l-grid", kGridPen, c, r, "#FFFFFF");
      bubble.el = m.id;
      out.push_back(std::move(bubble));
      Primitive name = Primitive::label("l-grid", kGridPen, c, m.name, kAxisNameSize, TextAnchor::Middle);
      name.baseline = TextBaseline::Middle;
      name.mono = true;
      name.el = m.id;
      out.push_back(std::move(name));
    }
  }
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
    if (!prims.empty()) drawGrid(project, story, options.S, prims);
    return std::make_shared<const ViewResult>(makeView(std::move(prims), planTitle(project, story)));
  });
}

}  // namespace harv
