#pragma once
// Paths cross the host boundary as UTF-8 text; these convert on every platform the same way.
#include <filesystem>
#include <string>
#include <string_view>

#include "workspace/doc/text.hpp"

namespace harv::host {

std::filesystem::path pathFromText(std::string_view text);
std::string textFromPath(const std::filesystem::path& path);

// An absolute, lexically normal form without a trailing separator ("/a/b/../c/" → "/a/c").
std::filesystem::path normalPath(const std::filesystem::path& path);

// File names are matched on their ASCII lower-case form (".HARV" is ".harv"): see
// harv::lowerAscii and harv::endsWithNoCase.

}  // namespace harv::host
