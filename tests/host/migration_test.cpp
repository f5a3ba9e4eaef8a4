/*
 * Checks the copying of an older version's settings folder into the new data folder. `OldFolder`
 * lays out both folders in a temporary home, and each test runs the migration and compares the
 * files. The new folder's `settings.json` is the mark that decides: if it is there nothing is
 * copied, and after a failed copy it must be missing so that the next start tries again.
 */
#include "host/migration.hpp"

#include <gtest/gtest.h>

#include "tests/host/fixtures.hpp"

namespace {

using namespace harv::host::test;

// The older version's folder with a project, an autosave and a template.
struct OldFolder : TempHome {
  fs::path old() const { return root() / "Orloapp"; }
  // The upper-case `.ORLOX` is deliberate: the extension has to be recognised in either case and
  // becomes `.harv`.
  OldFolder() {
    fs::remove(data());  // the new version has not run yet
    writeFile(old() / "settings.json", R"({"lang":"ja"})");
    writeFile(old() / "mcp-server.json", R"({"port":1})");
    writeFile(old() / "autosave" / "slot1.ORLOX", "project 1");
    writeFile(old() / "autosave" / "slot1.meta.json", "meta 1");
    writeFile(old() / "templates" / "office.orlox", "template");
  }
};

TEST(Migration, TheOldFolderIsBesideTheDataFolder) {
  EXPECT_EQ(harv::host::oldSettingsFolder("/home/ken/.config/Harvelo"),
            fs::path("/home/ken/.config/Orloapp"));
  // A trailing slash must not change which folder is taken as the parent.
  EXPECT_EQ(harv::host::oldSettingsFolder("/srv/x/Harvelo/"), fs::path("/srv/x/Orloapp"));
}

TEST(Migration, CopiesTheOldFolderRenamingProjectsAndKeepingWhatIsThere) {
  OldFolder f;
  // The old `office.orlox` would be copied under this very name, so the clash appears only after
  // renaming; the file already there wins.
  writeFile(f.data() / "templates" / "office.harv", "newer template");
  const auto result = harv::host::migrateOldSettingsAtStartup(f.data());
  EXPECT_TRUE(result.copied);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(readFile(f.data() / "settings.json"), R"({"lang":"ja"})");
  EXPECT_EQ(readFile(f.data() / "mcp-server.json"), R"({"port":1})");
  EXPECT_EQ(readFile(f.data() / "autosave" / "slot1.harv"), "project 1");
  EXPECT_EQ(readFile(f.data() / "autosave" / "slot1.meta.json"), "meta 1");
  EXPECT_FALSE(fs::exists(f.data() / "autosave" / "slot1.ORLOX"));
  EXPECT_EQ(readFile(f.data() / "templates" / "office.harv"), "newer template");
  EXPECT_EQ(readFile(f.old() / "autosave" / "slot1.ORLOX"), "project 1");  // the old folder stays
}

TEST(Migration, NothingIsCopiedWhenNotNeeded) {
  struct Case {
    const char* what;
    bool newSettings;
    bool oldSettings;
  };
  for (const Case c : {Case{"the new folder has its settings", true, true},
                       Case{"the old folder has no settings", false, false}}) {
    OldFolder f;
    if (c.newSettings) writeFile(f.data() / "settings.json", "{}");
    if (!c.oldSettings) fs::remove(f.old() / "settings.json");
    const auto result = harv::host::migrateOldSettings(f.data(), f.old());
    EXPECT_FALSE(result.copied) << c.what;
    EXPECT_EQ(result.error, "") << c.what;
    // The old folder has an autosave in both cases, so its absence here shows that no part of the
    // copy was done.
    EXPECT_FALSE(fs::exists(f.data() / "autosave")) << c.what;
  }
}

TEST(Migration, AFailedCopyLeavesTheSettingsOutSoTheNextStartTriesAgain) {
  OldFolder f;
  // A file where the old folder has a folder: the copy cannot go on.
  writeFile(f.data() / "autosave", "not a folder");
  testing::internal::CaptureStderr();
  const auto result = harv::host::migrateOldSettingsAtStartup(f.data());
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.copied);
  EXPECT_NE(result.error, "");
  EXPECT_EQ(printed, "Harvelo: could not copy the Orloapp settings folder: " + result.error + "\n");
  // Had the settings been copied before the failure, the next start would take the migration as
  // done and the projects would stay behind.
  EXPECT_FALSE(fs::exists(f.data() / "settings.json"));

  // Once the obstacle is gone the next start completes the copy.
  fs::remove(f.data() / "autosave");
  EXPECT_TRUE(harv::host::migrateOldSettingsAtStartup(f.data()).copied);
  EXPECT_EQ(readFile(f.data() / "autosave" / "slot1.harv"), "project 1");
  EXPECT_TRUE(fs::exists(f.data() / "settings.json"));
}

}  // namespace
