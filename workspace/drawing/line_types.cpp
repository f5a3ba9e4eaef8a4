/*
 * Looks up line type names by exact match and returns references to shared patterns, not copies.
 */
#include "workspace/drawing/line_types.hpp"

namespace harv {

const DashPattern& lineTypeDash(std::string_view lineType) {
  if (lineType == "dashed") return linetype::dashed;
  if (lineType == "dashdot") return linetype::dashdot;
  if (lineType == "dotted") return linetype::dotted;
  return linetype::solid;
}

}  // namespace harv
