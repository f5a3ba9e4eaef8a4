#pragma once
// Doma 土間 floor levels: the default concrete top of a doma room, and the derived update that
// keeps the unlocked doma rooms of the lowest story on it.
#include "workspace/doc/derived.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// The default doma top relative to the lowest story's FL: the bottom of the 土台 with the
// timber-frame link on, else −144 (−129 when FL is the ply top).
double defaultDomaTop(const Project& project);

// The "floorFinish" update: every doma room of the lowest story whose `doma.topLocked` is not
// set takes defaultDomaTop. Writes only rooms whose top differs.
void followDomaLevels(DerivedContext& ctx);

// Fills the derived-update slots owned by the building model (once; later calls do nothing).
// Call it before the first store is made.
void registerModelUpdates();

}  // namespace harv
