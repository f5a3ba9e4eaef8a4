// The Workspace as each entry point builds it, over the real Host in a temporary folder: what
// the tools reach, what a save and an ending process do with the autosave, and what each front
// leaves of the user's profile.
#include "workspace/tools/workspace.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "host/host.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/app_server.hpp"

namespace fs = std::filesystem;
using harv::Json;
using harv::Workspace;

namespace {

struct Home {
  QTemporaryDir dir;
  fs::path root = fs::path(dir.path().toStdString());
  fs::path data = root / "Harvelo";
  bool made = fs::create_directories(data);
  harv::host::Host host{{data, std::nullopt, "1.0"}};
};

// A tool's answer through the MCP server, as an AI application sends it: text and error flag.
std::pair<std::string, bool> call(Workspace& ws, const std::string& name, const Json& args) {
  const Json reply = ws.tools().server.handleMessage(
      Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", name}, {"arguments", args}}}});
  const Json& result = reply.at("result");
  return {result.at("content").at(0).at("text").get<std::string>(), result.value("isError", false)};
}

const Json kWall = Json::parse(R"({"kind": "wall", "story": "1F",
    "fields": {"a": {"x": 0, "y": 0}, "b": {"x": 3640, "y": 0}}})");

}  // namespace

TEST(Workspace, ProgramRegistriesAreFilledOnceAndHandedToTheStoreAndTools) {
  const harv::Registries r = harv::Registries::program();
  EXPECT_EQ(r.features, &harv::features());
  EXPECT_EQ(r.actions, &harv::actionRegistry());
  // The drawing features are there without anyone else registering them.
  EXPECT_NE(r.features->featureOf("window"), nullptr);
  EXPECT_NE(r.features->featureOf("zone"), nullptr);
  EXPECT_EQ(harv::Registries::program().features, r.features);
}

TEST(Workspace, HeadlessToolsEditTheOpenProjectAndEndingKeepsTheWork) {
  Home home;
  Workspace ws(home.host, {Workspace::Front::Headless});
  EXPECT_EQ(ws.dataFolder(), home.data);  // asked of the Host
  EXPECT_EQ(ws.store().project().get("name"), "Sample house");
  EXPECT_EQ(ws.keepWorkForExit(), Workspace::Kept::Nothing);
  EXPECT_TRUE(ws.autosaver().folder().list().empty());

  const auto [text, error] = call(ws, "create_element", kWall);
  ASSERT_FALSE(error) << text;
  EXPECT_TRUE(ws.store().state().dirty);  // live: the open project changed
  EXPECT_EQ(ws.keepWorkForExit(), Workspace::Kept::Autosaved);
  ASSERT_EQ(ws.autosaver().folder().list().size(), 1u);

  // A save through the tools ends the project's autosaves; the user's recent list is left alone.
  const fs::path file = home.root / "House.harv";
  EXPECT_EQ(call(ws, "save_project", {{"path", file.string()}}).first, "Saved " + file.string());
  EXPECT_TRUE(ws.autosaver().folder().list().empty());
  EXPECT_EQ(ws.keepWorkForExit(), Workspace::Kept::Nothing);
  EXPECT_FALSE(fs::exists(home.data / "settings.json"));
}

TEST(Workspace, TheWindowsSavesJoinTheRecentList) {
  Home home;
  Workspace ws(home.host, {Workspace::Front::Window});
  ws.settings().load();
  ASSERT_FALSE(call(ws, "create_element", kWall).second);
  const fs::path file = home.root / "House.harv";
  ASSERT_EQ(call(ws, "save_project", {{"path", file.string()}}).first, "Saved " + file.string());
  const Json& recent = ws.settings().settings()["recent"];
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]["path"], file.string());
  EXPECT_TRUE(ws.autosaver().folder().list().empty());
}

TEST(Workspace, ACommandOpensItsOwnProjectAndLeavesTheStoreAlone) {
  Home home;
  Workspace ws(home.host, {Workspace::Front::Command});
  EXPECT_FALSE(ws.store().project().has("name"));  // no sample house made for nothing
  // Nothing is open until the command opens something.
  EXPECT_TRUE(call(ws, "project_info", Json::object()).second);
  ws.tools().session.open("sample");
  const auto [text, error] = call(ws, "create_element", kWall);
  ASSERT_FALSE(error) << text;
  EXPECT_NE(text.find("In memory."), std::string::npos);
  EXPECT_FALSE(ws.store().state().dirty);
  EXPECT_EQ(ws.keepWorkForExit(), Workspace::Kept::Nothing);
}
