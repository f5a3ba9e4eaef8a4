/*
 * Decides whether a path may be written, from the data folder and a set of single files gathered
 * during the run. allow and allowChosen store normalised paths and checkWrite looks up the
 * normalised request, so both sides have to use normalPath to match. The mutex guards the set; the
 * data folder is fixed by the constructor and read without it.
 */
#include "host/write_scope.hpp"

#include <array>
#include <system_error>

#include "host/path_text.hpp"
#include "workspace/doc/host_commands.hpp"

namespace harv::host {

namespace fs = std::filesystem;

namespace {

// Both separators count on every platform. "/a/../b" has the parts "", "a", ".." and "b" and is
// caught, while "a..b" is one harmless part.
bool hasParentComponent(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool hasStreamColon(std::string_view path) {
  // "C:/a.harv" passes because its drive prefix is skipped; "C:/a.harv:x" still has a colon and is
  // caught.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.remove_prefix(2);
  return path.find(':') != std::string_view::npos;
}

bool hasDocumentExtension(std::string_view path) {
  std::string lower = lowerAscii(path);
  // The order matters: "a.harv.bak.tmp" is cut to "a.harv.bak" and then "a.harv", but
  // "a.harv.tmp.bak" keeps its ".tmp" and is refused.
  if (lower.ends_with(".tmp")) lower.resize(lower.size() - 4);
  if (lower.ends_with(".bak")) lower.resize(lower.size() - 4);
  constexpr std::array<std::string_view, 7> kExtensions = {".harv", ".pdf", ".dxf", ".jww",
                                                           ".svg",  ".png", ".csv"};
  for (std::string_view ext : kExtensions)
    if (lower.ends_with(ext)) return true;
  return false;
}

// Whether `path` lies strictly below `folder`; both are normal and absolute.
bool below(const fs::path& path, const fs::path& folder) {
  // Compared by component, so "/data2" is not below "/data". Against "/d", "/d/x" gives "x", "/d"
  // gives "." and "/e" gives "../e"; different roots give an empty path.
  const fs::path rel = path.lexically_relative(folder);
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

bool isLink(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

}  // namespace

bool isDocumentPath(std::string_view path) {
  // The text is tested as it was given, because normalising would already have removed the ".."
  // parts.
  return pathFromText(path).is_absolute() && !hasParentComponent(path) && !hasStreamColon(path) &&
         hasDocumentExtension(path);
}

WriteScope::WriteScope(fs::path dataFolder) : data_(normalPath(dataFolder)) {}

void WriteScope::allow(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!isDocumentPath(path))
      throw HostError(
          "Harvelo only writes documents (.harv, .pdf, .dxf, .jww, .svg, .png, .csv) outside its "
          "own folder: " +
          path);
  }
  std::lock_guard lock(mutex_);
  for (const std::string& path : paths) files_.insert(normalPath(pathFromText(path)));
}

void WriteScope::allowChosen(const fs::path& path) {
  // A relative path, or the empty one, is dropped without an error; checkWrite refuses it later.
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  files_.insert(normalPath(path));
}

bool WriteScope::insideDataFolder(const fs::path& path) const {
  if (!path.is_absolute()) return false;
  const fs::path normal = normalPath(path);
  if (!below(normal, data_)) return false;
  // The real location of the folder that would hold the entry must be inside too.
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and appends the rest, so folders still
  // to be made can be judged.
  const fs::path realData = fs::weakly_canonical(data_, ec);
  if (ec) return false;
  // If "/d/out" links to "/tmp", then "/d/out/a.harv" passes the test on its text but has the real
  // parent "/tmp" and is refused. The entry itself is not resolved here.
  const fs::path realParent = fs::weakly_canonical(normal.parent_path(), ec);
  if (ec) return false;
  // below is strict, so an entry directly in the data folder needs the test for equality.
  return realParent == realData || below(realParent, realData);
}

void WriteScope::checkWrite(const fs::path& path, bool folderItself) const {
  const std::string text = textFromPath(path);
  if (!path.is_absolute()) throw HostError("Harvelo needs a full path to write a file: " + text);
  const fs::path normal = normalPath(path);
  bool allowed = insideDataFolder(normal) || (folderItself && normal == data_);
  if (!allowed) {
    std::lock_guard lock(mutex_);
    allowed = files_.count(normal) > 0;
  }
  if (!allowed)
    throw HostError(
        "Harvelo does not write " + text +
        ": it is outside Harvelo's own folder and was not chosen for saving. Choose the file "
        "in a Save dialog first.");
  // Also needed inside the data folder, since insideDataFolder resolves only the parent and would
  // accept an entry that is itself a link.
  if (isLink(normal))
    throw HostError("Harvelo does not write through the symbolic link " + text +
                    ". Save to the file it points to instead.");
}

}  // namespace harv::host
