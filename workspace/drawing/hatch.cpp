/*
 * Turns fill families into parallel lines over a poly and samples the insulation wave.
 * hatchFamilyAt comes first: it resolves a family to model mm and rejects spacings that the line
 * count could not divide by. Its result feeds hatchLines or hatchSegments, which both project the
 * rings on the family's two directions and number the lines from the model origin. The clipping
 * sorts the crossings with all rings together and keeps every second gap, so holes need no special
 * winding. Failing input gives an empty result.
 */
#include "workspace/drawing/hatch.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harv {

namespace {

// Starts inverted, so the first value added sets both ends and a range without values reads as
// empty.
struct Range {
  double lo = INFINITY;
  double hi = -INFINITY;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

// The offsets k × spacing + offset of the lines crossing [lo, hi], or none when too many.
bool lineOffsets(const Range& r, const HatchFamilyGeometry& f, long& first, long& last) {
  // Rounds inwards: with spacing 100, offset 0 and a range of 250 to 620, first is 3 and last is
  // 6, the lines at 300 to 600. A range that falls between two lines gives last = first − 1, which
  // returns true with nothing to draw.
  first = static_cast<long>(std::ceil((r.lo - f.offset) / f.spacing));
  last = static_cast<long>(std::floor((r.hi - f.offset) / f.spacing));
  return last - first + 1 <= kMaxHatchLines;
}

bool finiteRings(const std::vector<Ring>& rings, Range& across, Range& along,
                 const HatchFamilyGeometry& f) {
  for (const Ring& ring : rings)
    for (const Point& p : ring) {
      // One NaN or infinite coordinate rejects the whole poly, since it would spoil the ranges
      // that the line numbers come from.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      across.add(dot(p, f.normal));
      along.add(dot(p, f.dir));
    }
  return !across.empty();
}

}  // namespace

std::optional<HatchFamilyGeometry> hatchFamilyAt(const HatchFamily& family, bool modelScale,
                                                 double S) {
  if (!(S > 0) || !std::isfinite(family.spacing) || !std::isfinite(family.angle))
    return std::nullopt;
  const double paperSpacing = modelScale ? family.spacing / S : family.spacing;
  // Written negated so that NaN fails too. A model-scale spacing of 50 is 0.5 on paper at S = 100
  // and passes, but 0.1 at S = 500 and is dropped.
  if (!(paperSpacing >= kMinHatchSpacing)) return std::nullopt;
  const double k = modelScale ? 1 : S;
  const double a = family.angle * std::numbers::pi / 180;
  HatchFamilyGeometry g;
  g.dir = {std::cos(a), std::sin(a)};
  g.normal = {-g.dir.y, g.dir.x};
  g.spacing = family.spacing * k;
  g.offset = std::isfinite(family.offset) ? family.offset * k : 0;
  double period = 0;
  // A single bad entry, or fewer than two, makes the whole family solid.
  bool usable = family.dash.size() >= 2;
  for (double d : family.dash) {
    if (!std::isfinite(d) || d < 0) usable = false;
    period += d;
  }
  if (usable && period > 0) {
    for (double d : family.dash) g.dash.push_back(d * k);
    g.dashLength = period * k;
  }
  return g;
}

std::vector<HatchSegment> hatchLines(const std::vector<Ring>& rings, const HatchFamilyGeometry& f) {
  Range across, along;
  std::vector<HatchSegment> out;
  if (!finiteRings(rings, across, along, f)) return out;
  long first = 0, last = 0;
  if (!lineOffsets(across, f, first, last)) return out;
  double t0 = along.lo;
  // Rounds down to a whole period: with a dashLength of 300, a poly starting at 700 gets lines
  // from 600.
  if (f.dashLength > 0) t0 = std::floor(t0 / f.dashLength) * f.dashLength;
  out.reserve(static_cast<std::size_t>(std::max(0L, last - first + 1)));
  for (long k = first; k <= last; ++k) {
    const Point base = f.normal * (f.offset + static_cast<double>(k) * f.spacing);
    out.push_back({base + f.dir * t0, base + f.dir * along.hi});
  }
  return out;
}

std::vector<HatchSegment> hatchSegments(const std::vector<Ring>& rings,
                                        const HatchFamilyGeometry& f) {
  Range across, along;
  std::vector<HatchSegment> out;
  if (!finiteRings(rings, across, along, f)) return out;
  long first = 0, last = 0;
  if (!lineOffsets(across, f, first, last)) return out;

  // Every ring edge as (across, along) coordinates of its ends, computed once for all lines.
  struct Edge {
    double s0, t0, s1, t1;
  };
  std::vector<Edge> edges;
  for (const Ring& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const Point& p = ring[i];
      const Point& q = ring[(i + 1) % n];
      edges.push_back({dot(p, f.normal), dot(p, f.dir), dot(q, f.normal), dot(q, f.dir)});
    }
  }
  std::vector<double> hits;
  for (long k = first; k <= last; ++k) {
    const double v = f.offset + static_cast<double>(k) * f.spacing;
    hits.clear();
    for (const Edge& e : edges) {
      // Half-open rule: a vertex on the line counts for one of its two edges only.
      if ((e.s0 > v) == (e.s1 > v)) continue;
      // The ends lie on different sides of the line here, so the divisor is never zero; edges
      // parallel to the line were skipped above.
      hits.push_back(e.t0 + (e.t1 - e.t0) * (v - e.s0) / (e.s1 - e.s0));
    }
    std::sort(hits.begin(), hits.end());
    const Point base = f.normal * v;
    // Pairs are the inside stretches: a square with a hole crossed at 0, 100, 300 and 400 yields
    // 0–100 and 300–400.
    for (std::size_t i = 0; i + 1 < hits.size(); i += 2)
      if (hits[i + 1] > hits[i])
        out.push_back({base + f.dir * hits[i], base + f.dir * hits[i + 1]});
  }
  return out;
}

