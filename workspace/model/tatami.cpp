#include "workspace/model/tatami.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"

namespace harv {
namespace {

// Rooms narrower than this either way get no mats.
constexpr double kMinExtent = 300;
// A room's extent may fall short of a whole number of mat widths by this much and still take
// them (the mats are pressed in).
constexpr double kSqueeze = 25;
// The unit of made-to-measure mats is the nearest fit to this width.
constexpr double kFitWidth = 910;
// Borders run this far inside the long edges of a mat.
constexpr double kHeriInset = 30;
// Pieces of a clipped mat smaller than this (mm²) are slivers of the outline, not mat.
constexpr double kMinPieceArea = 1;
constexpr long kEvenBudget = 200'000;
constexpr long kOddBudget = 40'000;
constexpr std::size_t kHalfMatCandidates = 12;
// Grid covers kept for the next layout of the same grid.
constexpr std::size_t kKnownCovers = 256;

// Depth-first search for a cover of the grid by full mats in which no four mats meet at one
// point; cells already owned (a fixed half mat) stay as they are.
class ShugiSearch {
 public:
  ShugiSearch(int na, int nb, long budget)
      : na_(na), nb_(nb), budget_(budget), owner_(static_cast<std::size_t>(na * nb), -1) {}

  void fixHalf(int col, int row) {
    owner_[index(col, row)] = static_cast<int>(mats_.size());
    mats_.push_back(GridMat{col, row, true, true});
  }

  std::optional<std::vector<GridMat>> run() {
    if (fill(0)) return mats_;
    return std::nullopt;
  }

 private:
  std::size_t index(int col, int row) const { return static_cast<std::size_t>(row * na_ + col); }
  int owner(int col, int row) const { return owner_[index(col, row)]; }

  // Whether four different mats meet at the grid point (x, y), all four cells filled.
  bool fourMeet(int x, int y) const {
    if (x <= 0 || y <= 0 || x >= na_ || y >= nb_) return false;
    const int a = owner(x - 1, y - 1), b = owner(x, y - 1), c = owner(x - 1, y), d = owner(x, y);
    if (a < 0 || b < 0 || c < 0 || d < 0) return false;
    // Diagonal cells never share a mat, so the four differ when no side pair does.
    return a != b && c != d && a != c && b != d;
  }

  bool cornersClear(int col, int row) const {
    for (int dy = 0; dy <= 1; ++dy)
      for (int dx = 0; dx <= 1; ++dx)
        if (fourMeet(col + dx, row + dy)) return false;
    return true;
  }

  bool fill(std::size_t from) {
    const std::size_t cells = owner_.size();
    while (from < cells && owner_[from] >= 0) ++from;
    if (from == cells) return true;
    const int col = static_cast<int>(from) % na_, row = static_cast<int>(from) / na_;
    for (bool along : {true, false}) {
      const int col2 = along ? col + 1 : col, row2 = along ? row : row + 1;
      if (col2 >= na_ || row2 >= nb_ || owner(col2, row2) >= 0) continue;
      if (++steps_ > budget_) return false;
      const int id = static_cast<int>(mats_.size());
      owner_[index(col, row)] = id;
      owner_[index(col2, row2)] = id;
      mats_.push_back(GridMat{col, row, false, along});
      if (cornersClear(col, row) && cornersClear(col2, row2) && fill(from + 1)) return true;
      mats_.pop_back();
      owner_[index(col, row)] = -1;
      owner_[index(col2, row2)] = -1;
      if (steps_ > budget_) return false;
    }
    return false;
  }

