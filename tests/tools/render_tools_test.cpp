// render_plan as the caller sees it, on a new project in memory with a 9,100 × 7,280 rectangle
// of EXT-01 walls on 1F and nothing on 2F. The tools library has no painter: a PNG falls back to
// the SVG (the PNG itself is tested with the painter in tests/paint).
#include "workspace/tools/render_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <regex>

#include "workspace/drawing/views.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/app_tools.hpp"

using harv::Json;

namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

struct RenderPlan : ::testing::Test {
  harv::ProjectSession session{nullptr, nullptr};

  void SetUp() override {
    harv::setViewRasteriser({});
    session.open("new");
    const harv::Point c[4] = {{0, 0}, {0, 7280}, {9100, 7280}, {9100, 0}};
    for (int i = 0; i < 4; ++i) {
      const harv::Point a = c[i], b = c[(i + 1) % 4];
      put(Json{{"id", "w" + std::to_string(i + 1)}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
               {"a", pt(a.x, a.y)}, {"b", pt(b.x, b.y)}, {"buildUp", "bu-ext01"}, {"ref", "core"}});
    }
  }
  void put(const Json& element) {
    session.edit("put", [&](harv::Draft& d) {
      d.putElement(element);
      return harv::EditOutcome{};
    });
  }
  void setTop(const char* key, Json value) {
    session.edit("set", [&](harv::Draft& d) {
      d.set(key, std::move(value));
      return harv::EditOutcome{};
    });
  }
  // A combination of this one layer alone.
  void addCombo(const char* id, const char* layer) {
    Json combos = session.project().get("layerCombos");
    combos.push_back(Json{{"id", id}, {"name", id}, {"visible", Json::array({layer})}});
    setTop("layerCombos", combos);
  }
  // The answer's text blocks joined, or "refused: <message>".
  std::string render(Json args) {
    if (!args.contains("story")) args["story"] = "1F";
    try {
      const harv::ToolResult r = harv::renderPlan(session.project(), args, session.io());
      EXPECT_FALSE(r.isError);
      std::string text;
      for (const Json& block : r.content) text += block.value("text", "");
      return text;
    } catch (const harv::ToolRefusal& e) {
      return std::string("refused: ") + e.what();
    }
  }
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
  static std::string svgOf(const std::string& text) { return text.substr(text.find('\n') + 1); }
};

// The numbers of an SVG attribute, e.g. width="184.2mm" → 184.2.
double svgNumber(const std::string& svg, const std::string& attribute) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(svg, m, std::regex(" " + attribute + "=\"([0-9.]+)")));
  return m.empty() ? 0 : std::stod(m[1]);
}

// The least and greatest x and y of the points ("M x y" / "L x y") of the wall outlines (the
// hatches run past them, clipped).
struct PathBox {
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
};
PathBox pathBox(const std::string& svg) {
  PathBox box;
  static const std::regex outline("<path d=\"([^\"]*)\" fill=\"none\" stroke=\"#3A2A1C\" stroke-width=\"0.35\"");
  static const std::regex point("[ML](-?[0-9.]+) (-?[0-9.]+)");
  std::string d;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), outline); it != std::sregex_iterator(); ++it)
    d += (*it)[1];
  EXPECT_FALSE(d.empty());
  for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    box.x0 = std::min(box.x0, x);
    box.x1 = std::max(box.x1, x);
    box.y0 = std::min(box.y0, y);
    box.y1 = std::max(box.y1, y);
  }
  return box;
}

TEST_F(RenderPlan, SvgIsOnePaperPageWithTheDrawingEightMillimetresIn) {
  addCombo("lc-walls", "l-wall-ext");  // the walls alone frame the picture
  const std::string text = render(Json{{"format", "svg"}, {"combo", "lc-walls"}});
  const std::string svg = svgOf(text);
  ASSERT_EQ(svg.rfind("<svg", 0), 0u) << text;
  const double w = svgNumber(svg, "width"), h = svgNumber(svg, "height");
  EXPECT_EQ(firstLine(text), "1F plan 1:100 — " + harv::fmtNum(w) + " × " + harv::fmtNum(h) + " mm on paper.");
  EXPECT_NE(svg.find("<title>1F plan 1:100</title>"), std::string::npos);
  // The walls' outer faces lie outside their axes, within 400 mm.
  EXPECT_GT((w - 16) * 100, 9100);
  EXPECT_LT((w - 16) * 100, 9900);
  EXPECT_NEAR((w - 16) - 91, (h - 16) - 72.8, 0.02);  // the same wall on every side
  // North up: the extent's west and north edges land 8 mm in; the drawing fills the page less
  // the margin.
  const PathBox box = pathBox(svg);
  EXPECT_NEAR(box.x0, 8, 0.01);
  EXPECT_NEAR(box.y0, 8, 0.01);
  EXPECT_NEAR(box.x1, w - 8, 0.01);
  EXPECT_NEAR(box.y1, h - 8, 0.01);

  // At 1:50 the same extent takes twice the paper.
  const std::string half = svgOf(render(Json{{"format", "svg"}, {"combo", "lc-walls"}, {"scale", 50}}));
  EXPECT_NEAR(svgNumber(half, "width") - 16, 2 * (w - 16), 0.02);
  EXPECT_NE(half.find("<title>1F plan 1:50</title>"), std::string::npos);
}

