/*
 * Writes numbers, points and tables as text for tool answers. Millimetres and yen share one path:
 * rounding half up to a whole number, then grouping by thousands. Tables are laid out in two
 * passes, first measuring widths and choosing alignment over all rows, then writing the lines,
 * with widths counted in display columns and not in bytes.
 */
#include "workspace/tools/answer_format.hpp"

#include <cmath>
#include <cstdio>

#include "workspace/doc/utf8.hpp"

namespace harv {
namespace {

std::string separated(long long v) {
  const bool neg = v < 0;
  // Negating after the conversion to unsigned also works for the lowest long long, whose negation
  // does not fit the signed type.
  std::string digits = std::to_string(neg ? -static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes in where a multiple of three digits is left: 12345 has n = 5, so it falls at i
    // = 2 and gives 12,345.
    if (i && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return neg ? "-" + out : out;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The value must be finite and fit a
// long long, or the cast is undefined.
long long roundedHalfUp(double v) {
  const double r = std::floor(v + 0.5);
  return r == 0 ? 0 : static_cast<long long>(r);  // no "-0"
}

// A number, a money value or a dash-free empty cell: the cells of a right-aligned column.
bool numericCell(const std::string& s) {
  if (s.empty()) return true;
  std::size_t i = 0;
  if (s.compare(0, 2, "¥") == 0) i = std::string("¥").size();
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digit = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (c != ',' && c != '.') return false;
  }
  // A sign or separators without a digit are text, so a "-" cell makes its column left-aligned.
  return digit;
}

}  // namespace

std::string fmtMm(double mm) {
  if (!std::isfinite(mm)) return "?";
  return separated(roundedHalfUp(mm));
}

std::string fmtNum(double v) {
  if (!std::isfinite(v)) return "?";
  // Rounding before the zero test turns -0.004 into "0" where printing it directly would give
  // "-0.00".
  const double r = std::round(v * 100) / 100;
  if (r == 0) return "0";
  char buf[64];
  // The format always writes a decimal point, so stripping zeros stops there: 100.00 becomes 100,
  // not 1.
  std::snprintf(buf, sizeof buf, "%.2f", r);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string fmtYen(double yen) { return "¥" + fmtMm(yen); }

std::string fmtPoint(Point p) { return "(" + fmtMm(p.x) + ", " + fmtMm(p.y) + ")"; }

std::string fmtPoint(const Json& p) {
  if (p.is_object() && p.contains("x") && p.contains("y") && p["x"].is_number() && p["y"].is_number())
    return fmtPoint(Point{p["x"].get<double>(), p["y"].get<double>()});
  return "(?, ?)";
}

std::size_t displayWidth(std::string_view s) {
  std::size_t width = 0;
  // nextCodePoint moves i forward, which is why the loop has no step of its own.
  for (std::size_t i = 0; i < s.size();) width += eastAsianWide(nextCodePoint(s, i)) ? 2 : 1;
  return width;
}

std::string pipeTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  const std::size_t n = header.size();
  std::vector<std::size_t> widths(n);
  // Columns start right-aligned and lose that at the first non-numeric body cell; the header has
  // no say.
  std::vector<bool> right(n, true);
  for (std::size_t c = 0; c < n; ++c) widths[c] = displayWidth(header[c]);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < n; ++c) {
      // Short rows are filled with empty cells, and cells beyond the header are dropped.
      const std::string cell = c < row.size() ? row[c] : std::string();
      widths[c] = std::max(widths[c], displayWidth(cell));
      if (!numericCell(cell)) right[c] = false;
    }
  for (std::size_t c = 0; c < n; ++c)
    if (rows.empty()) right[c] = false;
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out = "|";
    for (std::size_t c = 0; c < n; ++c) {
      // Written as it was measured: ill-formed bytes as U+FFFD, one column each.
      const std::string cell = c < cells.size() ? repairedUtf8(cells[c]) : std::string();
      // widths[c] is at least this cell's width, as both come from the same measure; otherwise the
      // unsigned subtraction would wrap.
      const std::string pad(widths[c] - displayWidth(cell), ' ');
      out += ' ';
      out += right[c] ? pad + cell : cell + pad;
      out += " |";
    }
    return out;
  };
  std::string out = line(header) + "\n|";
  for (std::size_t c = 0; c < n; ++c) out += std::string(widths[c] + 2, '-') + "|";
  for (const auto& row : rows) out += "\n" + line(row);
  return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace harv
