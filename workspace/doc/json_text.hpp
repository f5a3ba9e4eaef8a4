#pragma once
// JSON text as the program writes it: 2-space indentation, keys in record order, numbers
// in their shortest exact decimal form (2850, never 2850.0; 1e-7, 1e+21), text that is not
// valid UTF-8 replaced rather than refused.
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"

namespace harv {

// `indent` 0 writes compact text. No final line feed.
std::string writeJson(const Json& value, int indent = 2);
// The shortest text that reads back as the same number.
std::string formatNumber(double v);
// Appends `value` as writeJson writes it when it sits `depth` levels deep in a document
// indented by `indent`, so a large document can be written part by part.
void appendJson(std::string& out, const Json& value, int indent, int depth);
// Appends `text` as a JSON string.
void appendJsonString(std::string& out, const std::string& text);

// How deep outside text may nest lists and records. The parser copes with any depth, but
// copying, writing and checking a value recurse once per level and would run out of stack.
inline constexpr int kMaxJsonDepth = 200;
// True when lists and records in `text` nest deeper than `limit` (strings skipped). Cheap
// enough to run before parsing; text that is not JSON is left to the parser.
bool jsonNestedDeeperThan(std::string_view text, int limit = kMaxJsonDepth);
// Outside JSON (files, messages, stored values): the parsed value, or a discarded value
// (`is_discarded()`) when the text is not JSON or nests deeper than kMaxJsonDepth.
Json parseOutsideJson(std::string_view text);

}  // namespace harv
