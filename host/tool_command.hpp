#pragma once
// `harvelo tool NAME 'JSON' --project FILE.harv|new|sample [--images DIR]`: runs one tool of
// the tool interface against a project file or a project in memory and prints its answer.
#include <string>
#include <vector>

namespace harv::host {

// `args` are the words after "tool". Returns the exit status: 0, 1 when the answer is an
// error, 2 for a wrong command line.
int runToolCommand(const std::vector<std::string>& args, const std::string& version);

}  // namespace harv::host
