/*
 * Checks how the MCP server's port, token and on/off switch are loaded from and saved to a file in
 * the data folder. Loading repairs whatever breaks a rule and writes the result back, so that the
 * next start reads the same values; a good file is left alone. Since the file holds a secret, the
 * tests also read its mode bits after writes and check what happens when its name is a link.
 */
#include "host/mcp_config.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <regex>

#include "tests/host/fixtures.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using harv::Json;
using namespace harv::host::test;
using harv::host::kMcpDefaultPort;

// regex_match must cover the whole text, so a longer token or a trailing line break fails too.
bool isFreshToken(const std::string& token) {
  return std::regex_match(token, std::regex("[0-9a-f]{64}"));
}

void expectOwnerOnly(const fs::path& path, const std::string& label) {
#ifndef _WIN32
  struct stat st {};
  // lstat does not follow links, so a link at this path fails the regular-file check below instead
  // of passing on its target's mode. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0) << label;
  EXPECT_TRUE(S_ISREG(st.st_mode)) << label;
  EXPECT_EQ(st.st_mode & 0777, 0600u) << label;
#else
  (void)path;
  (void)label;
#endif
}

// Sets exactly these bits; the replace option clears any others the file had.
void setMode(const fs::path& path, fs::perms perms) {
  fs::permissions(path, perms, fs::perm_options::replace);
}

TEST(McpConfig, TokensAre64LowerCaseHexDigitsAndNeverRepeat) {
  const std::string a = harv::host::newMcpToken();
  const std::string b = harv::host::newMcpToken();
  EXPECT_TRUE(isFreshToken(a)) << a;
  EXPECT_TRUE(isFreshToken(b)) << b;
  EXPECT_NE(a, b);
}

TEST(McpConfig, AFileThatBreaksARuleIsRepairedAndWrittenBackOwnerOnly) {
  // 32 characters is the shortest token the table expects to be kept, and 'k' is no hex digit: a
  // token read from the file need not look like a generated one. The "short token" row drops one
  // character to get 31.
  const std::string token32(32, 'k');
  const std::string token64 = harv::host::newMcpToken();
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    int port;
    std::optional<std::string> token;  // nullopt: a new one
    bool enabled;
  };
  // Fields are repaired one by one: a bad port falls back to the default while a good token and
  // "enabled" stay, and a bad token is replaced while port 5000 stays. Only a file that is missing
  // or not a JSON object loses everything.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, kMcpDefaultPort, std::nullopt, true},
      {"not JSON", "{port: 5000", kMcpDefaultPort, std::nullopt, true},
      {"not a record", "[5000]", kMcpDefaultPort, std::nullopt, true},
      {"port 0, 32-character token kept",
       R"({"port":0,"token":")" + token32 + R"(","enabled":false})", kMcpDefaultPort, token32,
       false},
      {"short token", R"({"port":5000,"token":")" + token32.substr(1) + R"(","enabled":true})",
       5000, std::nullopt, true},
      {"token with a space", R"({"port":5000,"token":"Bearer )" + token64 + R"(","enabled":true})",
       5000, std::nullopt, true},
      {"token not text", R"({"port":5000,"token":12345,"enabled":true})", 5000, std::nullopt, true},
      {"port out of range", R"({"port":70000,"token":")" + token64 + R"(","enabled":false})",
       kMcpDefaultPort, token64, false},
      {"port as text", R"({"port":"5000","token":")" + token64 + R"(","enabled":true})",
       kMcpDefaultPort, token64, true},
      {"enabled missing", R"({"port":5000,"token":")" + token64 + R"("})", 5000, token64, true},
  };
  for (const Case& c : cases) {
    // A fresh folder for each row, so a file repaired in one cannot serve the next.
    TempHome home;
    const fs::path file = harv::host::mcpConfigPath(home.data());
    if (c.file) writeFile(file, *c.file);
    const harv::host::McpConfig config = harv::host::loadMcpConfig(home.data());
    EXPECT_EQ(config.port, c.port) << c.name;
    EXPECT_EQ(config.enabled, c.enabled) << c.name;
    if (c.token) {
      EXPECT_EQ(config.token, *c.token) << c.name;
    } else {
      EXPECT_TRUE(isFreshToken(config.token)) << c.name << ": " << config.token;
    }
    // What was used is what the next start reads.
    EXPECT_EQ(Json::parse(readFile(file)),
              (Json{{"port", config.port}, {"token", config.token}, {"enabled", config.enabled}}))
        << c.name;
    expectOwnerOnly(file, c.name);
    // Matters most for rows with a new token: if it were used but not stored, each start would
    // make another one and clients holding the last would be turned away.
    const harv::host::McpConfig again = harv::host::loadMcpConfig(home.data());
    EXPECT_EQ(again.token, config.token) << c.name;
  }
}

