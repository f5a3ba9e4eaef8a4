/*
 * Picks the project path out of the arguments of one start, judging by the text alone: whether the
 * file exists is not checked.
 */
#include "host/command_line.hpp"

#include <filesystem>

#include "host/path_text.hpp"

namespace harv::host {

std::optional<std::string> projectPathFromCommandLine(const std::vector<std::string>& args,
                                                      std::string_view workingFolder) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An argument such as "-x.harv" counts as an option and is passed over.
    if (arg.starts_with('-') || !endsWithNoCase(arg, ".harv")) continue;
    const std::filesystem::path path = pathFromText(arg);
    if (path.is_absolute()) return arg;
    return textFromPath(pathFromText(workingFolder) / path);
  }
  return std::nullopt;
}

}  // namespace harv::host
