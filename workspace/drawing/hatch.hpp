#pragma once
// Hatch geometry shared by every writer: the parallel lines of a fill family across a poly,
// clipped to its rings by the even-odd rule, and the insulation wave.
//
// Lines are placed from the model origin (not from each poly), so the hatches of adjacent
// polys line up.
#include <vector>

#include "workspace/drawing/fills.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

// Finer families are not drawn (paper mm), nor families needing more lines than this.
inline constexpr double kMinHatchSpacing = 0.15;
inline constexpr int kMaxHatchLines = 2000;

struct HatchSegment {
  Point a;
  Point b;
};

// One family of a fill made ready for a scale: unit direction, spacing, offset and dashes in
// model mm.
struct HatchFamilyGeometry {
  Point dir;     // along the lines (counter-clockwise `angle` from east)
  Point normal;  // a quarter turn to the left of dir
  double spacing = 0;
  double offset = 0;
  std::vector<double> dash;  // model mm, empty = solid
  double dashLength = 0;     // one period of the dash pattern
};

// The family at scale S; none when it is finer than kMinHatchSpacing on paper or has no
// usable spacing.
std::optional<HatchFamilyGeometry> hatchFamilyAt(const HatchFamily& family, bool modelScale,
                                                 double S);

// The lines of a family across the bounding box of the rings, unclipped (for writers that clip
// themselves). A dashed family's lines start at a whole period along the line from the
// origin, so the dashes of neighbouring polys line up. Empty when more than kMaxHatchLines
// would be needed.
std::vector<HatchSegment> hatchLines(const std::vector<Ring>& rings,
                                     const HatchFamilyGeometry& family);

// The parts of the family's lines inside the rings (even-odd). Empty when more than
// kMaxHatchLines lines would be needed.
std::vector<HatchSegment> hatchSegments(const std::vector<Ring>& rings,
                                        const HatchFamilyGeometry& family);

// The parts of one segment inside the rings (even-odd rule).
std::vector<HatchSegment> clipToRings(const HatchSegment& segment, const std::vector<Ring>& rings);

// The insulation wave of a band at scale S: a sine along the band of amplitude 0.42 × its
// thickness and wavelength 0.9 × thickness, sampled every 1/`samplesPerWave` of a wavelength
// but at least every 0.2 × S. Empty when the band is thinner than 0.3 paper mm.
std::vector<Point> insulationWave(const InsulationBand& band, double S, double samplesPerWave = 16);

}  // namespace harv
