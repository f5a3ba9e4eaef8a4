#include "workspace/doc/project_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/doc/project_text.hpp"
#include "workspace/doc/sample_house.hpp"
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

namespace {

// Same value and the same number types (nlohmann reads 5 as unsigned, -5 as signed, 5.0 as a
// double; all compare equal with ==).
bool sameValue(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !sameValue(i.value(), j.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

const std::string kLists = R"("schema":1,"stories":[],"layers":[],"penSets":[],"fills":[],"materials":[],"buildUps":[])";

// What the file reader made of `text`, or the message it refused it with.
std::string readOrRefuse(const std::string& text, Json& record) {
  try {
    record = harv::checkProjectText(text);
    return "";
  } catch (const harv::ProjectFileError& e) {
    return e.what();
  }
}

// nlohmann's own reading of the text, which the file reader must match.
std::string nlohmannReadOrRefuse(const std::string& text, Json& record) {
  try {
    record = Json::parse(text);
    return "";
  } catch (const Json::exception& e) {
    const std::string what = e.what();
    return "Not a Harvelo project (invalid JSON: " + what.substr(what.find("] ") + 2) + ").";
  }
}

}  // namespace

// The reader takes exactly what nlohmann's parser takes, gives the same values and number
// types, and refuses the rest with nlohmann's message.
TEST(ProjectFile, ReadsValuesAsNlohmannDoes) {
  const std::vector<std::string> values = {
      R"("a\"b\\c\/d\b\f\n\r\t\u0041\u00e9\u5e73\ud83c\udfe0 平面図 é")",
      R"([0, -0, 5, -5, 18446744073709551615, 18446744073709551616, -9223372036854775808,
          -9223372036854775809, 1.0, 2850.0, -0.0, 1E5, 1e-7, 0.1, 3640.5, 1e-400, 4.9e-324])",
      R"({"t":true,"f":false,"n":null,"e":{},"l":[],"nested":[[{"a":[1,{"b":[]}]}]]})",
      " \t\r\n[ 1 , 2 ]\n",
      // not JSON: each must be refused with nlohmann's message
      "[1,]", "[01]", "[1.]", "[.5]", "[-]", "[1e]", "[+1]", "[1e400]", "[-1e400]", "[NaN]", "[tru]", "[nul]",
      "[\"tab\there\"]", "[\"\\x\"]", "[\"\\u12G4\"]", "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]",
      "[\"\xC3\"]", "[\"\xC0\x80\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xFF\"]", "[1] 2",
      "[1] // note", "{\"a\" 1}", "{\"a\":1,}", "{a:1}", "", "   ", "[\"open", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]"};
  for (const std::string& v : values) {
    const std::string text = "{" + kLists + R"(,"elements":{"w1":{"id":"w1","v":)" + v + R"(}},"top":)" + v + "}";
    Json ours, theirs;
    const std::string refused = readOrRefuse(text, ours);
    EXPECT_EQ(refused, nlohmannReadOrRefuse(text, theirs)) << v;
    if (refused.empty()) { EXPECT_TRUE(sameValue(ours, theirs)) << v << "\n" << ours.dump(); }
    // The value as the whole file: refused in nlohmann's words, or as no project.
    Json whole;
    const std::string theirRefusal = nlohmannReadOrRefuse(v, theirs);
    EXPECT_EQ(readOrRefuse(v, whole), theirRefusal.empty() ? "Not a Harvelo project (missing schema)." : theirRefusal)
        << v;
  }
}

