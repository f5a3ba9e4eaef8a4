#pragma once
// What a user may type in a number field: arithmetic (+ − × ÷ and parentheses), thousands
// separators, full-width digits and "P" for multiples of the planning module (3P = 2730 on
// the 910 module); pitch fields also take 寸 (× 10), % and ° / 度 (tan × 100).
#include <optional>
#include <string_view>

namespace harv {

struct NumberFieldOptions {
  double module = 910;  // the planning module that "P" multiplies
  bool pitch = false;   // accept 寸, %, ° and 度
};

// The value of the text, or nullopt when it is not a number (or the result is not finite,
// or a pitch angle is 90° or more). Never throws; work is bounded by the text's length.
std::optional<double> parseNumberField(std::string_view text, const NumberFieldOptions& options = {});

}  // namespace harv
