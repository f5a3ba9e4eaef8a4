#pragma once
// The files of data/, compiled into the program (see cmake/EmbedData.cmake).
#include <string_view>

namespace harv::data {
// The bytes of a built-in data file by its name under data/, empty when unknown.
std::string_view embeddedFile(std::string_view name);
}  // namespace harv::data
