/*
 * Decides where the program keeps its data and creates that folder. Environment variables come
 * first, with a place under the home folder as the fallback. The path functions only compute;
 * nothing on disk changes until createDataFolder is called.
 */
#include "host/data_folder.hpp"

#include <QDir>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <system_error>

#include "host/path_text.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace harv::host {

namespace fs = std::filesystem;

namespace {

// A variable set to an empty text counts as unset.
fs::path envPath(const char* name) {
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? fs::path() : pathFromText(value.toStdString());
}

}  // namespace

fs::path roamingFolder() {
#ifdef _WIN32
  fs::path appData = envPath("APPDATA");
  if (!appData.empty()) return normalPath(appData);
  return normalPath(pathFromText(QDir::homePath().toStdString()) / "AppData" / "Roaming");
#else
  // The base directory rules ignore a relative XDG_CONFIG_HOME.
  fs::path config = envPath("XDG_CONFIG_HOME");
  if (!config.empty() && config.is_absolute()) return normalPath(config);
  return normalPath(pathFromText(QDir::homePath().toStdString()) / ".config");
#endif
}

fs::path dataFolderPath() {
  fs::path home = envPath("HARVELO_HOME");
  if (!home.empty()) return normalPath(home);
  return roamingFolder() / "Harvelo";
}

// An existing folder is left as it is, including its mode. Outside Windows only the last folder
// gets mode 0700, while missing parents get the default one. If another process creates the folder
// between the check and mkdir, EEXIST with a folder in place counts as success.
void createDataFolder(const fs::path& folder) {
  const fs::path dir = normalPath(folder);
  if (fs::is_directory(dir)) return;
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path());
#ifdef _WIN32
  fs::create_directory(dir);
#else
  // Created with its final mode, so there is no moment in which others may enter it.
  if (::mkdir(dir.c_str(), 0700) != 0 && !(errno == EEXIST && fs::is_directory(dir)))
    throw fs::filesystem_error("cannot create the folder", dir,
                               std::error_code(errno, std::generic_category()));
#endif
}

}  // namespace harv::host