TEST_F(RenderPlan, WallsAreHatchedAtOneToHundredAndFinerAndOutlinedCoarser) {
  for (const auto& [scale, hatched] : {std::pair{50, true}, {100, true}, {200, false}}) {
    const std::string svg = svgOf(render(Json{{"format", "svg"}, {"scale", scale}}));
    EXPECT_EQ(svg.find("<clipPath") != std::string::npos, hatched) << "1:" << scale;
  }
}

TEST_F(RenderPlan, TheCombinationGivesLayersAndPenSet) {
  // The wall cut pen: brown in the working colours, black in the print set.
  struct Case {
    const char* combo;
    const char* wallColour;
  } cases[] = {{"lc-work", "#3A2A1C"}, {"lc-print", "#000000"}, {"02 PRINT plan 1:100", "#000000"}, {"", "#3A2A1C"}};
  for (const Case& c : cases) {
    Json args{{"format", "svg"}};
    if (*c.combo) args["combo"] = c.combo;
    const std::string svg = svgOf(render(args));
    EXPECT_NE(svg.find(std::string("stroke=\"") + c.wallColour + "\" stroke-width=\"0.35\""), std::string::npos)
        << c.combo;
  }
  // A combination that shows none of the plan's layers leaves nothing to draw.
  addCombo("LC-Power", "l-elec");
  EXPECT_EQ(render(Json{{"combo", "lc-power"}}), "refused: The 1F plan is empty.");
}

TEST_F(RenderPlan, Refusals) {
  const std::string unknownCombo = render(Json{{"combo", "lc-nope"}});
  EXPECT_EQ(unknownCombo.rfind("refused: No layer combination \"lc-nope\". Combinations: lc-work \"01 Working plan\", "
                               "lc-print \"02 Print plan 1:100\", ",
                               0),
            0u)
      << unknownCombo;
  struct Case {
    Json args;
    const char* answer;
  } cases[] = {
      {Json{{"story", "2F"}}, "refused: The 2F plan is empty."},
      {Json{{"story", "3F"}}, "refused: No story \"3F\". Stories: s-1f \"1F\", s-2f \"2F\"."},
      {Json{{"path", "/tmp/plan.pdf"}}, "refused: The path must end with .png or .svg."},
      {Json{{"path", "/tmp/plan"}}, "refused: The path must end with .png or .svg."},
      // No file access here, whether the SVG or the PNG (which falls back to an SVG) is asked.
      {Json{{"path", "/tmp/plan.SVG"}}, "refused: Files cannot be written here."},
      {Json{{"path", "/tmp/plan.png"}}, "refused: Files cannot be written here."},
      {Json{{"scale", 0}}, "refused: scale must be a scale denominator from 1 to 10,000 (100 for 1:100)."},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.args), c.answer) << c.args.dump();

  setTop("penSets", Json::array());
  EXPECT_EQ(render(Json::object()), "refused: The project has no pen set.");
}

TEST_F(RenderPlan, PngWithoutAPainterAnswersTheSvgAndTheReason) {
  const std::string text = render(Json{{"format", "png"}, {"widthPx", 800}});
  EXPECT_NE(text.find("refused"), 0u);
  EXPECT_EQ(firstLine(text).find("1F plan 1:100 — "), 0u);
  EXPECT_NE(firstLine(text).find(" mm on paper. PNG needs the app window. SVG is returned instead."),
            std::string::npos)
      << text;
  EXPECT_EQ(svgOf(text).rfind("<svg", 0), 0u);
  // Asked for svg, there is nothing to excuse.
  EXPECT_EQ(render(Json{{"format", "svg"}}).find("PNG needs"), std::string::npos);
}

TEST_F(RenderPlan, IsRegisteredAfterTheRoomSchedule) {
  harv::ToolRegistry tools;
  harv::Guide guide;
  harv::registerAppTools(tools, session, guide);
  std::vector<std::string> names;
  for (const harv::Tool& t : tools.tools()) names.push_back(t.name);
  const auto schedule = std::find(names.begin(), names.end(), "room_schedule");
  ASSERT_NE(schedule, names.end());
  ASSERT_NE(schedule + 1, names.end());
  EXPECT_EQ(*(schedule + 1), "render_plan");
  EXPECT_TRUE(harv::isReadOnlyTool("render_plan"));
}

TEST_F(RenderPlan, PlanViewIsKeptPerProjectValueAndOptions) {
  const harv::Project before = session.project();
  const auto first = harv::planView(before, "s-1f", harv::PlanOptions{});
  EXPECT_EQ(first->title, "1F plan");
  EXPECT_FALSE(first->prims.empty());
  EXPECT_EQ(harv::planView(before, "s-1f", harv::PlanOptions{}), first);  // the very same result
  harv::PlanOptions coarse;
  coarse.S = 200;
  EXPECT_NE(harv::planView(before, "s-1f", coarse), first);
  put(Json{{"id", "w5"}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-int"}, {"a", pt(4550, 0)},
           {"b", pt(4550, 7280)}, {"buildUp", "bu-int01"}, {"ref", "core"}});
  const auto after = harv::planView(session.project(), "s-1f", harv::PlanOptions{});
  EXPECT_NE(after, first);
  EXPECT_GT(after->prims.size(), first->prims.size());

  const auto empty = harv::planView(before, "s-2f", harv::PlanOptions{});
  EXPECT_EQ(empty->title, "2F plan");
  EXPECT_TRUE(empty->prims.empty());
  EXPECT_EQ(empty->bbox, (harv::Extent{0, 0, 1000, 1000}));
}

}  // namespace
