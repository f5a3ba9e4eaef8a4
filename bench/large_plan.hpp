#pragma once
// A large generated plan for the benchmarks: a storey of nx × ny rooms, each 3 modules of 910
// square, walled with EXT-01 round the block (drawn clockwise) and INT-01 between the rooms.
// 15 × 15 rooms make 480 walls.
#include <string>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/doc/store.hpp"

namespace harv::bench {

inline constexpr double kModule = 910;
inline constexpr int kSpan = 3;  // rooms 3 modules square

inline Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

inline Json wallRecord(const std::string& id, double x0, double y0, double x1, double y1, bool exterior) {
  return Json{{"id", id},
              {"kind", "wall"},
              {"story", "s-1f"},
              {"a", pt(x0, y0)},
              {"b", pt(x1, y1)},
              {"buildUp", exterior ? "bu-ext01" : "bu-int01"},
              {"ref", "core"}};
}

// Walls "w0", "w1", … around every room of an nx × ny block on 1F of a new project: first the
// walls along x (row by row), then those along y; exterior walls run clockwise round the block.
inline Project roomsStory(int nx, int ny) {
  Project p = emptyProject("EN");
  const double s = kSpan * kModule, X = nx * s, Y = ny * s;
  int count = 0;
  auto add = [&](double x0, double y0, double x1, double y1, bool exterior) {
    p = p.putElement(wallRecord("w" + std::to_string(count++), x0, y0, x1, y1, exterior));
  };
  for (int j = 0; j <= ny; ++j)  // walls along x
    for (int i = 0; i < nx; ++i) {
      if (j == 0) add((i + 1) * s, 0, i * s, 0, true);          // bottom runs west
      else if (j == ny) add(i * s, Y, (i + 1) * s, Y, true);    // top runs east
      else add(i * s, j * s, (i + 1) * s, j * s, false);
    }
  for (int i = 0; i <= nx; ++i)  // walls along y
    for (int j = 0; j < ny; ++j) {
      if (i == 0) add(0, j * s, 0, (j + 1) * s, true);          // left runs north
      else if (i == nx) add(X, (j + 1) * s, X, j * s, true);    // right runs south
      else add(i * s, j * s, i * s, (j + 1) * s, false);
    }
  return p;
}

// A busy drafted story in the store's project: 2,500 drafting lines and 2,500 rooms of 4 corners
// on 1F, a 50 × 50 field of 1820 mm cells (about 15,400 primitives drawn with the labels).
inline void fillDraftedStory(Store& store) {
  store.apply("Bench", [](Draft& d) {
    for (int i = 0; i < 50; ++i)
      for (int j = 0; j < 50; ++j) {
        const double x = i * 1820.0, y = j * 1820.0;
        const std::string n = std::to_string(i * 50 + j);
        d.putElement(Json{{"id", "dr" + n}, {"kind", "line2d"}, {"story", "s-1f"}, {"layer", "l-anno"},
                          {"a", pt(x, y)}, {"b", pt(x + 1500, y + 300)}});
        d.putElement(Json{{"id", "z" + n}, {"kind", "zone"}, {"story", "s-1f"}, {"layer", "l-zone"},
                          {"poly", Json::array({pt(x, y), pt(x + 1700, y), pt(x + 1700, y + 1700),
                                                pt(x, y + 1700)})}});
      }
  });
}

}  // namespace harv::bench

namespace harv::bench {

// A wall as the drawing tools make it (layer, build-up, reference line, top at the storey
// above, load-bearing): about 450 bytes of file text each.
inline Json drawnWall(int i) {
  const double x = (i % 100) * kModule, y = (i / 100) * kModule;
  return Json{{"id", "w" + std::to_string(i)},
              {"kind", "wall"},
              {"story", "s-1f"},
              {"layer", "l-wall-ext"},
              {"a", pt(x, y)},
              {"b", pt(x + kModule, y)},
              {"buildUp", "bu-ext01"},
              {"ref", "core"},
              {"bottomOffset", 0},
              {"top", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}, {"height", 2850}}},
              {"structure", "load-bearing"}};
}

// A new project with `n` walls "w0", "w1", … in rows of 100: the large file of the open and
// save benches (10,000 walls make a file of about 4.9 MB).
inline Project wallRows(int n) {
  Project p = emptyProject();
  for (int i = 0; i < n; ++i) p = p.putElement(drawnWall(i));
  return p;
}

}  // namespace harv::bench
