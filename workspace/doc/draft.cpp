/*
 * Holds two Project values, the base and the current one, and replaces the current one on every
 * effective write. A write equal to the current value returns early and leaves no record;
 * otherwise the key or id is noted once its new value is in place. patches() then walks those
 * notes and compares base with current, so a write path that skipped touchKey or touchElement
 * would be missing from the patches.
 */
#include "workspace/doc/draft.hpp"

#include <algorithm>
#include <stdexcept>

namespace harv {
namespace {

// An equal value keeps the identity of the original, so memoised results stay valid.
JsonPtr keepIdentity(JsonPtr value, const JsonPtr& original) {
  if (original && value && original != value && *original == *value) return original;
  return value;
}

// The returned pointer refers into the element itself, so it must not outlive the element or a
// change to its id.
const std::string* idOf(const Json& element) {
  if (!element.is_object()) return nullptr;
  auto it = element.find("id");
  if (it == element.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

// Relies on base_ being declared before cur_: members initialise in declaration order, so the copy
// is taken before the move.
Draft::Draft(Project base) : base_(base), cur_(std::move(base)) {}

void Draft::touchKey(std::string_view key) {
  if (keySet_.emplace(key).second) keys_.emplace_back(key);
}

void Draft::touchElement(std::string_view id) {
  if (elementSet_.emplace(id).second) elements_.emplace_back(id);
  // Logged even when the id is already known, unlike elements_, so a reader of the log sees the
  // second write too.
  log_.emplace_back(id);
}

void Draft::set(std::string_view key, Json value) {
  set(key, std::make_shared<const Json>(std::move(value)));
}

void Draft::set(std::string_view key, JsonPtr value) {
  // A null pointer is stored as a JSON null value, so the key becomes present; only erase() makes
  // it absent.
  if (!value) value = std::make_shared<const Json>();
  const JsonPtr now = cur_.shared(key);
  if (now && (now == value || *now == *value) && cur_.has(key)) return;
  // Restoring a base value brings back the base pointer. With a = 1 in the base, set to 2 and then
  // to 1, patches() finds equal pointers and emits nothing, though the key stays in touchedKeys().
  value = keepIdentity(std::move(value), base_.shared(key));
  // A key erased earlier in this draft goes back to its place, as its patches will say.
  const auto place = !cur_.has(key) ? base_.keyPosition(key) : std::nullopt;
  cur_ = place && base_.has(key) ? cur_.setAt(key, std::move(value), *place)
                                 : cur_.set(key, std::move(value));  // throws for "elements"
  // Comes after the assignment, so a set() that throws leaves neither a new value nor a record.
  touchKey(key);
}

void Draft::erase(std::string_view key) {
  if (!cur_.has(key)) return;
  cur_ = cur_.erase(key);
  touchKey(key);
}

bool Draft::edit(std::string_view key, const std::function<void(Json&)>& change) {
  const JsonPtr now = cur_.shared(key);
  Json copy = now ? *now : Json();
  change(copy);
  // For a present key any difference counts as a change. For an absent key a copy left null means
  // nothing was written, so the key is not created.
  if (cur_.has(key) ? (now && copy == *now) : copy.is_null()) return false;
  set(key, std::move(copy));
  return true;
}

void Draft::putElement(Json element) {
  putElement(std::make_shared<const Json>(std::move(element)));
}

void Draft::putElement(JsonPtr element) {
  if (!element) throw std::invalid_argument("An element must be a JSON object.");
  const std::string* id = idOf(*element);
  if (!id || id->empty()) throw std::invalid_argument("An element needs a non-empty text id.");
  const JsonPtr now = cur_.elementShared(*id);
  if (now && (now == element || *now == *element)) return;
  // Copied because id points into the element, which is moved from below and may be freed when
  // keepIdentity returns the base's object instead.
  const std::string key = *id;
  element = keepIdentity(std::move(element), base_.elementShared(key));
  // An element removed earlier in this draft goes back to its place, as its patches will say.
  const auto place = !now ? base_.elementPosition(key) : std::nullopt;
  cur_ =
      place ? cur_.putElementAt(std::move(element), *place) : cur_.putElement(std::move(element));
  touchElement(key);
}

void Draft::removeElement(std::string_view id) {
  if (!cur_.hasElement(id)) return;
  cur_ = cur_.removeElement(id);
  touchElement(id);
}

bool Draft::editElement(std::string_view id, const std::function<void(Json&)>& change) {
  const JsonPtr now = cur_.elementShared(id);
  if (!now) throw std::invalid_argument("No element \"" + std::string(id) + "\".");
  Json copy = *now;
  change(copy);
  if (copy == *now) return false;
  const std::string* newId = idOf(copy);
  // Without this check, putElement would store the copy under its new id and leave the original in
  // place beside it.
  if (!newId || *newId != id)
    throw std::invalid_argument("An edit cannot change the id of element \"" + std::string(id) +
                                "\".");
  putElement(std::move(copy));
  return true;
}

std::vector<std::string> Draft::addedElements() const {
  std::vector<std::string> out;
  // The touched list also holds ids replaced, removed, or added and removed again; the two tests
  // leave just those absent from the base and present now.
  for (const std::string& id : elements_)
    if (!base_.hasElement(id) && cur_.hasElement(id)) out.push_back(id);
  return out;
}

PatchPair Draft::patches() const {
  Patches forward, inverse;  // inverse in the order made; reversed at the end
  Path at;
  for (const std::string& key : keys_) {
    const JsonPtr before = base_.has(key) ? base_.shared(key) : nullptr;
    const JsonPtr after = cur_.has(key) ? cur_.shared(key) : nullptr;
    // Also covers a key added and then erased within the draft: both pointers are null, so no
    // patch results.
    if (before == after) continue;
    at = {key};
    if (!before) {
      forward.push_back(Patch{PatchOp::Add, at, after, std::nullopt});
      inverse.push_back(Patch{PatchOp::Remove, at, nullptr, std::nullopt});
    } else if (!after) {
      forward.push_back(Patch{PatchOp::Remove, at, nullptr, std::nullopt});
      // The inverse carries the position from the base, so undoing a removal can put the key back
      // where it was rather than at the end.
      inverse.push_back(Patch{PatchOp::Add, at, before, base_.keyPosition(key)});
    } else {
      diffJson(*before, *after, at, forward, inverse);
    }
  }
  for (const std::string& id : elements_) {
    const JsonPtr before = base_.elementShared(id);
    const JsonPtr after = cur_.elementShared(id);
    if (before == after) continue;
    at = {std::string("elements"), id};
    if (!before) {
      forward.push_back(Patch{PatchOp::Add, at, after, std::nullopt});
      inverse.push_back(Patch{PatchOp::Remove, at, nullptr, std::nullopt});
    } else if (!after) {
      forward.push_back(Patch{PatchOp::Remove, at, nullptr, std::nullopt});
      inverse.push_back(Patch{PatchOp::Add, at, before, base_.elementPosition(id)});
    } else {
      diffJson(*before, *after, at, forward, inverse);
    }
  }
  // Undo has to run backwards: changes to a and then b are undone as b and then a.
  std::reverse(inverse.begin(), inverse.end());
  return {std::move(forward), std::move(inverse)};
}

}  // namespace harv
