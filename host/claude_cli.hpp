#pragma once
// The coding agent's command line ("Claude Code"): finding its executable and running it to
// register this program's MCP server with it, or to ask what it has registered. The program
// is started directly with a list of arguments, never through a shell.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"

namespace harv::host {

// Where the executable is looked for. Empty texts are absent variables.
struct ClaudeSearchPlaces {
  std::string path;     // the PATH variable
  std::string home;     // USERPROFILE, else HOME
  std::string appData;  // APPDATA (Windows)
};

// The places of this process's environment.
ClaudeSearchPlaces claudeSearchPlacesFromEnvironment();

// The candidate files, in the order they are tried: in each folder of PATH "claude" (on
// Windows "claude.exe", then "claude.cmd"), then in the home folder .local/bin and
// .claude/local, then (Windows) the npm folder and the agent's own install folder in APPDATA.
// Folders of PATH that are empty or relative are left out: they would name the current
// folder, and a program planted there must not be run.
std::vector<std::filesystem::path> claudeCandidates(const ClaudeSearchPlaces& places);

// The first candidate that is an executable file.
std::optional<std::filesystem::path> findClaude(const ClaudeSearchPlaces& places);

// The arguments of an action ("version", "get", "add", "remove", "remove-legacy"); nullopt for
// any other. `url` and `token` are this server's, used by "add".
std::optional<std::vector<std::string>> claudeArguments(std::string_view action,
                                                        std::string_view url,
                                                        std::string_view token);

struct ProgramRun {
  bool ok = false;  // ended by itself with status 0
  std::string out;  // standard output, as UTF-8 text
  std::string err;  // standard error; a note is added when the program failed to start or was
                    // stopped at the time limit
};

// Runs `program` with `arguments`, with no standard input, and collects its output. A program
// still running after `timeout` is killed and "\n(timed out after 60 s)" is added to `err`.
//
// While it waits, the calling thread's event loop keeps delivering queued events (but not
// user input): "claude mcp get" connects back to this program's MCP server to check it, and
// that request is answered on the main thread.
ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, std::chrono::milliseconds timeout);

// What the claude_cli command needs to know about the MCP server.
struct McpServerFacts {
  bool running = false;
  std::string url;
  std::string token;
};

// The host command claude_cli {action} → {found, ok, stdout, stderr}. Throws HostError for an
// unknown action, when the agent is not installed (except for "version", which answers
// found false), and for "add" while the server is off.
Json runClaudeCli(const Json& args, const McpServerFacts& server, const ClaudeSearchPlaces& places,
                  std::chrono::milliseconds timeout);

}  // namespace harv::host
