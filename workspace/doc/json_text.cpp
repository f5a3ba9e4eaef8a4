/*
 * Turns a JSON value into text by walking it recursively and appending to one output string, which
 * the public writing functions share as their method. Strings and floating-point numbers have
 * their own writers, so escapes and number forms are the same in compact and indented text. In the
 * other direction, outside text is first scanned for nesting depth and only then given to the
 * parser.
 */
#include "workspace/doc/json_text.hpp"

#include <charconv>
#include <cmath>

#include "workspace/doc/utf8.hpp"

namespace harv {
namespace {

void writeString(const std::string& s, std::string& out) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  // The loop has no increment: each branch moves `i` itself, and `continue` inside the switch goes
  // on to the next character.
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Ill-formed bytes come out as U+FFFD, so a saved file is always UTF-8.
    appendUtf8(out, nextCodePoint(s, i));
  }
  out += '"';
}

template <class Whole>
void appendWhole(std::string& out, Whole v) {
  // The longest 64-bit values, signed or unsigned, take 20 characters, so the buffer cannot run
  // out.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// formatNumber's text appended without building strings on the way: a large project writes
// a few numbers per element.
void appendNumber(std::string& out, double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Negative zero compares equal to zero, so it is written as "0" without a sign.
  if (v == 0) {
    out += '0';
    return;
  }
  if (v < 0) {
    out += '-';
    v = -v;
  }
  // Shortest round-trip digits in scientific form: d.ddde±x.
  char sci[64];
  const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  char digits[32];
  int k = 0;
  const char* e = sci;
  // Collects the digits without the point: 2850 arrives as "2.85e+03" and leaves "285" with k = 3.
  for (; e < end && *e != 'e'; ++e)
    if (*e != '.') digits[k++] = *e;
  int exp10 = 0;
  // from_chars accepts a minus sign but no plus sign, so a plus is stepped over first.
  std::from_chars(e + 1 + (e[1] == '+'), end, exp10);
  const int n = exp10 + 1;  // position of the decimal point after the first n digits
  const auto count = [](int c) { return static_cast<std::size_t>(c); };
  // Whole numbers are padded with zeros: 2850 has k = 3 and n = 4, so "285" gets one zero.
  if (k <= n && n <= 21) {
    out.append(digits, count(k));
    out.append(count(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 12.5 has digits "125" and n = 2, giving "12" and "5"
    // around the point.
    out.append(digits, count(n));
    out += '.';
    out.append(digits + n, count(k - n));
  } else if (-6 < n && n <= 0) {
    // Small fractions: 0.05 has the digit "5" and n = -1, so one zero goes between "0." and the
    // digit.
    out += "0.";
    out.append(count(-n), '0');
    out.append(digits, count(k));
  } else {
    // Exponent form for the rest: 1e-7 has n = -6 and comes out as "1e-7", while 1e21 has n = 22
    // and comes out as "1e+21".
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits + 1, count(k - 1));
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    appendWhole(out, std::abs(n - 1));
  }
}

void newline(std::string& out, int indent, int depth) {
  if (indent <= 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

void write(const Json& v, std::string& out, int indent, int depth) {
  switch (v.type()) {
    case Json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(out, indent, depth + 1);
        writeString(it.key(), out);
        out += indent > 0 ? ": " : ":";
        write(it.value(), out, indent, depth + 1);
      }
      // The closing bracket goes back to the depth of its container, one level less than the
      // members.
      newline(out, indent, depth);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const Json& item : v) {
        if (!first) out += ',';
        first = false;
        newline(out, indent, depth + 1);
        write(item, out, indent, depth + 1);
      }
      newline(out, indent, depth);
      out += ']';
      return;
    }
    case Json::value_t::string: writeString(v.get_ref<const std::string&>(), out); return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    // Whole numbers keep their own 64-bit branches, since going through double would lose digits
    // above 2^53.
    case Json::value_t::number_integer: appendWhole(out, v.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: appendWhole(out, v.get<std::uint64_t>()); return;
    case Json::value_t::number_float: appendNumber(out, v.get<double>()); return;
    case Json::value_t::binary:  // not produced by the parser; written as null like anything unknown
    case Json::value_t::discarded:
    case Json::value_t::null: out += "null"; return;
  }
}

}  // namespace

std::string formatNumber(double v) {
  std::string out;
  appendNumber(out, v);
  return out;
}

void appendJson(std::string& out, const Json& value, int indent, int depth) { write(value, out, indent, depth); }

void appendJsonString(std::string& out, const std::string& text) { writeString(text, out); }

bool jsonNestedDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so that \" does not end the string and brackets after it
      // are not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Returns at the first bracket past the limit: with a limit of 200, the 201st open one. The
      // kinds of bracket are not matched against each other.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::string writeJson(const Json& value, int indent) {
  std::string out;
  write(value, out, indent, 0);
  return out;
}

Json parseOutsideJson(std::string_view text) {
  // The scan comes first so that text nested too deeply is never built into a value. The parser is
  // told not to throw, which makes both kinds of failure look the same to the caller.
  if (jsonNestedDeeperThan(text)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

}  // namespace harv
