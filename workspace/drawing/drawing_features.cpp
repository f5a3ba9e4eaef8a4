#include "workspace/drawing/drawing_features.hpp"

#include <mutex>

#include "workspace/doc/features.hpp"
#include "workspace/drawing/opening_symbols.hpp"

namespace harv {

void registerDrawingFeatures() {
  static std::once_flag once;
  std::call_once(once, [] {
    Feature openings;
    openings.name = "openings";
    openings.kinds = {"door", "window"};
    openings.plan = drawOpeningsPlan;
    features().add(std::move(openings));
  });
}

}  // namespace harv
