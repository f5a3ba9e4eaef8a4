/*
 * Copies the settings folder of an older version into the data folder. The presence of
 * settings.json in the data folder is the one mark of a finished copy: it is tested first and
 * written last, so a run that stopped half way is taken up again by the next call, which skips
 * files already at their target. Exceptions during the copy end up as text in the result.
 */
#include "host/migration.hpp"

#include <cstdio>
#include <system_error>

#include "host/data_folder.hpp"
#include "host/path_text.hpp"

namespace harv::host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSettings = "settings.json";

// Project files of the older version carry the old extension; the content is the same format.
fs::path targetName(const fs::path& name) {
  // "Plan.ORLOX" has 10 bytes; the first 10 - 6 = 4 are kept, which gives "Plan.harv".
  const std::string text = textFromPath(name);
  if (!endsWithNoCase(text, ".orlox")) return name;
  return pathFromText(text.substr(0, text.size() - 6) + ".harv");
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void copyFileOnce(const fs::path& from, const fs::path& to) {
  // A target that exists in any form, even a dangling link, is kept as it is.
  if (present(to)) return;
  // Without copy options this throws if the target has appeared since the test, rather than
  // overwriting it.
  fs::copy_file(from, to);
}

void copyFolder(const fs::path& from, const fs::path& to, bool top) {
  // The top folder is made by the caller; a sub-folder left by an earlier run is filled up.
  if (!top && !fs::is_directory(fs::symlink_status(to))) fs::create_directory(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::file_status status = entry.symlink_status();
    const fs::path name = entry.path().filename();
    // Left for the caller to copy at the end. A settings.json deeper down is an ordinary file.
    if (top && name == kSettings) continue;
    if (fs::is_directory(status)) {
      copyFolder(entry.path(), to / name, false);
    } else if (fs::is_regular_file(status)) {
      copyFileOnce(entry.path(), to / targetName(name));
    }
  }
}

}  // namespace

fs::path oldSettingsFolder(const fs::path& dataFolder) {
  // normalPath drops a trailing separator; otherwise the parent of "/x/Harvelo/" would be
  // "/x/Harvelo" itself.
  return normalPath(dataFolder).parent_path() / "Orloapp";
}

MigrationResult migrateOldSettings(const fs::path& dataFolder, const fs::path& oldFolder) {
  MigrationResult result;
  const fs::path data = normalPath(dataFolder);
  const fs::path old = normalPath(oldFolder);
  if (present(data / kSettings) || !fs::is_regular_file(old / kSettings)) return result;
  try {
    createDataFolder(data);
    copyFolder(old, data, true);
    copyFileOnce(old / kSettings, data / kSettings);
    result.copied = true;
  } catch (const fs::filesystem_error& e) {
    result.error = e.code().message();
    if (!e.path1().empty()) result.error += ": " + textFromPath(e.path1());
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

MigrationResult migrateOldSettingsAtStartup(const fs::path& dataFolder) {
  MigrationResult result = migrateOldSettings(dataFolder, oldSettingsFolder(dataFolder));
  if (!result.error.empty())
    std::fprintf(stderr, "Harvelo: could not copy the Orloapp settings folder: %s\n",
                 result.error.c_str());
  return result;
}

}  // namespace harv::host
