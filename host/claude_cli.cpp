/*
 * Locates the agent's executable and runs it for a small fixed set of actions. runClaudeCli is the
 * entry point: it turns the action into an argument list, takes the first usable file from the
 * candidate list, runs it and packs the outcome as JSON. Refusals before the run are thrown as
 * HostError, while a run that fails is reported in the result. The search places and the server's
 * facts are passed in, so the environment is read only in claudeSearchPlacesFromEnvironment.
 */
#include "host/claude_cli.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "host/command_args.hpp"
#include "host/path_text.hpp"
#include "workspace/doc/host_commands.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace harv::host {

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one both give an empty text.
std::string environment(const char* name) {
  const QByteArray value = qgetenv(name);
  return std::string(value.constData(), static_cast<std::size_t>(value.size()));
}

// Links are followed, so a link to an executable file counts. The error_code overload makes an
// unreadable folder a plain "no" and lets the search go on with the next candidate.
bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
#ifdef _WIN32
  // Windows has no execute bit; the .exe or .cmd ending of the candidate names has to do.
  return true;
#else
  return ::access(path.c_str(), X_OK) == 0;
#endif
}

// The text of process output: invalid UTF-8 becomes U+FFFD, so the result is valid JSON text.
std::string text(const QByteArray& bytes) { return QString::fromUtf8(bytes).toStdString(); }

}  // namespace

// HOME is read only when USERPROFILE gave nothing, which outside Windows is always the case. There
// appData stays empty too.
ClaudeSearchPlaces claudeSearchPlacesFromEnvironment() {
  ClaudeSearchPlaces places;
  places.path = environment("PATH");
#ifdef _WIN32
  places.home = environment("USERPROFILE");
  places.appData = environment("APPDATA");
#endif
  if (places.home.empty()) places.home = environment("HOME");
  return places;
}

std::vector<fs::path> claudeCandidates(const ClaudeSearchPlaces& places) {
#ifdef _WIN32
  constexpr char separator = ';';
  const std::vector<std::string> names = {"claude.exe", "claude.cmd"};
  const std::string homeName = "claude.exe";
#else
  constexpr char separator = ':';
  const std::vector<std::string> names = {"claude"};
  const std::string homeName = "claude";
#endif
  std::vector<fs::path> candidates;
  std::size_t start = 0;
  // The comparison is <= so that the last piece is handled as well. For "/usr/bin:/bin" (13
  // characters) the pieces start at 0 and 9, then start becomes 14 and the loop ends. An empty
  // PATH gives one empty piece, which the is_absolute() test drops.
  while (start <= places.path.size()) {
    std::size_t end = places.path.find(separator, start);
    if (end == std::string::npos) end = places.path.size();
    const fs::path folder = pathFromText(places.path.substr(start, end - start));
    if (folder.is_absolute())
      for (const std::string& name : names) candidates.push_back(folder / pathFromText(name));
    start = end + 1;
  }
  const fs::path home = pathFromText(places.home);
  // An absent home is an empty path, which is not absolute, so it adds no candidates. APPDATA is
  // treated the same way below.
  if (home.is_absolute()) {
    candidates.push_back(home / ".local" / "bin" / pathFromText(homeName));
    candidates.push_back(home / ".claude" / "local" / pathFromText(homeName));
  }
#ifdef _WIN32
  const fs::path appData = pathFromText(places.appData);
  if (appData.is_absolute()) {
    candidates.push_back(appData / "npm" / "claude.cmd");  // npm's global command folder
    candidates.push_back(appData / "Claude" / "claude-code" / "claude.exe");
  }
#endif
  return candidates;
}

// The files are tested only now, in list order, so an earlier folder of PATH wins over a later one
// and over the home folder.
std::optional<fs::path> findClaude(const ClaudeSearchPlaces& places) {
  for (const fs::path& candidate : claudeCandidates(places))
    if (isExecutableFile(candidate)) return candidate;
  return std::nullopt;
}

