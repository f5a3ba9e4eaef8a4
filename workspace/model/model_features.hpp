#pragma once
// The building model's part of the feature registry: what the store's index keeps of walls,
// slabs, roofs, doors and windows (extent, reference line, host), and the derived updates
// that follow the walls through it: "gridAxes" and "autoMarkers".
namespace harv {

// Adds the model's features to the program's registry and fills those two slots (once; later
// calls do nothing). registerModelUpdates calls it.
void registerModelFeatures();

}  // namespace harv
