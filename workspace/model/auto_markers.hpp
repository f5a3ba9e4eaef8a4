#pragma once
// The automatic elevation and section markers (the derived update "autoMarkers"): they
// follow the walls until the user moves them.
#include "workspace/doc/derived.hpp"

namespace harv {

// The automatic elevation markers "mk-S", "mk-N", "mk-E", "mk-W" and the automatic section
// marker "mk-auto-sec": made once, then refitted while the user has not moved them.
void autoElevationMarkers(DerivedContext& ctx);
void autoSectionMarkers(DerivedContext& ctx);

}  // namespace harv
