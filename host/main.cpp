// Harvelo's entry point.
#include <cstdio>
#include <cstring>
#include <string>

#include "workspace/doc/catalogue.hpp"

namespace {

void printHelp() {
  std::printf(
      "Harvelo %s — BIM for Japanese post-and-beam timber houses (在来軸組)\n"
      "\n"
      "Usage:\n"
      "  harvelo [FILE.harv]     open the window (the sample house when no file is given)\n"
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

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
      std::printf("Harvelo %s\n", HARVELO_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      printHelp();
      return 0;
    }
  }
  // The window and the headless server come with the host; until then, show what a new
  // project holds so the build can be tried end to end.
  harv::Project p = harv::emptyProject("EN");
  std::printf("Harvelo %s\nNew project %s: %zu stories, %zu layers, %zu layer combinations, %zu pen sets, %zu fills, "
              "%zu materials, %zu build-ups.\n",
              HARVELO_VERSION, p.get("id").get<std::string>().c_str(), p.get("stories").size(),
              p.get("layers").size(), p.get("layerCombos").size(), p.get("penSets").size(), p.get("fills").size(),
              p.get("materials").size(), p.get("buildUps").size());
  std::printf("The main window is not built yet; see harvelo --help.\n");
  return 0;
}
