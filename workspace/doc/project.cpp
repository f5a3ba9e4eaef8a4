/*
 * Keeps a project as a value: the changing methods return a new Project and leave the one they are
 * called on as it was. Top-level values sit in an ordered key list, which is copied for a change
 * while the values themselves are shared by pointer. Elements sit in a separate map by id, each
 * with a sequence number that gives its place in the order. ordered() sorts them on first use and
 * keeps the result in order_, so code that changes elements_ must reset order_.
 */
#include "workspace/doc/project.hpp"

#include <algorithm>
#include <stdexcept>

namespace harv {
namespace {

// A static, so that get can return a reference even when there is no value to refer to.
const Json& nullJson() {
  static const Json n;
  return n;
}

constexpr std::string_view kElements = "elements";

}  // namespace

Project::Project() : keys_(std::make_shared<const Keys>()) {}

Project Project::fromJson(const Json& record) {
  if (!record.is_object()) throw std::invalid_argument("A project must be a JSON object.");
  Project p;
  auto keys = std::make_shared<Keys>();
  keys->reserve(record.size());
  for (auto it = record.begin(); it != record.end(); ++it) {
    if (it.key() == kElements) {
      if (!it.value().is_object())
        throw std::invalid_argument("The project's elements must be an object keyed by id.");
      // The null value marks a placeholder: it records where the elements stood among the keys, so
      // that toJson writes them at the same place. Other entries have a value, since set and setAt
      // turn a null pointer into JSON null.
      keys->push_back({it.key(), nullptr});
      // Sequence numbers are handed out in the order of the record, which makes that the order of
      // the elements.
      for (auto el = it.value().begin(); el != it.value().end(); ++el) {
        // The key is the identity; an element record that disagrees is repaired later.
        p.elements_ = p.elements_.set(el.key(), Entry{p.nextSeq_++, std::make_shared<const Json>(el.value())});
      }
    } else {
      keys->push_back({it.key(), std::make_shared<const Json>(it.value())});
    }
  }
  p.keys_ = std::move(keys);
  return p;
}

Json Project::toJson() const {
  // Keys are unique here, so members are appended rather than looked up one by one (which
  // made the elements of a large project cost n²).
  using Members = Json::object_t::Container;
  Json out = Json::object();
  auto& members = static_cast<Members&>(out.get_ref<Json::object_t&>());
  members.reserve(keys_->size() + 1);  // growing would copy every value (a const key cannot move)
  bool wroteElements = false;
  auto writeElements = [&] {
    Json els = Json::object();
    auto& entries = static_cast<Members&>(els.get_ref<Json::object_t&>());
    entries.reserve(elements_.size());
    for (const auto& [key, e] : ordered()) entries.emplace_back(*key, *e->element);
    members.emplace_back(std::string(kElements), std::move(els));
    wroteElements = true;
  };
  for (const TopLevel& t : *keys_) {
    if (t.key == kElements)
      writeElements();
    else
      members.emplace_back(t.key, *t.value);
  }
  // Without a placeholder the elements go last, and an empty set is then left out altogether.
  if (!wroteElements && !elements_.empty()) writeElements();
  return out;
}

bool Project::has(std::string_view key) const {
  if (key == kElements) return true;
  for (const TopLevel& t : *keys_)
    if (t.key == key) return true;
  return false;
}

// Gives JSON null for an unknown key and also for "elements", whose entry has no value of its own.
// To tell a stored null from a missing key, use shared, which returns a null pointer only when
// there is no value.
const Json& Project::get(std::string_view key) const {
  for (const TopLevel& t : *keys_)
    if (t.key == key && t.value) return *t.value;
  return nullJson();
}

JsonPtr Project::shared(std::string_view key) const {
  for (const TopLevel& t : *keys_)
    if (t.key == key) return t.value;
  return nullptr;
}

Project Project::set(std::string_view key, Json value) const {
  return set(key, std::make_shared<const Json>(std::move(value)));
}

// An existing key keeps its place and a new one goes to the end. Only the list of pointers is
// copied, not the values.
Project Project::set(std::string_view key, JsonPtr value) const {
  if (key == kElements) throw std::invalid_argument("Use the element functions to change elements.");
  if (!value) value = std::make_shared<const Json>();
  Project out = *this;
  out.order_ = order_;
  auto keys = std::make_shared<Keys>(*keys_);
  auto it = std::find_if(keys->begin(), keys->end(), [&](const TopLevel& t) { return t.key == key; });
  if (it != keys->end())
    it->value = std::move(value);
  else
    keys->push_back({std::string(key), std::move(value)});
  out.keys_ = std::move(keys);
  return out;
}

// Erasing an unknown key still produces a new key list, so sameAs then reports a difference.
Project Project::erase(std::string_view key) const {
  if (key == kElements) throw std::invalid_argument("A project always has its elements.");
  Project out = *this;
  auto keys = std::make_shared<Keys>(*keys_);
  std::erase_if(*keys, [&](const TopLevel& t) { return t.key == key; });
  out.keys_ = std::move(keys);
  return out;
}

std::vector<std::string> Project::keys() const {
  std::vector<std::string> out;
  for (const TopLevel& t : *keys_) out.push_back(t.key);
  if (std::find(out.begin(), out.end(), kElements) == out.end()) out.emplace_back(kElements);
  return out;
}

// Counts in the same order as keys(), including the "elements" entry that keys() appends when
// there is no placeholder.
std::optional<std::size_t> Project::keyPosition(std::string_view key) const {
  for (std::size_t i = 0; i < keys_->size(); ++i)
    if ((*keys_)[i].key == key) return i;
  if (key == kElements) return keys_->size();  // keys() puts a missing placeholder last
  return std::nullopt;
}

Project Project::setAt(std::string_view key, JsonPtr value, std::size_t position) const {
  // An existing key stays where it is and the position is ignored; to move a key, erase it first.
  if (has(key)) return set(key, std::move(value));  // also refuses "elements"
  if (!value) value = std::make_shared<const Json>();
  Project out = *this;
  auto keys = std::make_shared<Keys>(*keys_);
  // A position past the end is cut back to the end, since fewer keys may be left than when it was
  // noted.
  keys->insert(keys->begin() + static_cast<std::ptrdiff_t>(std::min(position, keys->size())),
               TopLevel{std::string(key), std::move(value)});
  out.keys_ = std::move(keys);
  return out;
}

const Json* Project::element(std::string_view id) const {
  const Entry* e = elements_.find(id);
  return e ? e->element.get() : nullptr;
}

JsonPtr Project::elementShared(std::string_view id) const {
  const Entry* e = elements_.find(id);
  return e ? e->element : nullptr;
}

Project Project::putElement(Json element) const {
  return putElement(std::make_shared<const Json>(std::move(element)));
}

Project Project::putElement(JsonPtr element) const { return put(std::move(element), std::nullopt); }

Project Project::putElementAt(JsonPtr element, std::uint64_t position) const {
  return put(std::move(element), position);
}

std::optional<std::uint64_t> Project::elementPosition(std::string_view id) const {
  const Entry* e = elements_.find(id);
  if (!e) return std::nullopt;
  return e->seq;
}

// Common path of putElement and putElementAt. An id that is already present keeps its sequence
// number and ignores the position, so editing an element does not move it.
Project Project::put(JsonPtr element, std::optional<std::uint64_t> position) const {
  if (!element || !element->is_object())
    throw std::invalid_argument("An element must be a JSON object.");
  auto idIt = element->find("id");
  if (idIt == element->end() || !idIt->is_string() || idIt->get_ref<const std::string&>().empty())
    throw std::invalid_argument("An element needs a non-empty text id.");
  // The reference points into the JSON record, not into the pointer, so it stays valid when
  // element is moved into the entry below.
  const std::string& id = idIt->get_ref<const std::string&>();
  Project out = *this;
  const Entry* old = elements_.find(id);
  if (old) {
    out.elements_ = elements_.set(id, Entry{old->seq, std::move(element)});
  } else {
    const std::uint64_t seq = position.value_or(nextSeq_);
    out.elements_ = elements_.set(id, Entry{seq, std::move(element)});
    // Keeps nextSeq_ above the number just used: with nextSeq_ at 5, putting at 2 leaves 5 and
    // putting at 9 gives 10. Removal does not lower it, so a removed element's number is not
    // handed out again and undo can put the element back there.
    out.nextSeq_ = std::max(nextSeq_, seq + 1);
  }
  out.order_.reset();
  return out;
}

Project Project::removeElement(std::string_view id) const {
  // An unknown id is no error: the result is an unchanged copy.
  if (!elements_.find(id)) return *this;
  Project out = *this;
  out.elements_ = elements_.erase(id);
  out.order_.reset();
  return out;
}

// The list holds pointers to the keys and entries inside elements_ rather than copies, so it is
// only good for that state of the map.
const Project::Order& Project::ordered() const {
  if (!order_) {
    auto v = std::make_shared<Order>();
    v->reserve(elements_.size());
    elements_.forEach([&](const std::string& k, const Entry& e) { v->emplace_back(&k, &e); });
    std::sort(v->begin(), v->end(), [](const auto& a, const auto& b) { return a.second->seq < b.second->seq; });
    order_ = std::move(v);
  }
  return *order_;
}

std::vector<JsonPtr> Project::elements() const {
  std::vector<JsonPtr> out;
  out.reserve(elements_.size());
  for (const auto& [key, e] : ordered()) out.push_back(e->element);
  return out;
}

std::vector<std::string> Project::elementIds() const {
  std::vector<std::string> out;
  out.reserve(elements_.size());
  for (const auto& [key, e] : ordered()) out.push_back(*key);
  return out;
}

void Project::forEachElement(const std::function<void(const Json&)>& f) const {
  for (const auto& [key, e] : ordered()) f(*e->element);
}

// Compares by identity, not content: two projects read from the same JSON are different. The key
// lists must be the same object, and the elements must share their records and have equal sequence
// numbers, so a changed order counts too. With equal sizes, finding each entry in the other map is
// enough to show that the sets match.
bool Project::sameAs(const Project& other) const {
  if (keys_ != other.keys_ || elements_.size() != other.elements_.size()) return false;
  if (elements_.sharesTree(other.elements_)) return true;
  // Same keys record and same element set by identity.
  bool same = true;
  elements_.forEach([&](const std::string& k, const Entry& e) {
    if (!same) return;
    const Entry* o = other.elements_.find(k);
    same = o && o->element == e.element && o->seq == e.seq;
  });
  return same;
}

const Json& stories(const Project& p) { return p.get("stories"); }

// A linear search that returns the first match. Items that are not records or have no text id are
// passed over, and a missing key gives nullptr because get returns JSON null, which is no list.
const Json* findById(const Project& p, std::string_view key, std::string_view id) {
  const Json& list = p.get(key);
  if (!list.is_array()) return nullptr;
  for (const Json& item : list)
    if (item.is_object()) {
      auto it = item.find("id");
      if (it != item.end() && it->is_string() && it->get_ref<const std::string&>() == id) return &item;
    }
  return nullptr;
}

const Json* findStory(const Project& p, std::string_view id) { return findById(p, "stories", id); }

}  // namespace harv
