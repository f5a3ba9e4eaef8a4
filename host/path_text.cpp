/*
 * Converts between UTF-8 text and paths, and gives paths one absolute spelling to compare or hash.
 */
#include "host/path_text.hpp"

namespace harv::host {

namespace fs = std::filesystem;

fs::path pathFromText(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string textFromPath(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path normalPath(const fs::path& path) {
  fs::path p = (path.is_absolute() ? path : fs::absolute(path)).lexically_normal();
  // "/a/c/" has an empty file name, so its parent "/a/c" is taken; a bare "/" stays.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

}  // namespace harv::host
