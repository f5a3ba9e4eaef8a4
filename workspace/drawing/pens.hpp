#pragma once
// Pens: a pen is a number; a pen set maps numbers to {color, weight} (weight = stroke width
// in paper mm). The built-in sets and the palette are made from data/pens.json by the doc
// library (catalogue.hpp); this file resolves numbers against a project's sets.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// The pens the generators draw with.
namespace pen {
inline constexpr int thin = 1;
inline constexpr int normal = 2;
inline constexpr int wallCut = 3;
inline constexpr int wallOutline = 4;
inline constexpr int opening = 5;
inline constexpr int zone = 6;
inline constexpr int dim = 7;
inline constexpr int fixture = 8;
inline constexpr int grid = 9;
inline constexpr int hatch = 10;
inline constexpr int elec = 11;
inline constexpr int plumb = 12;
inline constexpr int vent = 13;
inline constexpr int annot = 14;
inline constexpr int column = 15;
inline constexpr int beam = 16;
inline constexpr int roof = 17;
// MEP system pens: cold water 給水, hot water 給湯, drain 排水, vent pipe 通気, gas ガス,
// duct / ventilation ダクト・換気, heating 暖房.
inline constexpr int cold = 18;
inline constexpr int hot = 19;
inline constexpr int drain = 20;
inline constexpr int ventPipe = 21;
inline constexpr int gas = 22;
inline constexpr int duct = 23;
inline constexpr int heat = 24;
inline constexpr int fixtureFine = 30;

// The free palette for the user's drafting: 12 colour rows × 8 weights.
inline constexpr int paletteFirst = 101;
inline constexpr int paletteLast = 196;
inline constexpr int palette(int row, int column) { return paletteFirst + row * 8 + column; }

// Pens made for graphic overrides are numbered from here upward.
inline constexpr int overrideFirst = 900;
}  // namespace pen

struct PenStyle {
  std::string color;  // "#RRGGBB"
  double weight = 0;  // paper mm
  friend bool operator==(const PenStyle&, const PenStyle&) = default;
};

// What a pen number missing from the set draws with.
inline const PenStyle kMissingPen{"#000000", 0.18};

// The pen of a pen set record ({id, name, pens}); kMissingPen when the set lacks it.
PenStyle resolvePen(const Json& penSet, int number);

// A pen set read once for fast look-ups while drawing.
class PenTable {
 public:
  PenTable() = default;
  // From a pen set record {id, name, pens} or a bare pens map {"1": {color, weight}, ...}.
  explicit PenTable(const Json& penSetOrPens);

  PenStyle pen(int number) const;
  // The pen of an optional number: kMissingPen when absent or unknown.
  PenStyle pen(const std::optional<int>& number) const {
    return number ? pen(*number) : kMissingPen;
  }
  bool has(int number) const { return pens_.count(number) > 0; }
  void set(int number, PenStyle style) { pens_[number] = std::move(style); }
  // Adds (or replaces) these pens, e.g. the pens made by graphic overrides.
  void add(const std::map<int, PenStyle>& extra);
  std::size_t size() const { return pens_.size(); }

 private:
  std::unordered_map<int, PenStyle> pens_;
};

// The pen set with this id; else the one with `fallback`; else the project's first set;
// nullptr when the project has none.
const Json* findPenSet(const Project& project, std::string_view id,
                       std::string_view fallback = "ps-colour");

// The pen set with every palette pen (101–196) it lacks added: in the black-and-white colours
// for a black-and-white set (pen 3 black), in colour otherwise. Pens it has are kept.
Json withPalettePens(const Json& penSet);

// The pens map of a pen table's extra pens as a record {"900": {color, weight}, ...}.
Json pensToJson(const std::map<int, PenStyle>& pens);

}  // namespace harv
