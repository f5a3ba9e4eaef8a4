#pragma once
// A draft: the Project being changed by one recipe. It reads like the Project and changes
// through a few operations that note what they touched, so the store derives the patches of
// the change by comparing only the touched values with their originals.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/patch.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

class Draft {
 public:
  explicit Draft(Project base);

  // The Project the draft started from, and the draft's current value.
  const Project& base() const { return base_; }
  const Project& project() const { return cur_; }

  // ---- top-level values ("elements" goes through the element functions) ----
  bool has(std::string_view key) const { return cur_.has(key); }
  const Json& get(std::string_view key) const { return cur_.get(key); }
  JsonPtr shared(std::string_view key) const { return cur_.shared(key); }
  void set(std::string_view key, Json value);
  void set(std::string_view key, JsonPtr value);
  void erase(std::string_view key);
  // Changes a copy of the value in place (a missing key starts as null); returns whether
  // the value changed. An unchanged value keeps its identity.
  bool edit(std::string_view key, const std::function<void(Json&)>& change);

  // ---- elements ----
  bool hasElement(std::string_view id) const { return cur_.hasElement(id); }
  const Json* element(std::string_view id) const { return cur_.element(id); }
  JsonPtr elementShared(std::string_view id) const { return cur_.elementShared(id); }
  // Adds or replaces by the element's "id" (throws std::invalid_argument without one).
  void putElement(Json element);
  void putElement(JsonPtr element);
  void removeElement(std::string_view id);
  // Changes a copy of the element in place; returns whether it changed. Throws
  // std::invalid_argument when there is no such element or the change alters its id.
  bool editElement(std::string_view id, const std::function<void(Json&)>& change);

  // ---- what the draft touched ----
  // Top-level keys and element ids written at least once, in the order of their first write.
  const std::vector<std::string>& touchedKeys() const { return keys_; }
  const std::vector<std::string>& touchedElements() const { return elements_; }
  // Every element write in order, repeats included: readers that follow the draft
  // incrementally (the store's model index) resume from where they stopped.
  const std::vector<std::string>& elementLog() const { return log_; }
  // Ids of the elements that exist now but not in the base, in the order of their first write.
  std::vector<std::string> addedElements() const;

  // The forward and inverse patches from the base to the current value. Only touched
  // values are compared, so the cost follows the size of the change.
  PatchPair patches() const;

 private:
  void touchKey(std::string_view key);
  void touchElement(std::string_view id);

  Project base_;
  Project cur_;
  std::vector<std::string> keys_, elements_, log_;
  std::unordered_set<std::string> keySet_, elementSet_;
};

}  // namespace harv
