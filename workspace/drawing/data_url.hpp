#pragma once
// Pictures of image primitives come only as embedded PNG or JPEG data, never as an address a
// viewer would fetch.
#include <optional>
#include <string_view>

namespace harv {

// The base64 payload of "data:image/png;base64,…" or "data:image/jpeg;base64,…" (the prefix in
// any case); none for any other source or a payload with characters outside base64.
std::optional<std::string_view> imageDataPayload(std::string_view src);

}  // namespace harv
