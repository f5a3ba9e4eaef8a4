#pragma once
// The built-in sample house, also the base of the office template.
#include "workspace/doc/project.hpp"

namespace harv {

// The sample's project data: name, site, storeys and the grid axes X1…X8, Y1…Y7. The model
// of the house is added by sampleHouse.
Project sampleHouseBase();
// The whole sample: the base with the house read from data/sample-house-*.json (walls,
// openings, rooms, slabs, markers, dimensions), normalised, with every feature's sample content.
Project sampleHouse();

}  // namespace harv
