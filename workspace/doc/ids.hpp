#pragma once
// Identifiers of projects and of everything the user creates.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace harv {

// Makes a new identifier for a prefix. Element creators take one as a parameter, so a trial
// run on a copy of the project can pass `tryIds()` instead of the Workspace's generator.
using NewId = std::function<std::string(std::string_view prefix)>;

// "{prefix}-{ms time base 36}{counter base 36}{3 random base-36 characters}". The counter
// is one per generator (one per running Workspace), increased before each use, modulo 1e6,
// so two ids made in the same millisecond still differ.
class IdGenerator {
 public:
  IdGenerator();
  std::string operator()(std::string_view prefix);
  NewId fn();  // a NewId bound to this generator (which must outlive it)

 private:
  std::uint32_t counter_ = 0;
  std::uint64_t rng_;
};

// The generator of trial runs: the prefix followed by "-try".
NewId tryIds();
// The Workspace's generator.
IdGenerator& workspaceIds();
// "p-" followed by 8 random base-36 characters.
std::string newProjectId();
std::string toBase36(std::uint64_t v);

}  // namespace harv