TEST(McpConfig, AGoodFileIsLeftAsItIsAndLooseModesAreTightened) {
  TempHome home;
  const fs::path file = harv::host::mcpConfigPath(home.data());
  const std::string token = harv::host::newMcpToken();
  // The spacing and the extra "note" field make a rewrite visible, since a program's own output
  // would hardly match this text byte for byte.
  const std::string text =
      "{\"enabled\": false, \"note\": \"mine\", \"port\": 5000, \"token\": \"" + token + "\"}";
  writeFile(file, text);
  // The mode has to be tight before the load, because loose permissions are themselves a reason to
  // rewrite the file.
  setMode(file, fs::perms::owner_read | fs::perms::owner_write);
  const auto stamp = fs::last_write_time(file);
  harv::host::McpConfig config = harv::host::loadMcpConfig(home.data());
  EXPECT_EQ(config.port, 5000);
  EXPECT_EQ(config.token, token);
  EXPECT_FALSE(config.enabled);
  EXPECT_EQ(readFile(file), text);
  // An unchanged time shows that the file was not even rewritten with the same content.
  EXPECT_EQ(fs::last_write_time(file), stamp);

#ifndef _WIN32
  // Readable by the group: rewritten owner-only, other fields kept.
  setMode(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  config = harv::host::loadMcpConfig(home.data());
  EXPECT_EQ(config.token, token);
  expectOwnerOnly(file, "tightened");
  EXPECT_EQ(Json::parse(readFile(file))["note"], "mine");
#endif
}

TEST(McpConfig, SavingKeepsOtherFieldsAndReplacesALinkInsteadOfFollowingIt) {
  TempHome home;
  const fs::path file = harv::host::mcpConfigPath(home.data());
  writeFile(file, R"({"note":"mine","port":1,"token":"x","enabled":true})");
  const std::string token = harv::host::newMcpToken();
  // Port, token and enabled replace the old values, while "note", which McpConfig does not carry,
  // has to be taken over from the file on disk.
  harv::host::saveMcpConfig(home.data(), {5001, token, false});
  EXPECT_EQ(Json::parse(readFile(file)), Json::parse(R"({"note":"mine","port":5001,"token":")" +
                                                     token + R"(","enabled":false})"));
  expectOwnerOnly(file, "saved");

#ifndef _WIN32
  // A link planted at the file's name must not send the secret elsewhere.
  const fs::path victim = home.root() / "victim.txt";
  writeFile(victim, "keep me");
  // create_symlink fails when the name is already taken, so the saved file has to go first.
  fs::remove(file);
  fs::create_symlink(victim, file);
  harv::host::saveMcpConfig(home.data(), {5002, token, true});
  EXPECT_EQ(readFile(victim), "keep me");
  // The name now holds a regular file of its own, so the link was replaced and its target left as
  // it was.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Json::parse(readFile(file))["port"], 5002);
  expectOwnerOnly(file, "link replaced");
#endif
  // Only the file itself is left in the folder: no temporary files.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home.data()))
    names.push_back(entry.path().filename().string());
  // Any leftover from writing would appear as a second name here.
  EXPECT_EQ(names, std::vector<std::string>{"mcp-server.json"});
}

TEST(McpConfig, SavingIntoAMissingFolderFailsWithATextForTheUser) {
  TempHome home;
  // The folder "gone" is never created, and saving must report that rather than create it.
  const std::string error = hostError([&] {
    harv::host::saveMcpConfig(home.root() / "gone", {5000, std::string(64, 'a'), true});
  });
  // rfind with position 0 tests only the start of the text; what follows the path may differ
  // between systems.
  EXPECT_EQ(
      error.rfind("Could not write " + (home.root() / "gone" / "mcp-server.json").string(), 0), 0u)
      << error;
}

}  // namespace