std::vector<HatchSegment> clipToRings(const HatchSegment& seg, const std::vector<Ring>& rings) {
  std::vector<HatchSegment> out;
  const Point d = seg.b - seg.a;
  const double len2 = dot(d, d);
  if (!(len2 > 0)) return out;
  const Point nrm{-d.y, d.x};
  std::vector<double> hits;
  for (const Ring& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const Point& p = ring[i];
      const Point& q = ring[(i + 1) % n];
      // Both distances carry the length of d as a factor, which cancels in the ratio below.
      const double sp = dot(p - seg.a, nrm), sq = dot(q - seg.a, nrm);
      if ((sp > 0) == (sq > 0)) continue;
      const Point x = p + (q - p) * (sp / (sp - sq));
      hits.push_back(dot(x - seg.a, d) / len2);
    }
  }
  std::sort(hits.begin(), hits.end());
  for (std::size_t i = 0; i + 1 < hits.size(); i += 2) {
    // Crossings are found on the endless line and cut to the segment only after pairing; dropping
    // outside ones earlier would shift the pairs. Hits at −0.5 and 0.4 give 0 to 0.4.
    const double t0 = std::max(0.0, hits[i]), t1 = std::min(1.0, hits[i + 1]);
    if (t1 > t0) out.push_back({seg.a + d * t0, seg.a + d * t1});
  }
  return out;
}

std::vector<Point> insulationWave(const InsulationBand& band, double S, double samplesPerWave) {
  std::vector<Point> out;
  const double t = band.thickness;
  if (!(S > 0) || !(t / S >= 0.3) || !(samplesPerWave > 0)) return out;
  const Point d = band.b - band.a;
  const double len = length(d);
  if (!(len > 0) || !std::isfinite(len)) return out;
  const Point u = d * (1 / len);
  const Point nrm{-u.y, u.x};
  const double wave = 0.9 * t, amp = 0.42 * t;
  const double step = std::min(wave / samplesPerWave, 0.2 * S);
  // With a step of 5.625 and len 1000 this is 178 steps; the last would land at 1001.25 and is
  // held at 1000, the band's end.
  const auto n = static_cast<std::size_t>(std::min(std::ceil(len / step), 200000.0));
  out.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double s = std::min(len, static_cast<double>(i) * step);
    out.push_back(band.a + u * s + nrm * (amp * std::sin(2 * std::numbers::pi * s / wave)));
  }
  return out;
}

}  // namespace harv
