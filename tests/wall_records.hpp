#pragma once
// Wall elements for the tests, made by the wall record's maker.
#include <string>

#include "workspace/doc/json.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/wall.hpp"

namespace harv::test {

// An exterior wall of "bu-ext01" about its core, on "l-wall-ext", without a top record.
inline Wall wallRecord(std::string id, Point a, Point b, std::string story = "s-1f") {
  Wall w;
  w.id = std::move(id);
  w.story = std::move(story);
  w.layer = kExteriorWallLayer;
  w.a = a;
  w.b = b;
  w.buildUp = "bu-ext01";
  w.ref = "core";
  return w;
}

inline Json wallElement(std::string id, Point a, Point b, std::string story = "s-1f") {
  return newWallElement(wallRecord(std::move(id), a, b, std::move(story)));
}

}  // namespace harv::test
