#pragma once
// Where the program may write: anywhere inside its own data folder, and elsewhere only single
// document files the user chose (a Save dialog) or the Workspace announced with `allow_paths`.
// Reading is not limited.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace harv::host {

// Whether a path outside the data folder may join the write scope: it is absolute, has no ".."
// component, has no ":" after an optional drive prefix (no alternate data streams), and its
// lower-case form, without a final ".tmp" and then a final ".bak", ends in one of the
// document extensions (.harv, .pdf, .dxf, .jww, .svg, .png, .csv).
bool isDocumentPath(std::string_view path);

class WriteScope {
 public:
  explicit WriteScope(std::filesystem::path dataFolder);

  // Adds every path as a single file (not its folder) for the rest of the run, or, when any
  // path fails isDocumentPath, none: throws HostError naming the first refused path.
  void allow(const std::vector<std::string>& paths);
  // Adds a path the user chose in a Save dialog, whatever its extension.
  void allowChosen(const std::filesystem::path& path);

  // Inside the data folder (not the folder itself), judged on the normalised absolute path and
  // again on the real folders, so that neither ".." nor a link inside the folder leads out.
  bool insideDataFolder(const std::filesystem::path& path) const;
  // Throws HostError unless `path` is absolute, not a symbolic link, and inside the data
  // folder or in the scope. `folderItself` also accepts the data folder (making folders).
  void checkWrite(const std::filesystem::path& path, bool folderItself = false) const;

  const std::filesystem::path& dataFolder() const { return data_; }

 private:
  std::filesystem::path data_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
};

}  // namespace harv::host
