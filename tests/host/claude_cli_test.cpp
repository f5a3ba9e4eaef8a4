// The coding agent's command line, run for real: the test writes a small program named
// "claude" that prints the arguments it was given, and puts its folder first on the PATH.
#include "host/claude_cli.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/mcp_config.hpp"
#include "host/mcp_endpoint.hpp"
#include "tests/host/fixtures.hpp"
#include "tests/host/mcp_fixtures.hpp"

namespace {

using harv::Json;
using harv::host::ClaudeSearchPlaces;
using namespace harv::host::test;
using namespace std::chrono_literals;

#ifndef _WIN32

// The search only accepts executables, so the script needs its execute permission before anything
// looks for it.
void writeProgram(const fs::path& path, const std::string& script) {
  writeFile(path, script);
  fs::permissions(path, fs::perms::owner_all);
}

// Prints each argument on a line. "get" first reads its standard input, which must be empty
// and closed; removing the old name fails as the real program does when nothing is registered.
const char* const kFakeClaude = R"(#!/bin/sh
if [ "$2" = "get" ]; then cat; fi
if [ "$3" = "orloapp" ]; then echo "No MCP server found with name: orloapp" >&2; exit 1; fi
for a in "$@"; do printf '%s\n' "$a"; done
)";

// Builds the output the fake program prints for these arguments, one per line with a newline after
// the last. An empty list gives an empty string, which suits the action that fails before
// printing.
std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += item + "\n";
  return out;
}

// A Host with a running endpoint whose claude_cli finds the fake program first on the PATH.
struct Agent {
  // The order of these members matters. The host is built from the home's options and the endpoint
  // from the host, and they are destroyed the other way round, so the endpoint goes first and the
  // home last.
  TempHome home;
  harv::host::Host host{home.options()};
  std::unique_ptr<harv::host::McpEndpoint> endpoint;
  fs::path bin() const { return home.root() / "bin"; }

  explicit Agent(const char* script, std::chrono::milliseconds timeout = 60s) {
    writeProgram(bin() / "claude", script);
    // The last value leaves the server off, so a test that needs it running has to call
    // mcp_set_enabled first.
    harv::host::saveMcpConfig(home.data(), {freePort(), harv::host::newMcpToken(), false});
    harv::host::McpEndpointOptions options;
    options.agentTimeout = timeout;
    // The fake's folder stands before the real PATH, and the home folder is the temporary one, so
    // a copy installed on the machine is not picked instead.
    options.agentPlaces = ClaudeSearchPlaces{bin().string() + ":" + qgetenv("PATH").toStdString(),
                                             home.root().string(), ""};
    endpoint = std::make_unique<harv::host::McpEndpoint>(host, options);
  }
  Json run(const std::string& action) { return host.call("claude_cli", {{"action", action}}); }
};

TEST(ClaudeCli, EachActionPassesItsArgumentsAndReportsTheOutcome) {
  Agent agent(kFakeClaude);
  // Adding registers the server's address and token, so it is refused while the server is off,
  // even though the program is there.
  const std::string error = hostError([&] { agent.run("add"); });
  EXPECT_EQ(error, "The Harvelo server is off. Turn it on first.");
  const Json status = agent.host.call("mcp_set_enabled", {{"enabled", true}});
  ASSERT_EQ(status["running"], true);
  // The address and token differ from run to run, so the expected arguments for "add" are built
  // from what the host reports.
  const std::string url = status["url"];
  const std::string token = status["token"];

  struct Case {
    const char* action;
    bool ok;
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"version", true, {"--version"}, ""},
      {"get", true, {"mcp", "get", "harvelo"}, ""},
      {"add",
       true,
       {"mcp", "add", "--transport", "http", "--scope", "user", "harvelo", url, "--header",
        "Authorization: Bearer " + token},
       ""},
      {"remove", true, {"mcp", "remove", "harvelo", "--scope", "user"}, ""},
      {"remove-legacy", false, {}, "No MCP server found with name: orloapp\n"},
  };
  // The legacy removal passes the old name as its third argument, where the fake looks for it, and
  // exits with 1. That is reported as found but not ok, with the program's own message in stderr,
  // and not as an error of the call.
  for (const Case& c : cases) {
    const Json result = agent.run(c.action);
    EXPECT_EQ(
        result,
        (Json{{"found", true}, {"ok", c.ok}, {"stdout", lines(c.arguments)}, {"stderr", c.err}}))
        << c.action;
  }
  // An unknown action is different: no program runs and the call itself fails, naming the action.
  EXPECT_EQ(hostError([&] { agent.run("frobnicate"); }), "unknown action frobnicate");
  agent.host.call("mcp_set_enabled", {{"enabled", false}});
}

