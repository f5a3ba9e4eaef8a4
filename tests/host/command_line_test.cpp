/*
 * Checks which command-line argument is taken as the project to open. A table of argument lists
 * goes through projectPathFromCommandLine with one fixed working folder, and the optional that
 * comes back is compared with the row's path; a mismatch prints the row's label.
 */
#include "host/command_line.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* what;
  std::vector<std::string> args;  // args[0] is the program
  // std::nullopt when no argument qualifies as a project.
  std::optional<std::string> path;
};

TEST(CommandLine, ProjectPathOfAStart) {
  // Passed in rather than read from the process, so the relative rows give the same result
  // wherever the tests run.
  const std::string cwd = "/home/ken/work";
  const std::vector<Case> cases = {
      {"absolute path in capitals", {"harvelo", "/p/House.HARV"}, "/p/House.HARV"},
      {"an option ending in .harv is not a path", {"harvelo", "-x.harv", "/p/a.harv"}, "/p/a.harv"},
      {"relative path joins the working folder",
       {"harvelo", "--headless", "plans/b.harv"},
       "/home/ken/work/plans/b.harv"},
      {"the first project wins", {"harvelo", "a.harv", "/p/b.harv"}, "/home/ken/work/a.harv"},
      {"other files are skipped", {"harvelo", "notes.txt", "c.Harv"}, "/home/ken/work/c.Harv"},
      {"the program path is never the project", {"/opt/x.harv"}, std::nullopt},
      {"only options", {"harvelo", "--headless", "-x.harv"}, std::nullopt},
      {"no arguments", {"harvelo"}, std::nullopt},
      {"a folder named like a project", {"harvelo", "/p/x.harv/"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(harv::host::projectPathFromCommandLine(c.args, cwd), c.path) << c.what;
}

}  // namespace
