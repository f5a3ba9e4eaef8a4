#pragma once
// Pictures of views for the AI tools: render_plan draws a story's plan with a layer
// combination's layers and pen set, as an SVG page at paper size or a PNG made from it.
//
// PNG needs painting, which lives above this library (workspace/paint) and needs a GUI
// application; the host installs a rasteriser at start-up. Without one the SVG text is answered
// instead, with the reason.
#include <functional>
#include <optional>
#include <string>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/tools/schema.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

class ProjectSession;

// PNG bytes of the view drawn `widthPx` wide on white; nullopt with `whyNot` set to the
// sentence the caller sees ("… SVG is returned instead.") when no PNG could be made.
using ViewRasteriser = std::function<std::optional<std::string>(const ViewResult& view, const DrawingStyle& style,
                                                                int widthPx, std::string& whyNot)>;

// Installs the rasteriser the picture tools use (an empty function removes it).
void setViewRasteriser(ViewRasteriser rasteriser);
ViewRasteriser viewRasteriser();

// PNG widths: the default and the bounds a given width is clamped to.
inline constexpr int kDefaultPictureWidth = 1600;
inline constexpr int kMinPictureWidth = 200;
inline constexpr int kMaxPictureWidth = 4000;

// ---- render_plan ----
Schema renderPlanArgs();
// The plan of `story` (id or name) with the layers and pen set of `combo` (id or name), at
// `scale` (the project's own by default); walls drawn in outline coarser than 1:100. Answers the
// PNG and "<title> 1:<scale> — <W> × <H> mm on paper.", or, when format is svg or no PNG could
// be made, that text (with the reason), a new line and the SVG. A `path` (.png or .svg) is
// written through `io` (nullptr: "Files cannot be written here."), its missing folders made;
// the host's write scope decides where. Refusals throw ToolRefusal.
ToolResult renderPlan(const Project& project, const Json& args, HostCommands* io);

// Registers render_plan (after the reports).
void registerRenderPlanTool(ToolRegistry& tools, ProjectSession& session);

}  // namespace harv
