#include "workspace/doc/sample_house.hpp"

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
  // The walls of both storeys: a 9,555 × 5,460 timber house on X1…X5 × Y1…Y7, exterior
  // walls clockwise (outside on the left), partitions between the rooms.
  for (const Json& wall : dataFile("sample-house-walls.json").at("walls")) p = p.putElement(wall);
  for (const Json& opening : dataFile("sample-house-openings.json").at("openings")) p = p.putElement(opening);
  for (const Json& room : dataFile("sample-house-rooms.json").at("rooms")) p = p.putElement(room);
  for (const Json& slab : dataFile("sample-house-slabs.json").at("slabs")) p = p.putElement(slab);
  // The exterior dimension chains as the automatic dimensions make them (they follow the walls).
  for (const Json& dim : dataFile("sample-house-dimensions.json").at("dimensions")) p = p.putElement(dim);
  p = normaliseLoaded(p);
  for (const Feature& f : features().features())
    if (f.sample) p = callGuarded<Project>(f, "sample", p, [&] { return f.sample(p); });
  return p;
}

}  // namespace harv
