#pragma once
// Point records of plan elements for the model tests.
#include <initializer_list>

#include "workspace/doc/json.hpp"
#include "workspace/geometry/point.hpp"

namespace harv::testing {

inline Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

inline Json points(std::initializer_list<Point> list) {
  Json out = Json::array();
  for (const Point& p : list) out.push_back(pt(p.x, p.y));
  return out;
}

inline Point pointAt(const Json& record) { return {record.at("x").get<double>(), record.at("y").get<double>()}; }

}  // namespace harv::testing
