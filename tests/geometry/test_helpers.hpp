#pragma once
// Readable failure messages and test names for the geometry tests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "workspace/geometry/point.hpp"

namespace harv {

inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

}  // namespace harv

// Names each instance of a table of cases after its `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& c) const {
    return c.param.name;
  }
};
