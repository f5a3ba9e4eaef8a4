#pragma once
// The application data folder: settings, autosaves, templates, the key–value store and the
// other files of the program live here.
#include <filesystem>

namespace harv::host {

// The user's roaming folder: %APPDATA% on Windows; elsewhere $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config.
std::filesystem::path roamingFolder();

// "Harvelo" in the roaming folder, or the folder named by HARVELO_HOME when that is set (tests
// and portable installs use it). Absolute and normalised.
std::filesystem::path dataFolderPath();

// Creates the folder, owner-only, with its parents when missing. Throws
// std::filesystem::filesystem_error when it cannot.
void createDataFolder(const std::filesystem::path& folder);

}  // namespace harv::host
