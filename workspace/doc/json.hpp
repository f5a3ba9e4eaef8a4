#pragma once
// The JSON types of the document. Headers include only the forward declarations;
// sources get the full library from the precompiled header.
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace harv {

// Objects keep their keys in insertion order, so a project file keeps the order it was written in.
using Json = nlohmann::ordered_json;
using JsonPtr = std::shared_ptr<const Json>;

}  // namespace harv