// A repeated key keeps the place where it first appears and the value it last has, for an
// element key, a top-level key, "elements" itself and the keys of a record; the file reader
// keeps what nlohmann's parser has always done.
TEST(ProjectFile, RepeatedKeysKeepFirstPlaceAndLastValue) {
  std::string wide = R"({"id":"w9","kind":"wall")";
  for (int i = 0; i < 20; ++i) wide += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  wide += R"(,"k3":"last","kind":"door"})";
  struct Case {
    std::string members;  // after the required lists
    std::vector<std::string> keys, elementIds;
    std::vector<std::pair<std::string, Json>> values;  // top-level or "element/field"
  };
  const std::vector<Case> cases = {
      {R"("elements":{"w1":{"id":"w1","n":1},"w2":{"id":"w2"},"w1":{"id":"w1","n":2}})",
       {"elements"}, {"w1", "w2"}, {{"w1/n", 2}}},
      {R"("name":"first","elements":{},"name":"last")", {"name", "elements"}, {}, {{"name", "last"}}},
      {R"("elements":{"w1":{"id":"w1"}},"note":1,"elements":{"w2":{"id":"w2"}})", {"elements", "note"}, {"w2"}, {}},
      {R"("elements":{"w1":{"id":"w1"}},"elements":[],"elements":{"w3":{"id":"w3"}})", {"elements"}, {"w3"}, {}},
      {R"("elements":{"w1":{"id":"w1","a":{"x":1,"y":2,"x":3}},"w9":)" + wide + "}",
       {"elements"}, {"w1", "w9"}, {{"w1/a", Json::parse(R"({"x":3,"y":2})")}, {"w9/k3", "last"}, {"w9/kind", "door"}}},
  };
  for (const Case& c : cases) {
    const std::string text = "{" + kLists + "," + c.members + "}";
    Json theirs;
    ASSERT_EQ(nlohmannReadOrRefuse(text, theirs), "") << c.members;
    const harv::Project p = harv::Project::fromJson(harv::checkProjectText(text));
    EXPECT_TRUE(sameValue(p.toJson(), theirs)) << c.members;
    std::vector<std::string> keys = p.keys();
    keys.erase(keys.begin(), keys.begin() + 7);  // the required lists
    EXPECT_EQ(keys, c.keys) << c.members;
    EXPECT_EQ(p.elementIds(), c.elementIds) << c.members;
    for (const auto& [where, value] : c.values) {
      const auto slash = where.find('/');
      const Json& got = slash == std::string::npos ? p.get(where)
                                                   : (*p.element(where.substr(0, slash)))[where.substr(slash + 1)];
      EXPECT_EQ(got, value) << c.members << " " << where;
    }
  }
}

// Files written by the program (the fuzzing corpus, the sample house, a large project) read
// and write back byte for byte, whatever the order of their keys, and the writer gives the
// text writeJson gives for the whole record.
TEST(ProjectFile, FilesRoundTripByteForByte) {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(harv::test::sourcePath("fuzz/corpus/fuzz_project_file"))) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
  }
  ASSERT_GE(texts.size(), 5u);
  texts.push_back(harv::serializeProject(harv::sampleHouse()));
  harv::Project large = harv::emptyProject();
  for (int i = 0; i < 2000; ++i)
    large = large.putElement(Json{{"id", "w" + std::to_string(i)}, {"kind", "wall"}, {"a", {{"x", i * 910.5}}}});
  texts.push_back(harv::serializeProject(large));
  // Keys out of the usual order: elements first, an unknown key between the lists.
  texts.push_back("{\n  \"elements\": {\n    \"w2\": {\n      \"id\": \"w2\"\n    },\n    \"w1\": {}\n  },\n"
                  "  \"zz\": [],\n  \"buildUps\": [],\n  \"materials\": [],\n  \"fills\": [],\n  \"penSets\": [],\n"
                  "  \"layers\": [],\n  \"stories\": [],\n  \"schema\": 1\n}\n");
  int read = 0;
  for (const std::string& text : texts) {
    Json record;
    Json theirs;
    const std::string refused = readOrRefuse(text, record);
    if (!refused.empty()) {
      // Refused by the checks after reading (no schema, a list missing) or as not JSON.
      if (refused.find("invalid JSON") != std::string::npos) { EXPECT_EQ(refused, nlohmannReadOrRefuse(text, theirs)); }
      continue;
    }
    ASSERT_EQ(nlohmannReadOrRefuse(text, theirs), "");
    ++read;
    EXPECT_TRUE(sameValue(record, theirs)) << text.substr(0, 80);
    const harv::Project p = harv::Project::fromJson(record);
    const std::string written = harv::serializeProject(p);
    EXPECT_EQ(written, harv::writeJson(p.toJson()) + "\n");
    if (text == harv::writeJson(theirs) + "\n") { EXPECT_EQ(written, text) << text.substr(0, 80); }
    // Opening (repair and normalisation included) and saving twice gives the same file.
    const std::string saved = harv::serializeProject(harv::parseProject(text).project);
    EXPECT_EQ(harv::serializeProject(harv::parseProject(saved).project), saved);
  }
  EXPECT_GE(read, 6);
}

