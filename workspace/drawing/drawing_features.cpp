#include "workspace/drawing/drawing_features.hpp"

#include <mutex>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/drawing/layers.hpp"
#include "workspace/drawing/north_arrow.hpp"
#include "workspace/drawing/access_hatch_plan.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/drawing/frame_plan.hpp"
#include "workspace/drawing/roof_plan.hpp"
#include "workspace/drawing/opening_symbols.hpp"
#include "workspace/drawing/room_plan.hpp"
#include "workspace/drawing/slab_plan.hpp"

namespace harv {

namespace {

// The layers and fills a feature adds to a project that lacks them (data/feature-layers.json).
std::function<Project(const Project&)> featureLayers(std::string name) {
  return [name = std::move(name)](const Project& project) {
    const Json& all = dataFile("feature-layers.json");
    auto entry = all.find(name);
    if (entry == all.end()) return project;
    Project out = project;
    for (const Json& l : entry->value("layers", Json::array()))
      out = addMissingLayer(out, l.at("layer"),
                            LayerPlace{l.value("after", ""), l.value("before", ""),
                                       l.value("combos", std::vector<std::string>{}), l.value("showWith", "")});
    for (const Json& f : entry->value("fills", Json::array())) out = addMissingFill(out, f);
    return out;
  };
}

}  // namespace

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
    rooms.defaults = featureLayers("rooms");
    features().add(std::move(rooms));
    // Inspection hatches: the model has no registration of its own, so their slab and ceiling
    // holes come with the plan drawing.
    Feature hatches;
    hatches.name = "hatches";
    hatches.kinds = {"hatch"};
    hatches.plan = drawHatchesPlan;
    hatches.slabHoles = hatchSlabHoles;
    hatches.ceilingHoles = hatchCeilingHoles;
    features().add(std::move(hatches));
    // Columns, beams and roofs after the walls and openings, before the annotations.
    Feature frame;
    frame.name = "frame";
    frame.kinds = kFrameKinds;
    frame.plan = drawFramePlan;
    features().add(std::move(frame));
    Feature roofs;
    roofs.name = "roofs";
    roofs.kinds = {"roof"};
    roofs.plan = drawRoofsPlan;
    features().add(std::move(roofs));
    Feature annotations;
    annotations.name = "annotations";
    annotations.kinds = kAnnotationKinds;
    annotations.plan = drawAnnotationsPlan;
    annotations.defaults = featureLayers("annotations");
    features().add(std::move(annotations));
    // The site's north arrow on every storey plan with walls.
    Feature north;
    north.name = "north arrow";
    north.plan = drawNorthArrow;
    north.defaults = featureLayers("north");
    features().add(std::move(north));
  });
}

}  // namespace harv