  int na_, nb_;
  long budget_;
  long steps_ = 0;
  std::vector<int> owner_;
  std::vector<GridMat> mats_;
};

// The cells in the order a half mat is tried: nearest the grid centre first, then by row,
// then by column. Distances in cell units, doubled so that they stay whole.
std::vector<std::pair<int, int>> cellsByCentre(int na, int nb) {
  std::vector<std::tuple<long, int, int>> order;
  for (int row = 0; row < nb; ++row)
    for (int col = 0; col < na; ++col) {
      const long dx = 2L * col + 1 - na, dy = 2L * row + 1 - nb;
      order.emplace_back(dx * dx + dy * dy, row, col);
    }
  std::sort(order.begin(), order.end());
  std::vector<std::pair<int, int>> cells;
  for (const auto& [d, row, col] : order) cells.emplace_back(col, row);
  return cells;
}

std::string wholeMm(double v) { return std::to_string(std::llround(v)); }

// The parts of segment ab inside the ring (its boundary included).
std::vector<TatamiBorder> clippedSegment(Point a, Point b, const Polygon& ring) {
  std::vector<double> ts = {0, 1};
  for (std::size_t i = 0; i < ring.size(); ++i)
    if (auto c = segmentCrossing(a, b, ring[i], ring[(i + 1) % ring.size()]))
      if (c->t > 0 && c->t < 1) ts.push_back(c->t);
  std::sort(ts.begin(), ts.end());
  std::vector<TatamiBorder> out;
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    if (ts[i + 1] - ts[i] < 1e-9) continue;
    const Point mid = a + (b - a) * ((ts[i] + ts[i + 1]) / 2);
    if (locatePoint(ring, mid, 1e-6) == Location::outside) continue;
    const Point from = a + (b - a) * ts[i], to = a + (b - a) * ts[i + 1];
    if (!out.empty() && out.back().b == from)
      out.back().b = to;
    else
      out.push_back({from, to});
  }
  return out;
}

std::vector<Polygon> clippedMat(const Polygon& rect, const Polygon& ring) {
  const Shapes inside = intersect(std::vector<Polygon>{rect}, std::vector<Polygon>{ring});
  // A mat wholly inside keeps its exact corners rather than Clipper's rounded ones.
  if (inside.size() == 1 && inside[0].holes.empty() && std::abs(area(inside) - area(rect)) < 1)
    return {rect};
  std::vector<Polygon> pieces;
  for (const Shape& s : inside)
    if (area(s) >= kMinPieceArea) pieces.push_back(s.outer);
  return pieces;
}

}  // namespace

std::optional<Tatami> readTatami(const Json& room) {
  auto it = room.find("tatami");
  if (it == room.end() || !it->is_object()) return std::nullopt;
  Tatami t;
  if (const std::string* s = textOf(*it, "size")) t.size = *s;
  if (const std::string* s = textOf(*it, "layout")) t.layout = *s;
  t.turn = flagField(*it, "turn");
  t.heri = textField(*it, "heri");
  return t;
}

const std::vector<TatamiSize>& tatamiSizes() {
  static const std::vector<TatamiSize> sizes = {{"edoma", "江戸間", 880, 1760},
                                                {"kyoma", "京間", 955, 1910},
                                                {"chukyoma", "中京間", 910, 1820},
                                                {"danchima", "団地間", 850, 1700}};
  return sizes;
}

const TatamiSize* tatamiSize(std::string_view id) {
  for (const TatamiSize& s : tatamiSizes())
    if (id == s.id) return &s;
  return nullptr;
}

bool knownTatamiSize(std::string_view size) { return size == "fit" || tatamiSize(size); }

std::vector<GridMat> fushugiCover(int na, int nb) {
  std::vector<GridMat> mats;
  if (na <= 0 || nb <= 0) return mats;
  for (int row = 0; row < nb; ++row) {
    int col = 0;
    for (; col + 1 < na; col += 2) mats.push_back(GridMat{col, row, false, true});
    if (col < na) mats.push_back(GridMat{col, row, true, true});
  }
  return mats;
}

