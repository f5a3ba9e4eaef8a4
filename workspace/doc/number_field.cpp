/*
 * Turns the typed text into a double in stages, and a failure at any stage gives nullopt. The text
 * is mapped to ASCII, blanks and thousands commas are dropped, a trailing pitch unit is cut off,
 * and a recursive-descent parser evaluates the rest; the unit is applied last, to the finished
 * value. The parser simply stops at the first character it cannot use, so its caller must check
 * that it reached the end of the string as well as its ok flag.
 */
#include "workspace/doc/number_field.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace harv {
namespace {

// Counted in bytes before mapping, so a full-width digit, three bytes in UTF-8, uses up three.
constexpr std::size_t kMaxLength = 256;
constexpr int kMaxDepth = 32;
constexpr double kPi = 3.14159265358979323846;

// Full-width and typographic forms to their ASCII meaning; "寸", "分", "度" and "°" are kept as
// single marker letters so the parser sees one character each.
bool normalise(std::string_view in, std::string& out) {
  struct Map {
    const char* from;
    char to;
  };
  static const Map maps[] = {
      {"０", '0'}, {"１", '1'}, {"２", '2'}, {"３", '3'}, {"４", '4'}, {"５", '5'}, {"６", '6'}, {"７", '7'},
      {"８", '8'}, {"９", '9'}, {"＋", '+'}, {"−", '-'}, {"－", '-'}, {"–", '-'}, {"×", '*'}, {"＊", '*'},
      {"÷", '/'},  {"／", '/'}, {"（", '('}, {"）", ')'}, {"．", '.'}, {"，", ','}, {"、", ','}, {"　", ' '},
      {"Ｐ", 'P'}, {"ｐ", 'P'}, {"％", '%'}, {"寸", 'S'}, {"分", 'B'}, {"度", 'D'}, {"°", 'D'}, {"˚", 'D'}};
  for (std::size_t i = 0; i < in.size();) {
    bool mapped = false;
    for (const Map& m : maps) {
      const std::string_view f(m.from);
      // substr clamps at the end of the text, so a cut-off multi-byte character matches nothing
      // and is refused by the non-ASCII check below.
      if (in.substr(i, f.size()) == f) {
        out += m.to;
        i += f.size();
        mapped = true;
        break;
      }
    }
    if (mapped) continue;
    const char c = in[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;  // any other non-ASCII character
    out += c == 'x' || c == 'X' ? '*' : c == 'p' ? 'P' : c;
    ++i;
  }
  return true;
}

// Drops blanks and the commas that separate thousands (a comma between digits).
std::string compact(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '_') continue;
    if (c == ',') {
      // Tests the last character kept, so "1,000" becomes "1000", while a comma at either end or
      // beside an operator is no separator.
      const bool between = !out.empty() && std::isdigit(static_cast<unsigned char>(out.back())) && i + 1 < s.size() &&
                           std::isdigit(static_cast<unsigned char>(s[i + 1]));
      if (between) continue;
      out += '\x01';  // a stray comma makes the text invalid
      continue;
    }
    out += c;
  }
  return out;
}

// Holds a reference, so the string must outlive the parser. expr, term and factor are the
// precedence levels from loosest to tightest.
struct Parser {
  const std::string& s;
  std::size_t i = 0;
  double module;
  bool ok = true;

  char peek() const { return i < s.size() ? s[i] : '\0'; }

  double expr(int depth) {
    double v = term(depth);
    while (ok && (peek() == '+' || peek() == '-')) {
      const char op = s[i++];
      const double r = term(depth);
      v = op == '+' ? v + r : v - r;
    }
    return v;
  }
  double term(int depth) {
    double v = factor(depth);
    while (ok && (peek() == '*' || peek() == '/')) {
      const char op = s[i++];
      const double r = factor(depth);
      if (op == '/' && r == 0) ok = false;
      v = op == '*' ? v * r : v / r;
    }
    return v;
  }
  double factor(int depth) {
    // Signs and parentheses each go one level deeper, which bounds the recursion: 32 nested
    // parentheses pass, a 33rd fails.
    if (depth > kMaxDepth) {
      ok = false;
      return 0;
    }
    if (peek() == '+') {
      ++i;
      return factor(depth + 1);
    }
    if (peek() == '-') {
      ++i;
      return -factor(depth + 1);
    }
    double v;
    if (peek() == '(') {
      ++i;
      v = expr(depth + 1);
      if (peek() != ')') {
        ok = false;
        return 0;
      }
      ++i;
    } else if (peek() == 'P') {
      v = 1;  // "P" alone is one module
    } else {
      v = number();
    }
    // Binds tighter than "*" and "/": on module 910, "2*3P" is 2 * 2730 = 5460 and "(1+2)P" is
    // 2730. A lone "P" is left unread above so that it is consumed here.
    if (ok && peek() == 'P') {
      ++i;
      v *= module;
    }
    return v;
  }
  double number() {
    const std::size_t start = i;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++i;
    if (peek() == '.') {
      ++i;
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++i;
    }
    const std::string digits = s.substr(start, i - start);
    if (digits.empty() || digits == ".") {
      ok = false;
      return 0;
    }
    return std::strtod(digits.c_str(), nullptr);
  }
};

}  // namespace

std::optional<double> parseNumberField(std::string_view text, const NumberFieldOptions& options) {
  if (text.size() > kMaxLength) return std::nullopt;
  std::string ascii;
  if (!normalise(text, ascii)) return std::nullopt;
  std::string s = compact(ascii);
  if (s.empty()) return std::nullopt;

  // A pitch unit at the end applies to the whole value: "4寸", "4寸5分", "40%", "21.8°".
  enum class Unit { None, Sun, Percent, Degree } unit = Unit::None;
  double bu = 0;  // 分 after 寸
  if (options.pitch) {
    if (s.back() == 'B') {
      // "4寸5分" arrives as "4S5B": the tail is "5", s shrinks to "4S", and the result is 4 * 10 + 5
      // = 45.
      const auto sun = s.find('S');
      if (sun == std::string::npos) return std::nullopt;
      std::string tail = s.substr(sun + 1, s.size() - sun - 2);
      Parser p{tail, 0, options.module};
      bu = p.expr(0);
      if (!p.ok || p.i != tail.size()) return std::nullopt;
      s = s.substr(0, sun + 1);
    }
    switch (s.back()) {
      case 'S': unit = Unit::Sun; break;
      case '%': unit = Unit::Percent; break;
      case 'D': unit = Unit::Degree; break;
      default: break;
    }
    // May leave s empty, as for "%" alone; number() then fails. With pitch off, the marker stays
    // in s and stops the parser short of the end.
    if (unit != Unit::None) s.pop_back();
  }
  Parser p{s, 0, options.module};
  double v = p.expr(0);
  if (!p.ok || p.i != s.size() || !std::isfinite(v)) return std::nullopt;
  switch (unit) {
    case Unit::Sun: v = v * 10 + bu; break;
    case Unit::Degree:
      // The tangent has no finite value at 90°; below it, 45° gives 100.
      if (std::abs(v) >= 90) return std::nullopt;
      v = std::tan(v * kPi / 180) * 100;
      break;
    case Unit::Percent:
    case Unit::None: break;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace harv
