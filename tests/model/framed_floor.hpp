#pragma once
// The framed ground floor the hatch tests stand on: a 9,100 × 7,280 floor slab "sl1" of bu-fl03
// (大引 105 at 910, laid from the west edge: joists along y at x = 0, 910, 1820, …).
#include "workspace/doc/json.hpp"

namespace harv::testing {

inline Json framedFloorSlab(const char* buildUp = "bu-fl03") {
  auto p = [](double x, double y) { return Json{{"x", x}, {"y", y}}; };
  return Json{{"id", "sl1"},
              {"kind", "slab"},
              {"story", "s-1f"},
              {"layer", "l-slab"},
              {"poly", Json::array({p(0, 0), p(9100, 0), p(9100, 7280), p(0, 7280)})},
              {"top", 0},
              {"thickness", 144},
              {"buildUp", buildUp}};
}

}  // namespace harv::testing
