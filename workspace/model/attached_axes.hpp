#pragma once
// Grid axes attached to elements follow them (the derived update "gridAxes").
#include "workspace/doc/derived.hpp"

namespace harv {

// Grid axes with `attach` follow their wall or beam (midpoint of its reference line) or
// column (centre), positions rounded to 1e-6 mm; a link to an element that is gone or no
// longer a wall, beam or column is dropped.
void followAttachedAxes(DerivedContext& ctx);

}  // namespace harv