// Elements written exactly as the writer writes them keep their text from the file, so a save
// after an edit formats only what changed; any other form (compact, 2850.0, "\/", an escape in
// upper case, a repeated key, other spacing) is formatted anew. Either way the text saved is
// serializeProject's.
TEST(ProjectFile, ElementTextsKeptFromTheFileAndBetweenSaves) {
  const std::string head = harv::serializeProject(harv::emptyProject());
  const std::string before = head.substr(0, head.rfind("\"elements\": {}"));
  const std::string after = head.substr(head.rfind("\"elements\": {}") + std::string("\"elements\": {}").size());
  const std::string written = "{\n      \"id\": \"e1\",\n      \"x\": 2850,\n      \"f\": -0.5,\n      \"s\": "
                              "\"a\\\"b\\\\\\u001f\\n平\",\n      \"l\": [],\n      \"o\": {},\n      \"n\": [\n"
                              "        1,\n        null,\n        true\n      ]\n    }";
  auto variant = [&](const std::string& from, const std::string& to) {
    std::string v = written;
    v.replace(v.find(from), from.size(), to);
    return v;
  };
  const std::vector<std::pair<std::string, bool>> cases = {
      {written, true},
      {R"({"id":"e1","x":2850})", false},
      {variant("2850", "2850.0"), false},
      {variant("2850", "-0"), false},
      {variant("-0.5", "-5e-1"), false},
      {variant("a\\\"b", "a\\/b"), false},
      {variant("\\u001f", "\\u001F"), false},
      {variant("\\n平", "\\u000a平"), false},
      {variant("\\n平", "\\u5e73"), false},
      {variant("\"x\": 2850", "\"x\" : 2850"), false},
      {variant("\"x\": 2850", "\"x\":2850"), false},
      {variant(",\n      \"f\"", " ,\n      \"f\""), false},
      {variant("\n      \"f\"", "\n     \"f\""), false},
      {variant("[]", "[ ]"), false},
      {variant("\"o\": {}", "\"o\": {},\n      \"x\": 1"), false},
  };
  for (const auto& [element, kept] : cases) {
    const std::string text = before + "\"elements\": {\n    \"e1\": " + element + ",\n    \"e2\": {\n      \"id\": \"e2\"\n    }\n  }" + after;
    harv::ElementTexts texts;
    const harv::Project p = harv::readProjectText(text, &texts);
    EXPECT_EQ(texts.size(), kept ? 2u : 1u) << element;
    EXPECT_EQ(texts.serialize(p), harv::serializeProject(p)) << element;
    if (kept) { EXPECT_EQ(texts.serialize(p), text); }
    // After an edit: the new value is formatted, the old one's text is dropped.
    const harv::Project q = p.putElement(Json{{"id", "e1"}, {"x", 1}}).putElement(Json{{"id", "e3"}});
    EXPECT_EQ(texts.serialize(q), harv::serializeProject(q)) << element;
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.serialize(q.removeElement("e2")), harv::serializeProject(q.removeElement("e2")));
    EXPECT_EQ(texts.size(), 2u);
  }
}
