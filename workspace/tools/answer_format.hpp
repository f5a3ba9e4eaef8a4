#pragma once
// How tool answers write numbers, points and tables.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// Millimetres: rounded to whole numbers with thousands separators ("12,345").
std::string fmtMm(double mm);
// Other numbers: at most two decimals, no trailing zeros ("2.5", "0.33", "-1").
std::string fmtNum(double v);
// "¥" and the rounded, separated amount ("¥1,234,568").
std::string fmtYen(double yen);
// "(x, y)" in millimetres.
std::string fmtPoint(Point p);
std::string fmtPoint(const Json& point);  // {x, y}; "(?, ?)" for anything else

// Columns a text takes in a fixed-width font: the characters of `eastAsianWide` (so not
// half-width katakana) count two, others one; ill-formed bytes count as U+FFFD, one column.
std::size_t displayWidth(std::string_view utf8);

// A pipe table: the header row, a row of dashes, one row per item. Columns whose values
// are all numbers, money or empty are right-aligned. Cells that are not UTF-8 are written
// repaired (`repairedUtf8`), as they were measured.
std::string pipeTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

// `items` joined with `sep`.
std::string joined(const std::vector<std::string>& items, std::string_view sep);

}  // namespace harv
