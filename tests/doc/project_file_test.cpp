#include "workspace/doc/project_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json_text.hpp"
#include "tests/test_paths.hpp"

using harv::Json;

TEST(JsonText, NumbersInTheirShortestExactForm) {
  const std::vector<std::pair<double, const char*>> cases = {
      {2850.0, "2850"}, {0.1, "0.1"},       {-0.5, "-0.5"},       {1e21, "1e+21"},     {1e20, "100000000000000000000"},
      {1e-7, "1e-7"},   {0.000001, "0.000001"}, {123.456, "123.456"}, {-0.0, "0"},       {1.5e300, "1.5e+300"},
      {1.0 / 3, "0.3333333333333333"}, {5e-324, "5e-324"}, {12.5, "12.5"}, {0.245, "0.245"}};
  for (auto& [v, text] : cases) {
    EXPECT_EQ(harv::formatNumber(v), text);
    EXPECT_EQ(Json::parse(harv::formatNumber(v)).get<double>(), v == 0 ? 0.0 : v);
  }
  EXPECT_EQ(harv::formatNumber(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonText, LayoutEscapesAndInvalidUtf8) {
  Json v = Json::parse(R"({"b":[],"a":{},"c":[1,{"d":"x"}],"e":"\"\\\n\u0001 平面図"})");
  EXPECT_EQ(harv::writeJson(v),
            "{\n  \"b\": [],\n  \"a\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": \"x\"\n    }\n  ],\n"
            "  \"e\": \"\\\"\\\\\\n\\u0001 平面図\"\n}");
  Json bad = std::string("ok\xff\xc3(");
  EXPECT_EQ(harv::writeJson(bad), "\"ok\xEF\xBF\xBD\xEF\xBF\xBD(\"");
}

TEST(ProjectFile, RoundTripIsByteForByteWithUnknownKeys) {
  harv::Project p = harv::emptyProject().set("futureKey", Json::parse(R"({"z":1,"a":[2.5,3]})"));
  p = p.putElement(Json::parse(R"({"id":"w1","kind":"wall","story":"s-1f","layer":"l-wall-ext",
      "a":{"x":0,"y":0},"b":{"x":3640.5,"y":0},"mystery":{"n":null,"t":true}})"));
  const std::string text = harv::serializeProject(p);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("2850.0"), std::string::npos);
  const harv::ParsedProject again = harv::parseProject(text);
  EXPECT_EQ(harv::serializeProject(again.project), text);
  // A file written by hand with a BOM and floats like 2850.0 reads and writes back in our form.
  const std::string bom = "\xEF\xBB\xBF" + text;
  EXPECT_EQ(harv::serializeProject(harv::parseProject(bom).project), text);
}

TEST(ProjectFile, ParseErrors) {
  const std::string good = harv::serializeProject(harv::emptyProject());
  auto edit = [&](const std::function<void(Json&)>& f) {
    Json j = Json::parse(good);
    f(j);
    return j.dump();
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{not json", "Not a Harvelo project (invalid JSON: "},
      {"[1,2]", "Not a Harvelo project (missing schema)."},
      {edit([](Json& j) { j.erase("schema"); }), "Not a Harvelo project (missing schema)."},
      {edit([](Json& j) { j["schema"] = "1"; }), "Not a Harvelo project (missing schema)."},
      {edit([](Json& j) { j["schema"] = 2; }),
       "This project was saved by a newer Harvelo (schema 2). Update the app to open it."},
      {edit([](Json& j) { j["schema"] = 0; }), "No migration from schema 0."},
      {edit([](Json& j) { j.erase("fills"); }), "Damaged project file: \"fills\" is missing."},
      {edit([](Json& j) { j["layers"] = Json::object(); }), "Damaged project file: \"layers\" is missing."},
      {edit([](Json& j) { j["elements"] = Json::array(); }), "Damaged project file: \"elements\" is missing."},
  };
  for (auto& [text, message] : cases) {
    try {
      harv::parseProject(text);
      ADD_FAILURE() << "accepted: " << text.substr(0, 40);
    } catch (const harv::ProjectFileError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, message.size()), message) << e.what();
    }
  }
}

TEST(ProjectFile, SideFileNames) {
  EXPECT_EQ(harv::backupPathFor("/p/House.harv"), "/p/House.bak.harv");
  EXPECT_EQ(harv::backupPathFor("/p/House.HARV"), "/p/House.bak.harv");
  EXPECT_EQ(harv::backupPathFor("/p/House"), "/p/House.bak");
  EXPECT_EQ(harv::tmpPathFor("/p/House.harv"), "/p/House.harv.tmp");
  EXPECT_TRUE(harv::isBackupPath("/p/House.BAK.harv"));
  EXPECT_TRUE(harv::isBackupPath("/p/House.bak"));
  EXPECT_FALSE(harv::isBackupPath("/p/Bakery.harv"));
  EXPECT_EQ(harv::fileNameOf("/p/q/House.harv"), "House.harv");
}

TEST(ProjectFile, ProposedNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Sample house", "Sample house.harv"}, {"  ", "project.harv"},        {"", "project.harv"},
      {"A/B\\C", "A_B_C.harv"},               {"a::**b", "a_b.harv"},        {" 山田邸 <案2> ", "山田邸 _案2_.harv"},
      {"x|y?\"z", "x_y_z.harv"}};
  for (auto& [name, file] : cases) EXPECT_EQ(harv::proposedFileName(name), file) << name;
}

TEST(ProjectFile, RepairNotice) {
  EXPECT_EQ(harv::repairNotice("/p/House.harv", {"one", "two", "three"}),
            "House.harv was damaged and has been repaired (3): one; two. Check it, then save.");
}

// Found by fuzzing: values nested this deep used to overflow the stack while the record was
// copied into the project, so opening such a file crashed the program.
TEST(ProjectFile, RefusesValuesNestedTooDeep) {
  std::ifstream in(harv::test::sourcePath("tests/fixtures/fuzz-project-deep-element.harv"), std::ios::binary);
  std::stringstream fixture;
  fixture << in.rdbuf();
  ASSERT_FALSE(fixture.str().empty());
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string lists = R"("schema":1,"stories":[],"layers":[],"penSets":[],"fills":[],"materials":[],"buildUps":[])";
  const std::string message = "Not a Harvelo project (values nested more than 200 levels deep).";
  for (const std::string& text : {fixture.str(), "{" + lists + R"(,"elements":{"w1":{"id":"w1","note":)" + deep + "}}}",
                                  "{" + lists + R"(,"elements":{},"future":)" + deep + "}"}) {
    try {
      harv::parseProject(text);
      ADD_FAILURE() << "accepted: " << text.substr(0, 60);
    } catch (const harv::ProjectFileError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // Strings may hold any number of brackets.
  harv::Project p = harv::emptyProject().set("note", Json(std::string(1'000'000, '[')));
  EXPECT_EQ(harv::parseProject(harv::serializeProject(p)).project.get("note"), p.get("note"));
}

TEST(JsonText, NestingDepth) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"1", 0}, {"[]", 1}, {R"({"a":[{"b":[]}]})", 4}, {R"(["[[[", "\"[[", {}])", 2}, {"[[]][[]]", 2}, {"]]]][[", 2}};
  for (const auto& [text, depth] : cases) {
    EXPECT_FALSE(harv::jsonNestedDeeperThan(text, depth)) << text;
    EXPECT_EQ(harv::jsonNestedDeeperThan(text, depth - 1), depth > 0) << text;
  }
}
