#pragma once
// A persistent map from text keys to values: a hash array mapped trie. Every change returns
// a new map that shares all untouched nodes with the old one, so a change costs
// O(log32 n) node copies however large the map is, and old versions stay valid and cheap
// to keep (undo history).
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace harv {

template <class V>
class HashTrie {
 public:
  HashTrie() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Whether both maps are one and the same tree (a copy, or nothing set since): equal
  // without looking at an entry.
  bool sharesTree(const HashTrie& other) const { return root_ == other.root_; }

  const V* find(std::string_view key) const {
    if (!root_) return nullptr;
    const std::uint64_t h = hashOf(key);
    const Node* node = root_.get();
    for (unsigned shift = 0;; shift += kBits) {
      const std::uint32_t bit = bitFor(h, shift);
      if (!(node->bitmap & bit)) return nullptr;
      const Child& c = node->children[indexOf(node->bitmap, bit)];
      if (auto* sub = std::get_if<NodePtr>(&c)) {
        node = sub->get();
        continue;
      }
      for (const Leaf& l : *std::get<BucketPtr>(c))
        if (l.hash == h && l.key == key) return &l.value;
      return nullptr;
    }
  }

  // The map with `key` set to `value` (added or replaced).
  HashTrie set(std::string_view key, V value) const {
    const std::uint64_t h = hashOf(key);
    bool added = false;
    Leaf leaf{h, std::string(key), std::move(value)};
    HashTrie out;
    out.root_ = insert(root_.get(), 0, std::move(leaf), added);
    out.size_ = size_ + (added ? 1 : 0);
    return out;
  }

  // The map without `key` (the same map when the key is absent).
  HashTrie erase(std::string_view key) const {
    if (!find(key)) return *this;
    HashTrie out;
    out.root_ = remove(root_.get(), 0, hashOf(key), key);
    out.size_ = size_ - 1;
    return out;
  }

  // Visits every entry as f(key, value), in an order fixed by the keys' hashes.
  template <class F>
  void forEach(F&& f) const {
    if (root_) visit(root_.get(), f);
  }

 private:
  static constexpr unsigned kBits = 5;
  struct Leaf {
    std::uint64_t hash;
    std::string key;
    V value;
  };
  struct Node;
  using NodePtr = std::shared_ptr<const Node>;
  // Entries whose hashes share every bit used so far; more than one only on a full collision.
  using BucketPtr = std::shared_ptr<const std::vector<Leaf>>;
  using Child = std::variant<NodePtr, BucketPtr>;
  struct Node {
    std::uint32_t bitmap = 0;
    std::vector<Child> children;
  };

  static std::uint64_t hashOf(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a, then a finaliser to spread the bits
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
  }
  static std::uint32_t bitFor(std::uint64_t h, unsigned shift) {
    return shift >= 64 ? 1u : (1u << ((h >> shift) & 31u));
  }
  static std::size_t indexOf(std::uint32_t bitmap, std::uint32_t bit) {
    return static_cast<std::size_t>(std::popcount(bitmap & (bit - 1)));
  }

  static NodePtr insert(const Node* node, unsigned shift, Leaf&& leaf, bool& added) {
    auto out = node ? std::make_shared<Node>(*node) : std::make_shared<Node>();
    const std::uint32_t bit = bitFor(leaf.hash, shift);
    const std::size_t i = indexOf(out->bitmap, bit);
    if (!(out->bitmap & bit)) {
      out->bitmap |= bit;
      out->children.insert(out->children.begin() + static_cast<std::ptrdiff_t>(i),
                           std::make_shared<const std::vector<Leaf>>(1, std::move(leaf)));
      added = true;
      return out;
    }
    Child& c = out->children[i];
    if (auto* sub = std::get_if<NodePtr>(&c)) {
      c = insert(sub->get(), shift + kBits, std::move(leaf), added);
      return out;
    }
    const auto& bucket = *std::get<BucketPtr>(c);
    for (std::size_t k = 0; k < bucket.size(); ++k) {
      if (bucket[k].hash == leaf.hash && bucket[k].key == leaf.key) {
        auto copy = std::make_shared<std::vector<Leaf>>(bucket);
        (*copy)[k].value = std::move(leaf.value);
        c = BucketPtr(std::move(copy));
        return out;
      }
    }
    added = true;
    if (shift + kBits >= 64 || bucket.front().hash == leaf.hash) {
      // Hash bits used up or a full collision: keep both in one bucket.
      auto copy = std::make_shared<std::vector<Leaf>>(bucket);
      copy->push_back(std::move(leaf));
      c = BucketPtr(std::move(copy));
      return out;
    }
    // Push the existing bucket one level down, then insert the new leaf beside it.
    auto sub = std::make_shared<Node>();
    sub->bitmap = bitFor(bucket.front().hash, shift + kBits);
    sub->children.push_back(std::get<BucketPtr>(c));
    bool ignored = false;
    c = insert(sub.get(), shift + kBits, std::move(leaf), ignored);
    return out;
  }

  static NodePtr remove(const Node* node, unsigned shift, std::uint64_t h, std::string_view key) {
    auto out = std::make_shared<Node>(*node);
    const std::uint32_t bit = bitFor(h, shift);
    const std::size_t i = indexOf(out->bitmap, bit);
    Child& c = out->children[i];
    bool drop = false;
    if (auto* sub = std::get_if<NodePtr>(&c)) {
      NodePtr next = remove(sub->get(), shift + kBits, h, key);
      if (!next) {
        drop = true;
      } else if (next->children.size() == 1 && std::holds_alternative<BucketPtr>(next->children[0])) {
        c = next->children[0];  // collapse a node that holds a single bucket
      } else {
        c = std::move(next);
      }
    } else {
      const auto& bucket = *std::get<BucketPtr>(c);
      if (bucket.size() == 1) {
        drop = true;
      } else {
        auto copy = std::make_shared<std::vector<Leaf>>();
        for (const Leaf& l : bucket)
          if (!(l.hash == h && l.key == key)) copy->push_back(l);
        c = BucketPtr(std::move(copy));
      }
    }
    if (drop) {
      out->bitmap &= ~bit;
      out->children.erase(out->children.begin() + static_cast<std::ptrdiff_t>(i));
      if (out->children.empty()) return nullptr;
    }
    return out;
  }

  template <class F>
  static void visit(const Node* node, F& f) {
    for (const Child& c : node->children) {
      if (auto* sub = std::get_if<NodePtr>(&c))
        visit(sub->get(), f);
      else
        for (const Leaf& l : *std::get<BucketPtr>(c)) f(l.key, l.value);
    }
  }

  NodePtr root_;
  std::size_t size_ = 0;
};

}  // namespace harv
