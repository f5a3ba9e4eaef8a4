// annotate.autoDimensions as the caller sees it through run_action, on a new project in
// memory with a 9,100 × 7,280 rectangle of exterior walls on 1F and a window in the south wall.
#include "workspace/tools/annotate_tools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/action_fixture.hpp"

using harv::Json;

namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json wall(const char* id, Json a, Json b) {
  return Json{{"id", id}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
              {"a", a},   {"b", b},       {"buildUp", "bu-ext01"}, {"ref", "core"}};
}

struct AnnotateTools : harv::test::ActionFixture {
  void SetUp() override {
    ActionFixture::SetUp();
    harv::addAnnotateActions(registry);
    session.edit("walls", [](harv::Draft& d) {
      d.putElement(wall("w1", pt(0, 0), pt(0, 7280)));
      d.putElement(wall("w2", pt(0, 7280), pt(9100, 7280)));
      d.putElement(wall("w3", pt(9100, 7280), pt(9100, 0)));
      d.putElement(wall("w4", pt(9100, 0), pt(0, 0)));
      d.putElement(Json{{"id", "o1"}, {"kind", "window"}, {"story", "s-1f"}, {"wall", "w4"},
                        {"t", 4550}, {"width", 1690}, {"height", 1100}, {"sill", 900}});
      return harv::EditOutcome{};
    });
  }
  // The automatic chains in the session's project.
  int chainCount() {
    int n = 0;
    session.project().forEachElement([&](const Json& el) { n += el.contains("auto") ? 1 : 0; });
    return n;
  }
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
};

TEST_F(AnnotateTools, RegisteredInTheCatalogue) {
  const harv::Action* a = harv::actionRegistry().find("annotate.autoDimensions");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mode, "edit");
}

TEST_F(AnnotateTools, AnswersTheChainsWithTheirSpans) {
  // Default story: the lowest. The south side has the openings chain and the walls chain
  // (its overall would repeat the walls chain); the other sides one chain each.
  const std::string text = answer("annotate.autoDimensions", Json::object());
  EXPECT_EQ(firstLine(text), "Automatic dimensions on 1F: 5 chain(s) on N, E, S, W.");
  EXPECT_NE(text.find("\nids: dm-t1, dm-t2, dm-t3, dm-t4, dm-t5\n"), std::string::npos) << text;
  const Json data = Json::parse(text.substr(text.rfind('\n') + 1));
  ASSERT_EQ(data["chains"].size(), 5u);
  EXPECT_EQ(data["chains"][2]["auto"], "openings-S");
  EXPECT_EQ(data["chains"][2]["spans"], Json::parse("[3705, 1690, 3705]"));
  EXPECT_EQ(data["chains"][3]["auto"], "walls-S");
  EXPECT_EQ(data["chains"][3]["spans"], Json::parse("[9100]"));
  EXPECT_EQ(data["chains"][1]["spans"], Json::parse("[7280]"));
  EXPECT_TRUE(data["replaced"].empty());
}

TEST_F(AnnotateTools, OptionsAndRerunAreOneUndoStepEach) {
  answer("annotate.autoDimensions", {{"story", "1F"}});
  ASSERT_EQ(chainCount(), 5);
  // (The fixture's id counter starts again on every call: new ids of a second run get their own.)
  services.newId = [n = 0](std::string_view prefix) mutable { return std::string(prefix) + "-r" + std::to_string(++n); };
  // Lower-case sides are read as capitals; only the south chains are replaced. Without the
  // openings chain the south wall has only its walls chain (the overall would repeat it).
  const std::string text = answer(
      "annotate.autoDimensions",
      {{"sides", {"s"}}, {"chains", {{"openings", false}}}, {"offsets", {5, 10, 15}}, {"scale", 50}});
  EXPECT_EQ(firstLine(text), "Automatic dimensions on 1F: 1 chain(s) on S.");
  const Json data = Json::parse(text.substr(text.rfind('\n') + 1));
  EXPECT_EQ(data["replaced"], Json::parse(R"(["dm-t3", "dm-t4"])"));
  ASSERT_EQ(data["chains"].size(), 1u);
  EXPECT_EQ(data["chains"][0]["auto"], "walls-S");
  const Json* walls = session.project().element(data["chains"][0]["id"].get<std::string>());
  ASSERT_NE(walls, nullptr);
  EXPECT_DOUBLE_EQ(walls->at("line")[0]["y"].get<double>(), -97.5 - 250);  // 5 mm at 1:50
  EXPECT_EQ(chainCount(), 4);

  session.undo();
  EXPECT_EQ(chainCount(), 5);
  EXPECT_NE(session.project().element("dm-t3"), nullptr);
  session.undo();
  EXPECT_EQ(chainCount(), 0);
}

TEST_F(AnnotateTools, RefusalsChangeNothing) {
  const struct {
    Json params;
    const char* starts;
  } cases[] = {
      {{{"story", "9F"}}, "No story \"9F\". Stories: "},
      {{{"story", "2F"}}, "No exterior walls on 2F."},
      {{{"sides", {"NE"}}}, "sides must be N, E, S, W or A1, A2 … (angled sides) (got \"NE\")."},
      {{{"sides", {"A1"}}}, "No side A1 on 1F: its sides are N, E, S, W."},
      {{{"chains", {{"openings", false}, {"walls", false}, {"overall", false}}}},
       "chains turns every chain off"},
      {{{"offsets", {10, 15}}}, "Invalid params for annotate.autoDimensions:"},
  };
  for (const auto& c : cases) {
    const std::string text = refusal("annotate.autoDimensions", c.params);
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
  }
  EXPECT_EQ(chainCount(), 0);
}

}  // namespace
