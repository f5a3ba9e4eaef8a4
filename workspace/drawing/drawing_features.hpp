#pragma once
// The features the drawing library adds to the registry: kinds whose plan symbols are drawn
// here (doors and windows).

namespace harv {

// Adds the drawing features to `features()`, once however often it is called.
void registerDrawingFeatures();

}  // namespace harv
