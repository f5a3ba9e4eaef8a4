#pragma once
// The built-in catalogues (layers, layer combinations, pen sets, fills, materials,
// build-ups) read from the data files, and the empty Project made from them.
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// A data file of data/, parsed once (e.g. "layers.json"). Throws std::out_of_range for a
// file that was not built in.
const Json& dataFile(std::string_view name);

// Fresh copies of the built-in catalogues (never shared with another project).
Json defaultLayers();
Json defaultLayerCombos();
Json defaultPenSets();
Json defaultFills();
Json defaultMaterials();
Json defaultBuildUps();
Json defaultStories();

// The pens of a built-in pen set ("ps-colour", "ps-bw", "ps-mep", "ps-mep-bw") as a map
// from pen number (text) to {color, weight}; black-and-white and MEP sets are derived from
// the working colours by their rules.
Json builtInPens(std::string_view penSetId);
// The palette pens (101...196) in colour or in their black-and-white colours.
Json palettePens(bool blackAndWhite);
// A pen set draws without colour when its pen 3 is black.
bool isBlackAndWhite(const Json& penSet);
// "ps-bw" and "ps-mep-bw" (and any black-and-white set) draw without colour: no background fills.
bool drawsWithoutColour(const Json& penSet);

// An empty project: the record of a new project with the catalogues copied in and no
// elements. `labelLang` is "EN" or "JA". The normalisation pass is not run here.
Project emptyProject(std::string_view labelLang = "EN");

}  // namespace harv
