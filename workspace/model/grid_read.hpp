#pragma once
// Readers and number texts shared by the grid's source files.
#include <optional>
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"
#include "workspace/geometry/point.hpp"

namespace harv::gridread {

// A text field, or nullptr.
const std::string* text(const Json& record, std::string_view key);
// A finite number field.
std::optional<double> number(const Json& record, std::string_view key);
// A field {x, y} of finite numbers.
std::optional<Point> point(const Json& record, std::string_view key);

// Whole millimetres with thousands separators: "12,345", "-455".
std::string mm(double v);
// At most `decimals` decimals, no trailing zeros: "30", "12.5", "-0.3".
std::string shortNumber(double v, int decimals);

// `record[key]` made an array (when missing or of another type) and returned.
Json& arrayAt(Json& record, std::string_view key);

}  // namespace harv::gridread
