#pragma once
// What a model operation hands back to the tool layer.
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"

namespace harv {

struct EditOutcome {
  std::vector<std::string> ids;  // created or changed elements
  std::string summary;           // one or more lines
  std::vector<std::string> warnings;
  Json data;  // any JSON (actions); null when none
};

}  // namespace harv
