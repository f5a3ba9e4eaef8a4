/*
 * Draws the plan of one story and answers it as a PNG or as SVG text, saving it to a file on
 * request. The arguments are checked first; then the plan is built at the chosen scale, reduced to
 * the primitives the style draws, framed again and passed to the rasteriser or the SVG writer.
 * When a PNG was wanted but none can be made, the answer falls back to SVG with the reason instead
 * of refusing. The rasteriser is shared by the whole process and guarded by a mutex, and it is
 * looked up anew for each render that wants a PNG.
 */
#include "workspace/tools/render_tools.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/svg.hpp"
#include "workspace/drawing/views.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/session.hpp"

namespace harv {
namespace {

std::mutex rasteriserMutex;
ViewRasteriser currentRasteriser;

constexpr const char* kNoRasteriser = "PNG needs the app window. SVG is returned instead.";
constexpr const char* kNotRasterised = "The drawing could not be turned into a PNG. SVG is returned instead.";

// Scales outside these bounds are no drawing scale.
constexpr double kMinScale = 1;
constexpr double kMaxScale = 10'000;

// An explicit null counts as absent, so an optional argument sent as null gets its default. The
// pointer leads into args and is valid only while args lives unchanged.
const Json* arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

// An empty result stands for "not given", whether the key was missing, null or trimmed to nothing;
// a value of another type is refused rather than ignored.
std::string textArg(const Json& args, const char* key) {
  const Json* v = arg(args, key);
  if (!v) return {};
  if (!v->is_string()) refuse(std::string(key) + " must be a text.");
  return trimmed(v->get<std::string>());
}

// `id "name", …` of every layer combination.
std::string comboList(const Project& project) {
  std::vector<std::string> items;
  if (const Json& combos = project.get("layerCombos"); combos.is_array())
    for (const Json& c : combos)
      if (c.is_object()) items.push_back(textField(c, "id") + " \"" + textField(c, "name") + "\"");
  return joined(items, ", ");
}

// The combination given by id or case-insensitive name.
const Json& requireCombo(const Project& project, const std::string& given) {
  // The answer is a reference into the project's own list, and renderPlan keeps its address while
  // it draws, so the project must stay unchanged until then.
  const Json& combos = project.get("layerCombos");
  if (combos.is_array()) {
    // One full pass over the ids comes before the names, so an exact id wins even when an earlier
    // combination carries the same text as its name.
    for (const Json& c : combos)
      if (c.is_object() && textField(c, "id") == given) return c;
    const std::string wanted = lowerAscii(given);
    for (const Json& c : combos)
      if (c.is_object() && lowerAscii(textField(c, "name")) == wanted) return c;
  }
  refuse("No layer combination \"" + given + "\". Combinations: " + comboList(project) + ".");
}

// The given scale denominator, else the project's.
double scaleArg(const Project& project, const Json& args) {
  const Json* v = arg(args, "scale");
  if (!v) {
    const Json& own = project.get("scale");
    // A project scale that is missing, not a number or not positive gives 100. The bounds of 1 to
    // 10,000 apply only to a scale given in the arguments.
    return own.is_number() && own.get<double>() > 0 ? own.get<double>() : 100;
  }
  // A value that is not a number becomes 0, which lies below kMinScale, so the one test below
  // refuses wrong types and wrong ranges alike.
  const double s = v->is_number() ? v->get<double>() : 0;
  if (!std::isfinite(s) || s < kMinScale || s > kMaxScale)
    refuse("scale must be a scale denominator from 1 to 10,000 (100 for 1:100).");
  return s;
}

int widthArg(const Json& args) {
  const Json* v = arg(args, "widthPx");
  if (!v) return kDefaultPictureWidth;
  if (!v->is_number() || !std::isfinite(v->get<double>())) refuse("widthPx must be a number of pixels.");
  // Widths out of range are moved to the nearest bound, not refused: 100 becomes 200 and 9,000
  // becomes 4,000. The finite check has to come first, because NaN would pass through the clamp
  // and cannot be rounded to an int.
  const double w = std::clamp(v->get<double>(), double(kMinPictureWidth), double(kMaxPictureWidth));
  return static_cast<int>(std::lround(w));
}

// Writes the picture through the Host: the path joins the write scope (document files only),
// its folder is made when missing. Host refusals are the caller's answer.
void writePicture(HostCommands* io, const std::string& path, const std::string& bytes, bool png) {
  if (!io) refuse("Files cannot be written here.");
  try {
    io->call("allow_paths", Json{{"paths", Json::array({path})}});
    // Either slash ends the folder part. A bare file name has no folder to make, and "/plan.svg"
    // is cut at 0, which would leave an empty folder name, so both skip the folder step.
    const std::size_t cut = path.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0) {
      const std::string folder = path.substr(0, cut);
      if (!io->call("fs_exists", Json{{"path", folder}}).get<bool>()) io->call("fs_mkdir", Json{{"path", folder}});
    }
    if (png)
      io->call("fs_write_bytes", Json{{"path", path}, {"base64", base64(bytes)}});
    else
      io->call("fs_write_text", Json{{"path", path}, {"text", bytes}});
  } catch (const HostError& e) {
    refuse(e.what());
  }
}

}  // namespace

void setViewRasteriser(ViewRasteriser rasteriser) {
  std::lock_guard lock(rasteriserMutex);
  currentRasteriser = std::move(rasteriser);
}

