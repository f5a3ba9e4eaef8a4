#pragma once
// The project path of a start of the program.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harv::host {

// Skips the program path (args[0]) and takes the first argument that does not start with "-"
// and whose lower-case form ends with ".harv"; a relative one is joined to `workingFolder`, the
// working folder of that start. No such argument: no path.
std::optional<std::string> projectPathFromCommandLine(const std::vector<std::string>& args,
                                                      std::string_view workingFolder);

}  // namespace harv::host