namespace {

std::optional<std::vector<GridMat>> searchShugi(int na, int nb) {
  if ((static_cast<long>(na) * nb) % 2 == 0) return ShugiSearch(na, nb, kEvenBudget).run();
  const auto cells = cellsByCentre(na, nb);
  for (std::size_t i = 0; i < cells.size() && i < kHalfMatCandidates; ++i) {
    ShugiSearch search(na, nb, kOddBudget);
    search.fixHalf(cells[i].first, cells[i].second);
    if (auto mats = search.run()) return mats;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<GridMat>> shugiCover(int na, int nb) {
  if (na <= 0 || nb <= 0) return std::nullopt;
  // A search that runs out of mats or budget can take tens of milliseconds, and every plan
  // redraw lays the mats of every tatami room again: the covers depend on the grid alone.
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::optional<std::vector<GridMat>>> known;
  {
    std::lock_guard lock(mutex);
    if (auto it = known.find({na, nb}); it != known.end()) return it->second;
  }
  auto cover = searchShugi(na, nb);
  std::lock_guard lock(mutex);
  if (known.size() >= kKnownCovers) known.clear();
  known.emplace(std::pair{na, nb}, cover);
  return cover;
}

std::string tatamiCountText(double count) {
  char text[32];
  if (count == std::floor(count))
    std::snprintf(text, sizeof text, "%.0f", count);
  else
    std::snprintf(text, sizeof text, "%.1f", count);
  return std::string(text) + "帖";
}

TatamiLayout layTatami(const Polygon& ring, const Tatami& tatami) {
  TatamiLayout out;
  if (ring.size() < 3) return out;

  // The mats run along the longest edge (the first of equals).
  double longest = -1;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point edge = ring[(i + 1) % ring.size()] - ring[i];
    if (length(edge) > longest + 1e-9) {
      longest = length(edge);
      out.u = unit(edge);
    }
  }
  if (longest <= 0) return out;
  out.v = leftPerpendicular(out.u);
  if (tatami.turn) std::swap(out.u, out.v);

  double minU = dot(ring[0], out.u), maxU = minU, minV = dot(ring[0], out.v), maxV = minV;
  for (const Point& p : ring) {
    minU = std::min(minU, dot(p, out.u)), maxU = std::max(maxU, dot(p, out.u));
    minV = std::min(minV, dot(p, out.v)), maxV = std::max(maxV, dot(p, out.v));
  }
  const double A = maxU - minU, B = maxV - minV;
  if (A < kMinExtent || B < kMinExtent) return out;

  const TatamiSize* size = tatamiSize(tatami.size);
  if (size) {
    out.na = std::max(1, static_cast<int>(std::floor((A + kSqueeze) / size->width)));
    out.nb = std::max(1, static_cast<int>(std::floor((B + kSqueeze) / size->width)));
    out.unitA = std::min(size->width, A / out.na);
    out.unitB = std::min(size->width, B / out.nb);
    out.quantity =
        std::string(size->id) + " " + wholeMm(size->width) + " × " + wholeMm(size->length);
  } else {
    out.na = std::max(1, static_cast<int>(std::lround(A / kFitWidth)));
    out.nb = std::max(1, static_cast<int>(std::lround(B / kFitWidth)));
    out.unitA = A / out.na;
    out.unitB = B / out.nb;
    out.quantity = "made to measure " + wholeMm(2 * out.unitA) + " × " + wholeMm(out.unitB);
  }
  // The grid sits in the middle of the room, the leftover split equally.
  out.origin =
      out.u * (minU + (A - out.na * out.unitA) / 2) + out.v * (minV + (B - out.nb * out.unitB) / 2);

  std::vector<GridMat> cover;
  out.laid = "fushugi";
  if (tatami.layout != "fushugi")
    if (auto found = shugiCover(out.na, out.nb)) {
      cover = std::move(*found);
      out.laid = "shugi";
    }
  if (cover.empty()) cover = fushugiCover(out.na, out.nb);

  auto at = [&](double a, double b) {
    return out.origin + out.u * (a * out.unitA) + out.v * (b * out.unitB);
  };
  const bool borders = tatami.heri != "none";
  for (const GridMat& m : cover) {
    const double a0 = m.col, b0 = m.row;
    const double a1 = a0 + (!m.half && m.alongRows ? 2 : 1),
                 b1 = b0 + (!m.half && !m.alongRows ? 2 : 1);
    TatamiMat mat;
    mat.rect = counterClockwise({at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1)});
    mat.pieces = clippedMat(mat.rect, ring);
    // A mat the outline clips away entirely is not laid (nor counted).
    if (mat.pieces.empty()) continue;
    mat.half = m.half;
    mat.cell = m;
    out.mats.push_back(std::move(mat));
    (m.half ? out.halfMats : out.fullMats) += 1;
    if (!borders) continue;
    // Borders along both long sides; a half mat's along u unless it is longer across.
    const bool alongU = ((a1 - a0) * out.unitA) >= ((b1 - b0) * out.unitB);
    const double insetA = kHeriInset / out.unitA, insetB = kHeriInset / out.unitB;
    const std::pair<Point, Point> sides[2] = {
        alongU ? std::pair{at(a0, b0 + insetB), at(a1, b0 + insetB)}
               : std::pair{at(a0 + insetA, b0), at(a0 + insetA, b1)},
        alongU ? std::pair{at(a0, b1 - insetB), at(a1, b1 - insetB)}
               : std::pair{at(a1 - insetA, b0), at(a1 - insetA, b1)}};
    for (const auto& [p, q] : sides)
      for (const TatamiBorder& piece : clippedSegment(p, q, ring)) out.borders.push_back(piece);
  }
  out.count = out.fullMats + out.halfMats / 2.0;
  out.countText = tatamiCountText(out.count);
  return out;
}

}  // namespace harv
