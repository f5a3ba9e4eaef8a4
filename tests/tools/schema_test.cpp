/*
 * Checks that one argument schema, built in wallArgs, serves both to validate a JSON value and to
 * export itself as JSON Schema. Validation gathers its issues in a list that formatIssues turns
 * into text, so one call can report several problems, and an empty text means that the arguments
 * passed. The texts are compared whole, which fixes the wording, the order of the issues and the
 * path under each.
 */
#include "workspace/tools/schema.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using harv::Json;
using harv::Schema;

namespace {
Schema wallArgs() {
  return Schema::object({harv::req("story", Schema::string()), harv::req("a", Schema::point()),
                         harv::opt("height", Schema::number().min(100).max(20000)),
                         harv::opt("points", Schema::array(Schema::point()).minItems(2)),
                         harv::opt("type", Schema::enumOf({"exterior", "interior"})),
                         harv::opt("count", Schema::integer())});
}
std::string problems(const Json& args) {
  std::vector<harv::SchemaIssue> issues;
  wallArgs().validate(args, issues);
  return harv::formatIssues(issues);
}
}  // namespace

TEST(Schema, ValidationProblemsAndTheirPaths) {
  // A null in an optional field counts as left out, while a missing required field is reported as
  // undefined. Array indexes in paths count from 0, and an issue with the top value itself has no
  // path line.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"({"story":"1F","a":{"x":0,"y":0}})", ""},
      {R"({"story":"1F","a":{"x":0,"y":0},"height":null})", ""},
      {R"({"a":{"x":0,"y":0}})", "✖ Invalid input: expected string, received undefined\n  → at story"},
      {R"({"story":1,"a":{"x":"0","y":0}})",
       "✖ Invalid input: expected string, received number\n  → at story\n"
       "✖ Invalid input: expected number, received string\n  → at a.x"},
      {R"({"story":"1F","a":{"x":0,"y":0},"height":50})", "✖ Too small: expected number to be >=100\n  → at height"},
      {R"({"story":"1F","a":{"x":0,"y":0},"points":[{"x":0,"y":0},{"x":1}]})",
       "✖ Invalid input: expected number, received undefined\n  → at points[1].y"},
      {R"({"story":"1F","a":{"x":0,"y":0},"type":"roof"})",
       "✖ Invalid option: expected one of \"exterior\"|\"interior\"\n  → at type"},
      {R"({"story":"1F","a":{"x":0,"y":0},"count":1.5})", "✖ Invalid input: expected int, received number\n  → at count"},
      {R"([1])", "✖ Invalid input: expected object, received array"},
  };
  for (auto& [args, expected] : cases) EXPECT_EQ(problems(Json::parse(args)), expected) << args;
  // A plain key stands bare, an index goes in brackets, and a key with a space is quoted in
  // brackets.
  EXPECT_EQ(harv::formatIssuePath({Json("a"), Json(2), Json("two words")}), "a[2][\"two words\"]");
}

TEST(Schema, ExportsJsonSchema) {
  Json s = wallArgs().toJsonSchema();
  EXPECT_EQ(s["type"], "object");
  // Only the req fields are listed, in the order they were declared.
  EXPECT_EQ(s["required"], Json::parse(R"(["story","a"])"));
  EXPECT_EQ(s["properties"]["a"]["properties"]["x"]["description"], "mm, east");
  EXPECT_EQ(s["properties"]["height"]["minimum"], 100);
  EXPECT_EQ(s["properties"]["type"]["enum"], Json::parse(R"(["exterior","interior"])"));
  EXPECT_FALSE(s.contains("$schema"));
}
