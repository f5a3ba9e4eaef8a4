/*
 * Checks the functions that turn stored data into what the program shows: repairing a settings
 * record, composing licence lines for designers and offices, looking up interface text and
 * building the sample house. Most cases pass literal JSON in and compare the result. The interface
 * language is shared state that setUiLang changes for later tr calls, so that test ends by
 * selecting English.
 */
#include "workspace/doc/settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using harv::Json;

TEST(Settings, RepairOnRead) {
  // The lists mix usable entries with broken ones: a firm without an id, a favourite without a
  // tool, an empty template, a find set without rows, a repeated day and a day that is no date.
  Json raw = Json::parse(R"({
    "firms":[{"id":"firm-1","name":"A"},{"name":"no id"},{"id":"firm-2","name":"B"}],
    "activeFirm":"firm-deleted","favorites":[{"id":"f","tool":"wall"},{"id":"g"}],
    "templates":[{"id":"t"},{}],"reopenLast":"yes","findSets":[{"id":"s","rows":[]},{"id":"t"}],
    "uiLang":"fr","appIcon":"Bad Icon","usageDays":["2026-01-01","2026-01-01","x","2026-01-02"],
    "supportPrompted":false,"extra":1})");
  raw["recent"] = Json::array();
  // Twelve entries with a path and one without go in. Ten come out, starting at /p/0.harv, so the
  // surplus is cut from the end.
  for (int i = 0; i < 12; ++i) raw["recent"].push_back(Json{{"path", "/p/" + std::to_string(i) + ".harv"}});
  raw["recent"].push_back(Json{{"name", "no path"}});
  Json s = harv::repairSettings(raw);
  EXPECT_EQ(s["firms"].size(), 2u);
  EXPECT_EQ(s["activeFirm"], "firm-1");  // a deleted firm selects the first
  EXPECT_EQ(s["favorites"].size(), 1u);
  EXPECT_EQ(s["recent"].size(), 10u);
  EXPECT_EQ(s["recent"][0]["path"], "/p/0.harv");
  EXPECT_EQ(s["templates"].size(), 1u);
  EXPECT_EQ(s["reopenLast"], true);
  EXPECT_EQ(s["findSets"].size(), 1u);
  EXPECT_EQ(s["firmSetupDone"], true);  // default true when there are firms
  // These keys are left out altogether, not replaced by a default value.
  EXPECT_FALSE(s.contains("uiLang") || s.contains("appIcon") || s.contains("supportPrompted") ||
               s.contains("extra"));
  EXPECT_EQ(s["usageDays"], Json::parse(R"(["2026-01-01","2026-01-02"])"));
  EXPECT_EQ(s["version"], 2);
  // A record of the wrong type still gives complete settings; with no firms, the active firm is
  // empty text.
  Json empty = harv::repairSettings(Json::array());
  EXPECT_EQ(empty["activeFirm"], "");
  EXPECT_EQ(empty["firmSetupAsked"], false);
  EXPECT_EQ(harv::repairSettings(s), s);  // repairing twice changes nothing
}

TEST(Settings, DesignerAndOfficeLines) {
  // The number gets 第 in front and 号 behind only where they are missing, so 第45 and 45号 both give
  // 第45号. The word 登録 appears only when licenceBy is given.
  const std::vector<std::pair<Json, std::string>> designers = {
      {Json{{"grade", "一級"}, {"licenceBy", "国土交通大臣"}, {"licenceNo", "123"}}, "一級建築士 国土交通大臣登録 第123号"},
      {Json{{"grade", "二級"}, {"licenceNo", "第123号"}}, "二級建築士 第123号"},
      {Json{{"licenceNo", "第45"}}, "第45号"},
      {Json{{"licenceNo", "45号"}}, "第45号"},
      {Json{{"licenceNo", 7}}, "第7号"},
      {Json::object(), ""},
  };
  for (auto& [d, line] : designers) EXPECT_EQ(harv::designerLine(d), line) << d.dump();
  // The number starts with 石, so 第 is still put in front although one occurs later; the closing 号
  // is not doubled.
  EXPECT_EQ(harv::officeLine(Json{{"officeGrade", "一級"}, {"officeLicenceBy", "北海道知事"}, {"officeLicenceNo", "石第1号"}}),
            "一級建築士事務所 北海道知事登録 第石第1号");
  EXPECT_EQ(harv::officeLine(Json{{"registration", "free text"}}), "free text");
  // A firm with only the architect field yields one designer, under the fixed id legacy.
  EXPECT_EQ(harv::firmDesigners(Json{{"architect", "Sato"}}),
            Json::parse(R"([{"id":"legacy","name":"Sato"}])"));
}

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/sample_house.hpp"

TEST(Interface, JapaneseLookupAndPlaceholders) {
  EXPECT_EQ(harv::fill("Opened {path} {unknown}", {{"path", "/a.harv"}}), "Opened /a.harv {unknown}");
  harv::setUiLang("ja");
  // The translation keeps the placeholder but moves it to the front, so values are filled in by
  // name and not by position.
  EXPECT_EQ(harv::tr("Saved {path}"), "{path} に保存しました");
  EXPECT_EQ(harv::tr("No such text in the dictionary"), "No such text in the dictionary");
  EXPECT_EQ(harv::tr("File", "Save"), "保存");  // falls back from the context to the plain text
  harv::setUiLang("en");
  EXPECT_EQ(harv::tr("Saved {path}"), "Saved {path}");
}

TEST(SampleHouse, ProjectDataAndGrid) {
  harv::Project p = harv::sampleHouseBase();
  EXPECT_EQ(p.get("name"), "Sample house");
  EXPECT_EQ(p.get("site")["client"], "Sample client");
  EXPECT_EQ(p.get("site")["northAngle"], -20);
  const Json& axes = p.get("grid")["axes"];
  // Stops the test on a wrong count, because indexing a const JSON array past its end is undefined
  // behaviour.
  ASSERT_EQ(axes.size(), 15u);
  EXPECT_EQ(axes[7], Json::parse(R"({"id":"g-X8","name":"X8","dir":"x","pos":15015})"));
  EXPECT_EQ(axes[14]["pos"], 5460);
  EXPECT_EQ(p.get("stories").size(), 2u);
}
