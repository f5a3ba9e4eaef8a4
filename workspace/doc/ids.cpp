/*
 * Builds identifiers from a prefix, the clock, a counter and random digits, all written with one
 * base-36 alphabet. A generator keeps its counter and random state between calls, while
 * newProjectId holds a separate random state of its own. Neither takes a lock, so calls that share
 * a state must not overlap across threads.
 */
#include "workspace/doc/ids.hpp"

#include <chrono>
#include <random>

namespace harv {
namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::uint64_t seed() {
  std::random_device rd;
  return (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// xorshift64*: fast, good enough for the random tail of an identifier.
std::uint64_t next(std::uint64_t& s) {
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return s * 2685821657736338717ull;
}

}  // namespace

std::string toBase36(std::uint64_t v) {
  if (v == 0) return "0";
  std::string out;
  while (v) {
    // Digits come out lowest first, so each goes in front: 71 gives "z", then 1 before it, "1z".
    out.insert(out.begin(), kDigits[v % 36]);
    v /= 36;
  }
  return out;
}

// The lowest bit is forced on because a xorshift state of zero would stay zero for ever.
IdGenerator::IdGenerator() : rng_(seed() | 1) {}

std::string IdGenerator::operator()(std::string_view prefix) {
  counter_ = (counter_ + 1) % 1000000;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::string id(prefix);
  id += '-';
  id += toBase36(static_cast<std::uint64_t>(ms));
  id += toBase36(counter_);
  for (int i = 0; i < 3; ++i) id += kDigits[next(rng_) % 36];
  return id;
}

NewId IdGenerator::fn() {
  return [this](std::string_view prefix) { return (*this)(prefix); };
}

NewId tryIds() {
  return [](std::string_view prefix) { return std::string(prefix) + "-try"; };
}

IdGenerator& workspaceIds() {
  static IdGenerator g;
  return g;
}

std::string newProjectId() {
  static std::uint64_t s = seed() | 1;
  std::string id = "p-";
  for (int i = 0; i < 8; ++i) id += kDigits[next(s) % 36];
  return id;
}

}  // namespace harv
