// Number fields: whatever is typed, the answer is a finite number or none, the same every
// time, and a number written back into a field reads as the same number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/number_field.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_number_field: %s\ntext: \"%.*s\"\n%s\n", what, static_cast<int>(text.size()), text.data(),
               detail.c_str());
  std::abort();
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check(std::string_view text, const harv::NumberFieldOptions& options) {
  const std::optional<double> v = harv::parseNumberField(text, options);
  const std::optional<double> again = harv::parseNumberField(text, options);
  if (v.has_value() != again.has_value() || (v && !sameBits(*v, *again))) fail("two readings differ", text);
  if (!v) return;
  if (!std::isfinite(*v)) fail("the value is not finite", text);

  // The program writes numbers back into fields with formatNumber; its plain decimal form
  // (no exponent) must read as the same number.
  const std::string written = harv::formatNumber(*v);
  if (written.find('e') != std::string::npos) return;
  const std::optional<double> back = harv::parseNumberField(written);
  if (!back || *back != *v) fail("a written number reads back differently", text, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, harv::NumberFieldOptions{});
  check(text, harv::NumberFieldOptions{910, true});
  return 0;
}
