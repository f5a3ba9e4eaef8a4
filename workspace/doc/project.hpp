#pragma once
// The Project: the one document of the program, an immutable value.
//
// A Project is a JSON record (schema, id, name, site, stories, ..., elements, ...) held so
// that copies are cheap and changes share structure: every top-level value and every
// element is its own shared, immutable JSON value. A change returns a new Project in which
// only the touched values are new; everything else keeps its identity, which derived
// results use to memoise (see `shared` and `elementShared`).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/hash_trie.hpp"
#include "workspace/doc/json.hpp"

namespace harv {

class Project {
 public:
  // An empty record with no keys; see `emptyProject` (catalogue.hpp) for a new project.
  Project();

  // Takes a whole project record. Throws std::invalid_argument when `record` is not an
  // object or its `elements` is present and not an object of element records.
  static Project fromJson(const Json& record);
  // The whole record with keys in their order and the elements in the order they were added.
  Json toJson() const;

  // ---- top-level keys ("elements" is reached through the element functions) ----
  bool has(std::string_view key) const;
  // The value of a key; a null value when absent.
  const Json& get(std::string_view key) const;
  // The shared value of a key (null pointer when absent); its identity changes only when
  // the value changes.
  JsonPtr shared(std::string_view key) const;
  // The project with `key` set; a new key goes at the end. Throws for "elements".
  Project set(std::string_view key, Json value) const;
  Project set(std::string_view key, JsonPtr value) const;
  Project erase(std::string_view key) const;
  // Top-level keys in order, "elements" included at its place.
  std::vector<std::string> keys() const;
  // The place of a key in `keys()`; empty when absent.
  std::optional<std::size_t> keyPosition(std::string_view key) const;
  // As `set`, but a new key goes to `position` in `keys()` (the end when beyond it), so an
  // undone removal puts the key back where it was.
  Project setAt(std::string_view key, JsonPtr value, std::size_t position) const;

  // ---- elements ----
  std::size_t elementCount() const { return elements_.size(); }
  bool hasElement(std::string_view id) const { return elements_.find(id) != nullptr; }
  // The element record, or nullptr.
  const Json* element(std::string_view id) const;
  JsonPtr elementShared(std::string_view id) const;
  // Adds the element (at the end of the order) or replaces the one with the same id (keeping
  // its place). The element's "id" must be a non-empty text; throws std::invalid_argument
  // otherwise.
  Project putElement(Json element) const;
  Project putElement(JsonPtr element) const;
  Project removeElement(std::string_view id) const;
  // The element's place in the order (comparable between versions of one project); empty
  // when absent.
  std::optional<std::uint64_t> elementPosition(std::string_view id) const;
  // As `putElement`, but a new element goes to `position` of the order instead of the end,
  // so an undone deletion puts the element back where it was.
  Project putElementAt(JsonPtr element, std::uint64_t position) const;
  // Elements in their order (the order of the file, then of creation).
  std::vector<JsonPtr> elements() const;
  // The keys of `elements` in the same order (a damaged entry's key has no other source).
  std::vector<std::string> elementIds() const;
  void forEachElement(const std::function<void(const Json&)>& f) const;

  // True when both are the very same value (no change in between), a cheap identity test.
  bool sameAs(const Project& other) const;

 private:
  struct Entry {
    std::uint64_t seq = 0;  // position in the element order
    JsonPtr element;
  };
  struct TopLevel {
    std::string key;
    JsonPtr value;  // null for the "elements" placeholder
  };
  using Keys = std::vector<TopLevel>;

  Project put(JsonPtr element, std::optional<std::uint64_t> position) const;

  using Order = std::vector<std::pair<const std::string*, const Entry*>>;
  const Order& ordered() const;

  std::shared_ptr<const Keys> keys_;
  HashTrie<Entry> elements_;
  std::uint64_t nextSeq_ = 0;
  // Element order, made on first use for this value.
  mutable std::shared_ptr<const Order> order_;
};

// Convenience readers used everywhere.
const Json& stories(const Project& p);
// The story record with this id, or nullptr.
const Json* findStory(const Project& p, std::string_view id);
// The list entry of `key` (a list of records with "id") with this id, or nullptr.
const Json* findById(const Project& p, std::string_view key, std::string_view id);

}  // namespace harv