// Each list item reaches the program as one argument, so the header with its spaces needs no
// quoting. Only "add" uses the url and the token.
std::optional<std::vector<std::string>> claudeArguments(std::string_view action,
                                                        std::string_view url,
                                                        std::string_view token) {
  if (action == "version") return std::vector<std::string>{"--version"};
  if (action == "get") return std::vector<std::string>{"mcp", "get", "harvelo"};
  if (action == "add")
    return std::vector<std::string>{"mcp",         "add",
                                    "--transport", "http",
                                    "--scope",     "user",
                                    "harvelo",     std::string(url),
                                    "--header",    "Authorization: Bearer " + std::string(token)};
  if (action == "remove")
    return std::vector<std::string>{"mcp", "remove", "harvelo", "--scope", "user"};
  // The name an older version registered the server under.
  if (action == "remove-legacy")
    return std::vector<std::string>{"mcp", "remove", "orloapp", "--scope", "user"};
  return std::nullopt;
}

// Waits in one of two ways: with a local event loop when a Qt application exists, else by
// blocking. Both leave the process either ended or marked as timed out, and the code after them
// handles the two alike.
ProgramRun runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout) {
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  QProcess process;
  process.setProgram(QString::fromStdString(textFromPath(program)));
  process.setArguments(list);
  // A program that asks a question reads end of file at once, not waiting for an answer nobody can
  // give.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef _WIN32
  // No console window flashing up. (A .cmd file is run by cmd.exe whatever we do; our
  // arguments hold no characters it would interpret: fixed words, the URL and a hex token.)
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
#endif

  bool timedOut = false;
  if (QCoreApplication::instance()) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Connected before start(), because a start failure can be signalled from inside that call.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failed start ends the loop here, since no finished() follows it. After a crash
    // finished() still arrives and ends the loop.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      timedOut = true;
      loop.quit();
    });
    timer.start(timeout);
    process.start();
    // The signals above end the loop; a start failure is reported before exec() runs.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
      loop.exec(QEventLoop::ExcludeUserInputEvents);
  } else {
    process.start();
    // waitForFinished() also returns false when the process had already ended, so its state
    // decides whether this was a timeout.
    if (process.waitForStarted() && !process.waitForFinished(static_cast<int>(timeout.count())))
      timedOut = process.state() != QProcess::NotRunning;
  }

  ProgramRun run;
  // Nothing ran, so there is no output to collect; ok keeps its default of false.
  if (process.error() == QProcess::FailedToStart) {
    run.err = process.errorString().toStdString();
    return run;
  }
  // The state is looked at again because the process may have ended just as the timer fired. It
  // then counts as a normal end and the flag is cleared.
  if (timedOut && process.state() != QProcess::NotRunning) {
    process.kill();
    // Gives the killed process up to five seconds to go away, so that what it had written can
    // still be read below.
    process.waitForFinished(5000);
  } else {
    timedOut = false;
  }
  run.out = text(process.readAllStandardOutput());
  run.err = text(process.readAllStandardError());
  if (timedOut) {
    run.err += "\n(timed out after 60 s)";
    return run;
  }
  // The exit code means something only after a normal exit; after a crash it must not be taken for
  // success.
  run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  return run;
}

Json runClaudeCli(const Json& args, const McpServerFacts& server, const ClaudeSearchPlaces& places,
                  std::chrono::milliseconds timeout) {
  // A reference into args, which therefore has to outlive this call.
  const std::string& action = textField(args, "claude_cli", "action");
  // Worked out before the search, so an unknown action is refused even where the agent is not
  // installed.
  const std::optional<std::vector<std::string>> arguments =
      claudeArguments(action, server.url, server.token);
  if (!arguments) throw HostError("unknown action " + action);
  const std::optional<fs::path> program = findClaude(places);
  if (!program) {
    // "version" doubles as the question whether the agent is installed, so a missing program is an
    // answer here and not an error.
    if (action == "version")
      return Json{{"found", false}, {"ok", false}, {"stdout", ""}, {"stderr", ""}};
    throw HostError("Claude Code was not found on this computer.");
  }
  if (action == "add" && !server.running)
    throw HostError("The Harvelo server is off. Turn it on first.");
  // A non-zero status does not throw: the caller gets found true, ok false and the program's own
  // error text.
  const ProgramRun run = runProgram(*program, *arguments, timeout);
  return Json{{"found", true}, {"ok", run.ok}, {"stdout", run.out}, {"stderr", run.err}};
}

}  // namespace harv::host
