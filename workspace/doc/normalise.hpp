#pragma once
// The normalisation pass: silent upgrades and defaults that every opened, new, sample,
// template-made and imported Project goes through. Running it twice gives the same Project
// as running it once.
//
// Steps that belong to later Parts (roof footprints, most one-time upgrades, the layout
// book) are named slots; until a slot is filled its step is skipped, and a one-time upgrade
// keeps its flag unset so that it still runs once the slot is filled.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

Project normaliseProject(const Project& project);

using NormaliseStep = std::function<void(Draft&)>;

// "roofFootprints" (step 1); the one-time upgrades by their flag in `levels`:
// "chFinishMigrated", "ceilingModeMigrated", "voidCeilMigrated", "tftMigrated",
// "slideFitMigrated", "libraryCostsMigrated", "heaterFuncMigrated"; "layoutBook" (the last
// step). ("frameColoursMigrated" is built in.)
const std::vector<std::string>& normaliseSlots();
// Fills a slot; throws std::invalid_argument for an unknown name.
void fillNormaliseSlot(std::string_view slot, NormaliseStep step);
void clearNormaliseSlot(std::string_view slot);

// A built-in catalogue entry still carrying one of its older built-in names gets the
// current name. `list` is "materials" or "buildUps".
struct CatalogueRename {
  std::string list;
  std::string id;
  std::vector<std::string> olderNames;
};
// The renames the pass applies (material "m-stud", build-ups "bu-ext04", "bu-ext05");
// older names are added here as they become known.
std::vector<CatalogueRename>& catalogueRenames();

}  // namespace harv
