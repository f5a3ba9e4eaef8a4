// Harvelo's entry point.
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/command_line.hpp"
#include "host/data_folder.hpp"
#include "host/host.hpp"
#include "host/mcp_config.hpp"
#include "host/mcp_endpoint.hpp"
#include "host/migration.hpp"
#include "host/path_text.hpp"
#include "host/quit_signals.hpp"
#include "host/single_instance.hpp"
#include "host/tool_command.hpp"
#include "host/window_services.hpp"
#include "workspace/paint/view_raster.hpp"
#include "workspace/shell/main_window.hpp"
#include "workspace/tools/render_tools.hpp"
#include "workspace/tools/workspace.hpp"

namespace {

// Without a window the pictures of the tools are painted on the offscreen platform, which needs
// no display.
void useOffscreenPlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a desktop session a GUI application warns that it has no runtime folder, and picks
  // one itself; the warning on standard error would only confuse scripts reading it. (Setting
  // XDG_RUNTIME_DIR instead would move the single-instance socket away from the window's.)
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
        if (previous) previous(type, context, message);
      });
}

void printHelp() {
  std::printf(
      "Harvelo %s — BIM for Japanese post-and-beam timber houses (在来軸組)\n"
      "\n"
      "Usage:\n"
      "  harvelo [FILE.harv]     open the window (the sample house when no file is given)\n"
      "  harvelo --sample        open the window on the built-in sample house\n"
      "  harvelo --headless [FILE.harv]\n"
      "                          run without a window and serve MCP on loopback\n"
      "  harvelo tool NAME 'JSON' --project FILE.harv|new|sample\n"
      "                          run one tool against a project and print its answer\n"
      "  harvelo --version       print the version\n"
      "  harvelo --help          print this help\n"
      "\n"
      "HARVELO_HOME overrides the application data folder.\n",
      HARVELO_VERSION);
}

// Told to end by the system (SIGTERM, SIGINT, SIGHUP: a logout, `kill`, Ctrl+C, a closed
// terminal), the window and the headless program do the same: unsaved work goes into an
// autosave, which the next start offers back, and the program ends without a question.
bool endRequested = false;

void endOnTerminationSignals(harv::Workspace& workspace) {
  harv::host::onTerminationSignals([&workspace] {
    endRequested = true;
    switch (workspace.keepWorkForExit()) {
      case harv::Workspace::Kept::Autosaved:
        std::fprintf(stderr, "Harvelo: the unsaved work was autosaved in %s\n",
                     harv::host::textFromPath(workspace.autosaver().folder().dir()).c_str());
        break;
      case harv::Workspace::Kept::Failed:
        std::fprintf(stderr, "Harvelo: %s\n", workspace.autosaver().status().get().error.value_or("").c_str());
        break;
      case harv::Workspace::Kept::Nothing:
        break;
    }
    // exit, not quit: quit closes the window first, and its close asks the save question
    // (and ends every dialog's loop, so an open question does not hold the program).
    QCoreApplication::exit(0);
  });
}

int runWindow(harv::host::Host& host, bool sample) {
  harv::MainWindow window(host);
  host.setWindowServices(harv::host::qtWindowServices(&window));
  endOnTerminationSignals(window.workspace());
  window.show();
  window.startUp(sample);
  // Ended during a start-up question: exec would start the loop afresh and wait.
  if (endRequested) return 0;
  return QCoreApplication::exec();
}

int runHeadless(harv::host::Host& host, harv::host::McpEndpoint& mcp, const std::optional<std::string>& startupFile,
                const std::filesystem::path& dataFolder) {
  std::fprintf(
      stderr, "Harvelo %s runs headless (no window) with %s; stop it with Ctrl+C or SIGTERM.\n",
      HARVELO_VERSION, startupFile ? ("the project " + *startupFile).c_str() : "no project");
  // The window's Workspace without the window: the document store, the project files and the
  // tools that AI applications reach over MCP. It starts on the given project, else the sample
  // house.
  harv::Workspace workspace(host, {harv::Workspace::Front::Headless, dataFolder});
  auto open = [&](const std::string& path) {
    try {
      harv::OpenedProject opened = workspace.files().openRecent(path);
      workspace.store().load(opened.project, opened.path, true);
      std::fprintf(stderr, "Harvelo: opened %s\n", path.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Harvelo: could not open %s: %s\n", path.c_str(), e.what());
    }
  };
  if (startupFile) open(*startupFile);
  host.listen("open-file", [&](const harv::Json& path) {
    std::fprintf(stderr, "Harvelo: a second start asks to open %s\n", path.get<std::string>().c_str());
    open(path.get<std::string>());
  });
  workspace.serveTools();
  endOnTerminationSignals(workspace);
  // (A server that could not start has said so in the log.)
  const harv::Json status = mcp.status();
  if (status.value("running", false)) {
    // The Workspace has called mcp_ready: requests are answered from now on.
    std::printf("Harvelo MCP server on http://127.0.0.1:%d/mcp\n", status.value("port", 0));
    std::fflush(stdout);
    std::fprintf(stderr, "Harvelo: the key of the MCP server is in %s\n",
                 harv::host::textFromPath(harv::host::mcpConfigPath(dataFolder)).c_str());
  }
  return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && !std::strcmp(argv[1], "tool")) {
    // One tool, no window, no server, no single-instance claim: scripts may run many at once.
    useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    harv::setViewRasteriser(&harv::viewPng);
    try {
      return harv::host::runToolCommand(std::vector<std::string>(argv + 2, argv + argc), HARVELO_VERSION);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "harvelo tool: %s\n", e.what());
      return 1;
    }
  }
  bool headless = false, sample = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
      std::printf("Harvelo %s\n", HARVELO_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      printHelp();
      return 0;
    }
    if (!std::strcmp(argv[i], "--headless")) headless = true;
    if (!std::strcmp(argv[i], "--sample")) sample = true;
  }

  // The window needs a display; without one (scripts, AI clients, CI) run headless.
  std::unique_ptr<QCoreApplication> app;
  if (headless) {
    useOffscreenPlatform();
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
  }
  harv::setViewRasteriser(&harv::viewPng);
  std::vector<std::string> args;
  for (const QString& arg : QCoreApplication::arguments()) args.push_back(arg.toStdString());
  const std::string workingFolder = QDir::currentPath().toStdString();

  const std::filesystem::path dataFolder = harv::host::dataFolderPath();
  try {
    harv::host::createDataFolder(dataFolder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Harvelo: could not create the data folder %s: %s\n",
                 harv::host::textFromPath(dataFolder).c_str(), e.what());
    return 1;
  }
  harv::host::migrateOldSettingsAtStartup(dataFolder);

  harv::host::SingleInstance instance(harv::host::instanceServerName(dataFolder));
  try {
    if (instance.claim(args, workingFolder) == harv::host::SingleInstance::Role::Forwarded)
      return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Harvelo: %s\n", e.what());
    return 1;
  }

  const std::optional<std::string> startupFile =
      harv::host::projectPathFromCommandLine(args, workingFolder);
  harv::host::Host host({dataFolder, startupFile, HARVELO_VERSION});
  instance.onSecondStart([&host](const std::vector<std::string>& a, const std::string& cwd) {
    host.secondStart(a, cwd);
  });
  // The MCP server starts now when it is enabled; requests get 503 until the Workspace
  // calls mcp_ready.
  harv::host::McpEndpoint mcp(host);

  if (!headless) return runWindow(host, sample);
  return runHeadless(host, mcp, startupFile, dataFolder);
}
