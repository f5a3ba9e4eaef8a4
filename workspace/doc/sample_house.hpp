#pragma once
// The built-in sample house, also the base of the office template.
#include "workspace/doc/project.hpp"

namespace harv {

// The sample's project data: name, site, storeys and the grid axes X1…X8, Y1…Y7. The model
// of the house is added by the features' `sample` hooks.
Project sampleHouseBase();
// The whole sample: the base, normalised, with every feature's sample content.
Project sampleHouse();

}  // namespace harv
