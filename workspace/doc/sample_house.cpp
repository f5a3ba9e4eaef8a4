#include "workspace/doc/sample_house.hpp"

#include <utility>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/project_file.hpp"

namespace harv {
namespace {

Json axis(const std::string& name, const char* dir, double pos) {
  Json a = Json::object();
  a["id"] = "g-" + name;
  a["name"] = name;
  a["dir"] = dir;
  a["pos"] = pos;
  return a;
}

}  // namespace

Project sampleHouseBase() {
  Project p = emptyProject("EN");
  p = p.set("name", Json("Sample house"));
  Json site = p.get("site");
  site["name"] = "Sample house";
  site["client"] = "Sample client";
  site["address"] = "Niseko-cho, Hokkaido";
  site["lotNumber"] = "Lot A";
  site["plannedStart"] = "2025";
  site["lat"] = 42.8048;
  site["lon"] = 140.6874;
  site["northAngle"] = -20;
  p = p.set("site", site);
  Json grid = p.get("grid");
  Json axes = Json::array();
  const double xs[] = {0, 3640, 5460, 6825, 9555, 11375, 13195, 15015};
  for (int i = 0; i < 8; ++i) axes.push_back(axis("X" + std::to_string(i + 1), "x", xs[i]));
  for (int i = 0; i < 7; ++i) axes.push_back(axis("Y" + std::to_string(i + 1), "y", i * 910.0));
  grid["axes"] = axes;
  return p.set("grid", grid);
}

Project sampleHouse() {
  Project p = sampleHouseBase();
  // The house, part by part: a 15,015 × 5,460 timber house on X1…X8 × Y1…Y7 with the exterior
  // walls of both storeys clockwise (outside on the left) and the 1F partitions between its
  // seven rooms; the doors and windows in those walls; the rooms; the floor slabs of both
  // storeys as "Create floor from walls" makes them; the section marker A-A; the exterior
  // dimension chains of 1F as the automatic dimensions make them (they follow the walls).
  // Normalisation adds the four elevation markers and the section across A-A.
  static const std::pair<const char*, const char*> kParts[] = {
      {"sample-house-walls.json", "walls"},     {"sample-house-openings.json", "openings"},
      {"sample-house-rooms.json", "rooms"},     {"sample-house-slabs.json", "slabs"},
      {"sample-house-markers.json", "markers"}, {"sample-house-dimensions.json", "dimensions"}};
  for (const auto& [file, key] : kParts)
    for (const Json& element : dataFile(file).at(key)) p = p.putElement(element);
  p = normaliseLoaded(p);
  for (const Feature& f : features().features())
    if (f.sample) p = callGuarded<Project>(f, "sample", p, [&] { return f.sample(p); });
  return p;
}

}  // namespace harv
