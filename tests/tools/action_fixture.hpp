#pragma once
// A fixture for action tests: a registry, a session on a new project in memory with
// predictable ids ("<prefix>-t1", "-t2", …), and run_action answers as the caller sees them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "workspace/tools/actions.hpp"

namespace harv::test {

struct ActionFixture : ::testing::Test {
  ActionRegistry registry;
  ProjectSession session{nullptr, nullptr};
  ActionServices services;

  void SetUp() override {
    session.open("new");
    services.where = "cli";
    services.newId = [n = 0](std::string_view prefix) mutable {
      return std::string(prefix) + "-t" + std::to_string(++n);
    };
  }

  // The answer text and whether it is a refusal.
  std::pair<std::string, bool> run(const std::string& name, const Json& params) {
    try {
      const ToolResult r =
          runAction(registry, session, Json{{"name", name}, {"params", params}}, services);
      return {r.content[0]["text"].get<std::string>(), r.isError};
    } catch (const ToolRefusal& e) {
      return {e.what(), true};
    }
  }
  std::string answer(const std::string& name, const Json& params) {
    auto [text, error] = run(name, params);
    EXPECT_FALSE(error) << text;
    return text;
  }
  std::string refusal(const std::string& name, const Json& params) {
    auto [text, error] = run(name, params);
    EXPECT_TRUE(error) << text;
    return text;
  }
  // The JSON on the answer's last line.
  Json dataOf(const std::string& name, const Json& params) {
    const std::string text = answer(name, params);
    return Json::parse(text.substr(text.rfind('\n') + 1));
  }
};

}  // namespace harv::test
