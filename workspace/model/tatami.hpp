#pragma once
// The tatami layout 畳割り of a room: a grid of half-mat units laid over the room's outer ring
// along its longest edge, covered by full and half mats in the auspicious 祝儀敷き pattern (no
// four mat corners meeting at one point) or in plain rows 不祝儀敷き, with the borders 縁 and
// the count in 帖. Pure: the ring and the room's `tatami` record in, the mats out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// A room's `tatami` record {size, layout, turn, heri}.
struct Tatami {
  std::string size = "edoma";    // edoma, kyoma, chukyoma, danchima or fit
  std::string layout = "shugi";  // shugi 祝儀敷き or fushugi 不祝儀敷き
  bool turn = false;             // the mats run across the longest edge instead of along it
  std::string heri;              // border colour; "none" = 縁なし
};
// The record of a room element's `tatami` field; nothing when it has none (or it is no record).
// Missing or mistyped fields keep their defaults.
std::optional<Tatami> readTatami(const Json& room);

// A standard mat size: the width W of a mat (one half-mat unit) and its length L = 2 W.
struct TatamiSize {
  const char* id;
  const char* ja;
  double width;
  double length;
};
// edoma 江戸間, kyoma 京間, chukyoma 中京間, danchima 団地間, in that order.
const std::vector<TatamiSize>& tatamiSizes();
// The standard size of that id; nothing for "fit" or an unknown id.
const TatamiSize* tatamiSize(std::string_view id);
// Whether `size` is one of the standard sizes or "fit".
bool knownTatamiSize(std::string_view size);

// ---- the cover of a grid of na × nb units ----

// One mat of a grid cover: a half mat covers its cell (col, row); a full mat also covers the
// next cell along the row (`alongRows`, the mat direction u) or the cell of the next row.
struct GridMat {
  int col = 0;
  int row = 0;
  bool half = false;
  bool alongRows = true;
  friend bool operator==(const GridMat&, const GridMat&) = default;
};

// Plain rows: full mats along each row from its start, a half mat at the end of a row of odd
// length. Empty for a grid without cells.
std::vector<GridMat> fushugiCover(int na, int nb);

// The 祝儀敷き cover: an exact cover by full mats (and, for an odd number of cells, one half
// mat near the centre) in which no four mats meet at one point, found by depth-first search
// over the first empty cell in row order, a mat along the row tried before one across it.
// An even grid gets a budget of 200,000 steps; an odd grid fixes its half mat at each of the
// 12 cells nearest the centre in turn (by distance, then row, then column), with a budget of
// 40,000 steps each. Nothing when no cover was found within the budget.
std::optional<std::vector<GridMat>> shugiCover(int na, int nb);

// ---- the layout in the room ----

struct TatamiMat {
  Polygon rect;                 // the whole mat, 4 points counter-clockwise, model mm
  std::vector<Polygon> pieces;  // the mat clipped to the room's ring (the rect when inside)
  bool half = false;
  GridMat cell;
};

struct TatamiBorder {
  Point a, b;
};

struct TatamiLayout {
  std::vector<TatamiMat> mats;
  std::vector<TatamiBorder> borders;  // clipped to the ring; none when heri is "none"
  int fullMats = 0;
  int halfMats = 0;
  double count = 0;       // full + half / 2
  std::string countText;  // "8帖", "4.5帖"; empty without mats
  std::string quantity;   // "edoma 880 × 1760" or "made to measure 1750 × 875"
  std::string laid;       // the layout laid: "shugi", or "fushugi" (asked for, or no shugi cover)
  // The grid: u along the mats, v across; the first cell's corner at `origin`.
  Point u, v, origin;
  int na = 0, nb = 0;
  double unitA = 0, unitB = 0;
};

// The mats of a room with this outer ring. Rooms less than 300 mm across either way, and rings
// of fewer than 3 points, get no mats.
TatamiLayout layTatami(const Polygon& ring, const Tatami& tatami);

// "<n>帖": whole counts without decimals, halves with one ("4.5帖").
std::string tatamiCountText(double count);

}  // namespace harv
