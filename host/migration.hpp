#pragma once
// Moving in the settings folder of the older version of the program ("Orloapp").
#include <filesystem>
#include <string>

namespace harv::host {

// The older version's folder: "Orloapp" beside the data folder (in the same parent folder, so
// with HARVELO_HOME=/x/Harvelo it is /x/Orloapp).
std::filesystem::path oldSettingsFolder(const std::filesystem::path& dataFolder);

struct MigrationResult {
  bool copied = false;  // the old folder was copied in
  std::string error;    // why the copy stopped; empty when it did not fail
};

// When "settings.json" is missing in `dataFolder` and present in `oldFolder`, creates the data
// folder and copies the old folder into it: sub-folders recursively, each file only when its
// target does not exist yet, "*.orlox" (any case) as "*.harv", and "settings.json" last, so
// that its presence means the copy finished. Symbolic links and special files are not copied.
// Never throws.
MigrationResult migrateOldSettings(const std::filesystem::path& dataFolder,
                                   const std::filesystem::path& oldFolder);

// The start-up step: migrates from oldSettingsFolder(dataFolder) and prints
// "Harvelo: could not copy the Orloapp settings folder: {error}" to stderr when that fails.
MigrationResult migrateOldSettingsAtStartup(const std::filesystem::path& dataFolder);

}  // namespace harv::host