// Answers a copy taken under the lock, so the drawing itself runs unlocked and a rasteriser
// installed meanwhile affects only later renders.
ViewRasteriser viewRasteriser() {
  std::lock_guard lock(rasteriserMutex);
  return currentRasteriser;
}

Schema renderPlanArgs() {
  return Schema::object(
      {req("story", Schema::string().describe("story id or name, e.g. \"1F\"")),
       opt("combo", Schema::string().describe("layer combination id or name (default: the layers marked visible)")),
       opt("format", Schema::enumOf({"png", "svg"}).describe("png (default) or svg")),
       opt("widthPx", Schema::number().describe("PNG width in pixels, 200–4,000 (default 1,600)")),
       opt("scale", Schema::number().describe("scale denominator, e.g. 50 for 1:50 (default: the project's)")),
       opt("path", Schema::string().describe("absolute file path ending .png or .svg to save the picture"))});
}

ToolResult renderPlan(const Project& project, const Json& args, HostCommands* io) {
  const Json* storyArg = arg(args, "story");
  const std::string story = requireStory(project, storyArg ? *storyArg : Json());
  const std::string comboGiven = textArg(args, "combo");
  const Json* combo = comboGiven.empty() ? nullptr : &requireCombo(project, comboGiven);
  const std::string comboId = combo ? textField(*combo, "id") : std::string();
  const std::string format = textArg(args, "format");
  if (!format.empty() && format != "png" && format != "svg") refuse("format must be png or svg.");
  std::string path = textArg(args, "path");
  if (!path.empty() && !endsWithNoCase(path, ".png") && !endsWithNoCase(path, ".svg"))
    refuse("The path must end with .png or .svg.");
  const double scale = scaleArg(project, args);
  const int widthPx = widthArg(args);

  // Without a combination, or with one that names no pen set, ps-colour is asked for. The style
  // then takes the id of the record that was found.
  const std::string penSetId = combo && !textField(*combo, "penSet").empty() ? textField(*combo, "penSet") : "ps-colour";
  const Json* penSet = findPenSet(project, penSetId);
  if (!penSet) refuse("The project has no pen set.");
  const DrawingStyle style = drawingStyle(project, textField(*penSet, "id"), comboId, scale);

  PlanOptions options;
  options.S = scale;
  options.colour = style.colour;
  const std::shared_ptr<const ViewResult> plan = planView(project, story, options);
  // The picture holds what the combination shows, framed by it.
  std::vector<Primitive> shown;
  // The plan is shared and const, so the primitives to show are copied out of it and the plan
  // itself stays whole.
  shown.reserve(plan->prims.size());
  for (const Primitive& p : plan->prims)
    if (isDrawn(p, style)) shown.push_back(p);
  if (shown.empty()) refuse("The " + plan->title + " is empty.");
  const ViewResult view = makeView(std::move(shown), plan->title + " 1:" + fmtNum(scale));

  std::optional<std::string> png;
  std::string whyNot;
  // Either the format or the file ending can choose SVG: format png with path "plan.svg" skips the
  // rasteriser. whyNot then stays empty and the answer gives no reason.
  if (format != "svg" && !endsWithNoCase(path, ".svg")) {
    if (const ViewRasteriser rasterise = viewRasteriser()) {
      png = rasterise(view, style, widthPx, whyNot);
      // A rasteriser may fail without saying why; the caller still needs a sentence explaining the
      // SVG.
      if (!png && whyNot.empty()) whyNot = kNotRasterised;
    } else {
      whyNot = kNoRasteriser;
    }
  }
  const std::string svg = png ? std::string() : viewToSvg(view, style);

  // Model millimetres divided by the scale are millimetres on paper, with the margin added on both
  // sides: a view 9,100 wide at 1:100 measures 91 mm plus twice kViewMargin.
  std::string text = view.title + " — " + fmtNum(view.bbox.width() / scale + 2 * kViewMargin) + " × " +
                     fmtNum(view.bbox.height() / scale + 2 * kViewMargin) + " mm on paper.";
  if (!path.empty()) {
    // The ending must match the bytes written, so after a fallback "out/plan.png" is saved as
    // "out/plan.svg", and the answer names that path.
    if (!png && endsWithNoCase(path, ".png")) path = path.substr(0, path.size() - 4) + ".svg";
    writePicture(io, path, png ? *png : svg, png.has_value());
    text += " Saved " + path + ".";
  }
  ToolResult result{Json::array(), false};
  if (png) {
    result.addImage(*png);
    result.addText(text);
  } else {
    result.addText(text + (whyNot.empty() ? "" : " " + whyNot) + "\n" + svg);
  }
  return result;
}

void registerRenderPlanTool(ToolRegistry& tools, ProjectSession& session) {
  Tool t{"render_plan",
         "A floor plan of a story as a picture: the layers and pen set of a layer combination, at the project's "
         "scale or `scale` (walls in outline coarser than 1:100). PNG by default (widthPx 200–4,000, default "
         "1,600) or the SVG text at paper size (format svg); `path` (.png or .svg) also saves it.",
         renderPlanArgs(), Json{{"story", "1F"}, {"combo", "lc-work"}, {"widthPx", 1600}}, {}};
  // The session is held by reference and must outlive the registry; its project and io are asked
  // for at each call, so a render sees the current ones.
  t.run = [&session](const Json& args) { return renderPlan(session.project(), args, session.io()); };
  tools.add(std::move(t));
}

}  // namespace harv