TEST(ClaudeCli, AProgramThatDoesNotEndIsStoppedAndSaysSo) {
  // The script prints to both streams before it hangs, to show that output from before the stop is
  // kept. With exec, sleep takes the place of the shell, so stopping the process stops the sleep
  // too; a child left behind could hold the output pipes open for 30 seconds.
  Agent agent("#!/bin/sh\necho started >&2\necho partial\nexec sleep 30\n", 300ms);
  const Json result = agent.run("version");
  EXPECT_EQ(result, (Json{{"found", true},
                          {"ok", false},
                          {"stdout", "partial\n"},
                          {"stderr", "started\n\n(timed out after 60 s)"}}));
}

TEST(ClaudeCli, WithoutTheProgramVersionSaysNotFoundAndTheOtherActionsRefuse) {
  TempHome home;
  harv::host::Host host(home.options());
  harv::host::saveMcpConfig(home.data(), {freePort(), harv::host::newMcpToken(), false});
  harv::host::McpEndpointOptions options;
  fs::create_directories(home.root() / "empty");
  // The real PATH is left out here, since a copy installed on the machine would otherwise be
  // found.
  options.agentPlaces =
      ClaudeSearchPlaces{(home.root() / "empty").string(), home.root().string(), ""};
  harv::host::McpEndpoint endpoint(host, options);
  // Asking for the version doubles as the check for whether the program is installed, so a missing
  // program is a normal answer here.
  EXPECT_EQ(host.call("claude_cli", {{"action", "version"}}),
            (Json{{"found", false}, {"ok", false}, {"stdout", ""}, {"stderr", ""}}));
  // The server is off in this test as well, yet "add" complains about the missing program: that
  // check comes before the one for the server.
  for (const char* action : {"get", "add", "remove", "remove-legacy"})
    EXPECT_EQ(hostError([&] {
                host.call("claude_cli", {{"action", action}});
              }),
              "Claude Code was not found on this computer.")
        << action;
}

TEST(ClaudeCli, TheFirstExecutableCandidateWins) {
  TempHome home;
  const fs::path a = home.root() / "a", b = home.root() / "b", h = home.root() / "home";
  // The first entry is relative and the second, between the two colons, is empty. A shell would
  // take an empty entry as the current folder; here both are skipped, so the result does not
  // depend on where the host was started.
  const ClaudeSearchPlaces places{"relative/bin::" + a.string() + ":" + b.string(), h.string(), ""};
  // Candidates are listed in search order, PATH folders before the home folders, whether or not a
  // program exists there. Picking one that can run is left to findClaude.
  EXPECT_EQ(harv::host::claudeCandidates(places),
            (std::vector<fs::path>{a / "claude", b / "claude", h / ".local" / "bin" / "claude",
                                   h / ".claude" / "local" / "claude"}));

  struct Case {
    const char* name;
    std::vector<fs::path> programs;  // written as executables
    std::vector<fs::path> plainFiles;
    std::optional<fs::path> found;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}, std::nullopt},
      {"first PATH folder", {a / "claude", b / "claude"}, {}, a / "claude"},
      {"not executable", {b / "claude"}, {a / "claude"}, b / "claude"},
      {"a folder of that name",
       {h / ".claude" / "local" / "claude"},
       {},
       h / ".claude" / "local" / "claude"},
      {"home before its local install",
       {h / ".local" / "bin" / "claude", h / ".claude" / "local" / "claude"},
       {},
       h / ".local" / "bin" / "claude"},
  };
  for (const Case& c : cases) {
    // Each row starts from empty folders, so programs written for one row cannot be found in the
    // next.
    fs::remove_all(a);
    fs::remove_all(b);
    fs::remove_all(h);
    fs::create_directories(b / "claude" / "x");  // a folder is never taken for the program
    for (const fs::path& p : c.programs) {
      // The folder made above has the same path, and a file cannot be written until it is gone.
      if (p == b / "claude") fs::remove_all(p);
      writeProgram(p, "#!/bin/sh\n");
    }
    // Written without execute permission, so the search has to pass over it and go on to the next
    // folder.
    for (const fs::path& p : c.plainFiles) writeFile(p, "#!/bin/sh\n");
    EXPECT_EQ(harv::host::findClaude(places), c.found) << c.name;
  }
}

TEST(ClaudeCli, TheSearchPlacesComeFromTheEnvironment) {
  // The environment belongs to the whole process and other tests here read PATH, so both values
  // are saved and put back as soon as the places are read.
  const QByteArray oldPath = qgetenv("PATH"), oldHome = qgetenv("HOME");
  qputenv("PATH", "/x/bin:/y/bin");
  qputenv("HOME", "/home/ken");
  const ClaudeSearchPlaces places = harv::host::claudeSearchPlacesFromEnvironment();
  qputenv("PATH", oldPath);
  qputenv("HOME", oldHome);
  EXPECT_EQ(places.path, "/x/bin:/y/bin");
  EXPECT_EQ(places.home, "/home/ken");
}

#endif

}  // namespace
