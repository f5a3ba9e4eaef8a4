#include "workspace/drawing/drawing_features.hpp"

#include <mutex>

#include "workspace/doc/features.hpp"
#include "workspace/drawing/opening_symbols.hpp"
#include "workspace/drawing/room_plan.hpp"
#include "workspace/drawing/slab_plan.hpp"

namespace harv {

void registerDrawingFeatures() {
  static std::once_flag once;
  std::call_once(once, [] {
    Feature openings;
    openings.name = "openings";
    openings.kinds = {"door", "window"};
    openings.plan = drawOpeningsPlan;
    features().add(std::move(openings));
    Feature slabs;
    slabs.name = "slabs";
    slabs.kinds = {"slab"};
    slabs.plan = drawSlabsPlan;
    slabs.planUnderWalls = true;
    features().add(std::move(slabs));
    Feature rooms;
    rooms.name = "rooms";
    rooms.kinds = {"zone", "roomsep"};
    rooms.plan = drawRoomsPlan;
    features().add(std::move(rooms));
  });
}

}  // namespace harv
