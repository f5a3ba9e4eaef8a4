/*
 * Checks where the data folder is looked for and how it is created on disk. The lookup depends on
 * environment variables, so Env changes them for one table row and restores them when it goes out
 * of scope. Creation runs on a real temporary folder, whose mode bits are then read back.
 */
#include "host/data_folder.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "tests/host/fixtures.hpp"

namespace {

using namespace harv::host::test;

// Sets environment variables for one test and puts back what was there.
class Env {
 public:
  void set(const char* name, const std::string& value) {
    remember(name);
    // An empty value stands for an unset variable, so a table row can say "not set" with "".
    if (value.empty())
      qunsetenv(name);
    else
      qputenv(name, QByteArray::fromStdString(value));
  }
  ~Env() {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
  }

 private:
  void remember(const char* name) {
    // Only the first value seen is kept: a second set of the same name would otherwise save the
    // test's own value as the one to restore.
    for (const auto& s : saved_)
      if (s.first == name) return;
    saved_.emplace_back(
        name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  }
  // The names are kept as bare pointers, so they must outlive this object; string literals do.
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST(DataFolder, ComesFromHarveloHomeOrTheRoamingFolder) {
  TempHome t;
  const std::string r = t.root().string();
  struct Case {
    std::string home, config, userHome;
    fs::path expected;
  };
  // HARVELO_HOME is used as it stands, while the other two sources get "Harvelo" appended. The
  // second row expects the trailing slash gone, because fs::path treats "portable/" and "portable"
  // as different.
  const std::vector<Case> cases = {
      {r + "/portable", r + "/cfg", r + "/ken", t.root() / "portable"},
      {r + "/portable/", "", r + "/ken", t.root() / "portable"},
      {"", r + "/cfg", r + "/ken", t.root() / "cfg" / "Harvelo"},
      {"", "relative/cfg", r + "/ken",
       t.root() / "ken" / ".config" / "Harvelo"},  // ignored when relative
      {"", "", r + "/ken", t.root() / "ken" / ".config" / "Harvelo"},
  };
  for (const Case& c : cases) {
    Env env;
    env.set("HARVELO_HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.config);
    env.set("HOME", c.userHome);
    EXPECT_EQ(harv::host::dataFolderPath(), c.expected) << c.home << " " << c.config;
  }
}

TEST(DataFolder, IsCreatedOwnerOnlyWithItsParents) {
  TempHome t;
  const fs::path folder = t.root() / "a" / "b" / "Harvelo";
  harv::host::createDataFolder(folder);
  EXPECT_TRUE(fs::is_directory(folder));
  // The mask drops bits such as setgid, which a parent folder can pass on.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  harv::host::createDataFolder(folder);  // a second start finds it there
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
