#pragma once
// The repair pass: the structural checks every project read from a file goes through before
// normalisation. What it can mend it mends; what it cannot it drops; each visible repair
// adds a message in the interface language. It never throws.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// Repairs `project`, appending the messages to `messages`. `defaults` (an empty project)
// gives the site, grid, layer combinations and stories that replace damaged ones.
Project repairProject(const Project& project, std::vector<std::string>& messages,
                      const Project& defaults);
// The same with `emptyProject()` as the defaults.
Project repairProject(const Project& project, std::vector<std::string>& messages);

// Turns texts that hold numbers ("2850", " -12.5 ") into numbers in the fields whose values
// are measured (x, y, t, width, height, sill, top, ...), at any depth. Returns whether
// anything changed.
bool numbersFromText(Json& value);

}  // namespace harv
