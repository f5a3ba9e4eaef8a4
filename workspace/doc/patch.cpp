/*
 * Finds the patches between two JSON values, converts patches to and from records, and applies
 * them to a Project. diffJson walks both values together, handing records to diffObject and lists
 * to diffArray, which call it back for their members; the forward and inverse lists grow in step,
 * one entry each per change. applyPatches gathers the patches by root (one element or one
 * top-level value), edits a single private copy per root, and only then builds the new Project, so
 * a patch that does not fit throws while the input is still unchanged.
 */
#include "workspace/doc/patch.hpp"

#include <stdexcept>
#include <unordered_map>

namespace harv {
namespace {

constexpr std::string_view kElements = "elements";

// Copies the value into a block of its own, so the patch does not depend on the lifetime of the
// tree that was compared.
JsonPtr share(const Json& v) { return std::make_shared<const Json>(v); }

Patch make(PatchOp op, const Path& path, JsonPtr value = nullptr,
           std::optional<std::uint64_t> position = {}) {
  return Patch{op, path, std::move(value), position};
}

// A numeric item becomes decimal text, so it can also address a record key such as "5".
std::string itemText(const PathItem& item) {
  if (const auto* s = std::get_if<std::string>(&item)) return *s;
  return std::to_string(std::get<std::size_t>(item));
}

[[noreturn]] void doesNotFit(const Path& path, const char* why) {
  throw std::invalid_argument("patch at " + pointerOf(path) + " does not fit: " + why);
}

// A list position from a path item: a number, or a key of digits (from a JSON pointer).
std::optional<std::size_t> positionOf(const PathItem& item) {
  if (const auto* n = std::get_if<std::size_t>(&item)) return *n;
  const std::string& s = std::get<std::string>(item);
  // The limit of 18 digits keeps stoull within 64 bits, so it cannot throw here. "-1", "length"
  // and "" all give nullopt.
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<std::size_t>(std::stoull(s));
}

// True when a change of `before` into `after` by removing keys and appending new ones gives
// `after`'s key order, and undoing it the same way gives `before`'s.
bool keyOrderSurvives(const Json& before, const Json& after) {
  auto keepsOrder = [](const Json& from, const Json& to) {
    // `to` must be: the keys of `from` that `to` has, in `from`'s order, then its new keys.
    auto t = to.begin();
    for (auto f = from.begin(); f != from.end(); ++f) {
      if (!to.contains(f.key())) continue;
      if (t == to.end() || t.key() != f.key()) return false;
      ++t;
    }
    for (; t != to.end(); ++t)
      if (from.contains(t.key())) return false;
    return true;
  };
  // Both directions must hold. From {a,b,c} to {a,b,d} they do: c is removed and d appended, and
  // undo reverses that. From {a,b,c} to {a,c} only the forward one does, because undo would append
  // b and give {a,c,b}, so the caller replaces the whole record.
  return keepsOrder(before, after) && keepsOrder(after, before);
}

void diffObject(const Json& before, const Json& after, Path& at, Patches& fwd, Patches& inv) {
  if (!keyOrderSurvives(before, after)) {
    fwd.push_back(make(PatchOp::Replace, at, share(after)));
    inv.push_back(make(PatchOp::Replace, at, share(before)));
    return;
  }
  // Values under keys that both records have come first; the passes below handle keys that only
  // one side has. at is pushed and popped around each step, so it is back to its old content on
  // return.
  for (auto it = after.begin(); it != after.end(); ++it) {
    auto old = before.find(it.key());
    if (old == before.end() || *old == it.value()) continue;
    at.emplace_back(it.key());
    diffJson(*old, it.value(), at, fwd, inv);
    at.pop_back();
  }
  // Removed keys last first, so that the inverse adds them back in their old order.
  std::vector<std::string> removed;
  for (auto it = before.begin(); it != before.end(); ++it)
    if (!after.contains(it.key())) removed.push_back(it.key());
  for (auto r = removed.rbegin(); r != removed.rend(); ++r) {
    at.emplace_back(*r);
    fwd.push_back(make(PatchOp::Remove, at));
    inv.push_back(make(PatchOp::Add, at, share(before[*r])));
    at.pop_back();
  }
  // New keys are added in the order of the new record, after the removals, because an added key
  // goes to the end of the record.
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (before.contains(it.key())) continue;
    at.emplace_back(it.key());
    fwd.push_back(make(PatchOp::Add, at, share(it.value())));
    inv.push_back(make(PatchOp::Remove, at));
    at.pop_back();
  }
}

// Skips the equal items at the front (p) and back (s), pairs up what is left in the middle by
// position, then adds or removes the surplus. From [1,2,3,4] to [1,9,4], p = 1 and s = 1, so 2 is
// replaced by 9 at position 1 and position 2 is removed. The bounds nb - p and na - p keep the
// back run from overlapping the front run: from [5,5] to [5], p = 1 and s stays 0.
void diffArray(const Json& before, const Json& after, Path& at, Patches& fwd, Patches& inv) {
  const std::size_t nb = before.size(), na = after.size();
  std::size_t p = 0;
  while (p < nb && p < na && before[p] == after[p]) ++p;
  std::size_t s = 0;
  while (s < nb - p && s < na - p && before[nb - 1 - s] == after[na - 1 - s]) ++s;
  const std::size_t mb = nb - p - s, ma = na - p - s, m = std::min(mb, ma);
  for (std::size_t i = 0; i < m; ++i) {
    at.emplace_back(p + i);
    diffJson(before[p + i], after[p + i], at, fwd, inv);
    at.pop_back();
  }
  // Ascending positions, so each new item lands just after the one before it and ahead of the
  // equal items at the back. Since m is the smaller count, at most one of this loop and the next
  // does anything.
  for (std::size_t j = m; j < ma; ++j) {
    at.emplace_back(p + j);
    fwd.push_back(make(PatchOp::Add, at, share(after[p + j])));
    inv.push_back(make(PatchOp::Remove, at));
    at.pop_back();
  }
  // Removals from the back, so each position is still the item's own when it is removed.
  for (std::size_t j = mb; j-- > m;) {
    at.emplace_back(p + j);
    fwd.push_back(make(PatchOp::Remove, at));
    inv.push_back(make(PatchOp::Add, at, share(before[p + j])));
    at.pop_back();
  }
}

// Applies one patch below the root value `root`; `from` is the first path item inside it.
void applyInside(Json& root, const Patch& patch, std::size_t from) {
  const Path& path = patch.path;
  Json* node = &root;
  for (std::size_t i = from; i + 1 < path.size(); ++i) {
    if (node->is_object()) {
      auto it = node->find(itemText(path[i]));
      if (it == node->end()) doesNotFit(path, "a key on the way is missing");
      node = &*it;
    } else if (node->is_array()) {
      auto pos = positionOf(path[i]);
      if (!pos || *pos >= node->size()) doesNotFit(path, "a list position on the way is missing");
      node = &(*node)[*pos];
    } else {
      doesNotFit(path, "a value on the way is neither a record nor a list");
    }
  }
  const PathItem& last = path.back();
  if (node->is_object()) {
    const std::string key = itemText(last);
    const bool present = node->contains(key);
    switch (patch.op) {
      // Add also overwrites a key that is already there, while Replace and Remove insist that it
      // exists.
      case PatchOp::Add:
        (*node)[key] = *patch.value;
        break;
      case PatchOp::Replace:
        if (!present) doesNotFit(path, "no value to replace");
        (*node)[key] = *patch.value;
        break;
      case PatchOp::Remove:
        if (!present) doesNotFit(path, "no value to remove");
        node->erase(key);
        break;
    }
    return;
  }
  if (!node->is_array()) doesNotFit(path, "the parent is neither a record nor a list");
  // Sets the size of a list: 3 on a list of five erases positions 4 and 3, and 7 appends two
  // nulls. Other text items must be digits, or "-" for an Add at the end.
  if (const auto* s = std::get_if<std::string>(&last);
      s && *s == "length" && patch.op == PatchOp::Replace) {
    if (!patch.value->is_number_unsigned() && !patch.value->is_number_integer())
      doesNotFit(path, "bad length");
    const auto n = patch.value->get<std::int64_t>();
    if (n < 0) doesNotFit(path, "bad length");
    while (node->size() > static_cast<std::size_t>(n)) node->erase(node->size() - 1);
    while (node->size() < static_cast<std::size_t>(n)) node->push_back(nullptr);
    return;
  }
  std::optional<std::size_t> pos = positionOf(last);
  if (!pos && patch.op == PatchOp::Add && std::holds_alternative<std::string>(last) &&
      std::get<std::string>(last) == "-")
    pos = node->size();
  if (!pos) doesNotFit(path, "not a list position");
  switch (patch.op) {
    case PatchOp::Add:
      // A position equal to the size is allowed here and appends; for Replace and Remove it is
      // already out of range.
      if (*pos > node->size()) doesNotFit(path, "position beyond the end of the list");
      node->insert(node->begin() + static_cast<std::ptrdiff_t>(*pos), *patch.value);
      break;
    case PatchOp::Replace:
      if (*pos >= node->size()) doesNotFit(path, "no item to replace");
      (*node)[*pos] = *patch.value;
      break;
    case PatchOp::Remove:
      if (*pos >= node->size()) doesNotFit(path, "no item to remove");
      node->erase(*pos);
      break;
  }
}

// The state of one root (an element or a top-level value) while its patches are applied.
struct RootWork {
  bool element = false;
  std::string name;
  JsonPtr shared;           // the whole value when no patch went inside it
  std::optional<Json> own;  // a private copy once a patch went inside
  bool removedFirst = false;
  std::optional<std::uint64_t> position;

  bool exists() const { return own.has_value() || shared != nullptr; }
};

}  // namespace

std::string_view opName(PatchOp op) {
  switch (op) {
    case PatchOp::Add:
      return "add";
    case PatchOp::Replace:
      return "replace";
    case PatchOp::Remove:
      return "remove";
  }
  return "replace";
}

std::string pointerOf(const Path& path) {
  std::string out;
  for (const PathItem& item : path) {
    out += '/';
    for (char c : itemText(item)) {
      // Both characters need escaping for parsePointer to split the text again: the key "a/b" is
      // written as "a~1b" and "a~b" as "a~0b".
      if (c == '~')
        out += "~0";
      else if (c == '/')
        out += "~1";
      else
        out += c;
    }
  }
  return out;
}

Path parsePointer(std::string_view pointer) {
  Path out;
  if (pointer.empty()) return out;
  if (pointer.front() != '/') throw std::invalid_argument("A patch path must start with \"/\".");
  std::string cur;
  // Runs one step past the last character so that the final item is stored too. Hence "/" gives
  // one empty key, and "/a//b" gives "a", "" and "b".
  for (std::size_t i = 1; i <= pointer.size(); ++i) {
    if (i == pointer.size() || pointer[i] == '/') {
      out.emplace_back(std::move(cur));
      cur.clear();
    } else if (pointer[i] == '~' && i + 1 < pointer.size() &&
               (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
      // Escapes are decoded in a single pass, so "~01" becomes "~1" and is not decoded again to
      // "/". A "~" before any other character is kept as it is.
      cur += pointer[i + 1] == '0' ? '~' : '/';
      ++i;
    } else {
      cur += pointer[i];
    }
  }
  return out;
}

Json patchToJson(const Patch& patch) {
  Json out = Json::object();
  out["op"] = opName(patch.op);
  Json path = Json::array();
  for (const PathItem& item : patch.path) {
    if (const auto* s = std::get_if<std::string>(&item))
      path.push_back(*s);
    else
      path.push_back(std::get<std::size_t>(item));
  }
  out["path"] = std::move(path);
  // A missing value is written as JSON null, because patchFromJson requires the member for
  // anything but a removal. The patch's position is not part of the record.
  if (patch.op != PatchOp::Remove) out["value"] = patch.value ? *patch.value : Json();
  return out;
}

Patch patchFromJson(const Json& record) {
  if (!record.is_object())
    throw std::invalid_argument("A patch must be a record with op, path and value.");
  Patch p;
  auto op = record.find("op");
  if (op == record.end() || !op->is_string()) throw std::invalid_argument("A patch needs an op.");
  const std::string& o = op->get_ref<const std::string&>();
  if (o == "add")
    p.op = PatchOp::Add;
  else if (o == "replace")
    p.op = PatchOp::Replace;
  else if (o == "remove")
    p.op = PatchOp::Remove;
  else
    throw std::invalid_argument("Unknown patch op \"" + o + "\".");
  auto path = record.find("path");
  if (path == record.end()) throw std::invalid_argument("A patch needs a path.");
  if (path->is_string()) {
    p.path = parsePointer(path->get_ref<const std::string&>());
  } else if (path->is_array()) {
    for (const Json& item : *path) {
      // Text items stay text even when they are digits; whether one means a key or a list position
      // is settled when the patch meets the actual parent.
      if (item.is_string())
        p.path.emplace_back(item.get<std::string>());
      else if (item.is_number_unsigned() ||
               (item.is_number_integer() && item.get<std::int64_t>() >= 0))
        p.path.emplace_back(item.get<std::size_t>());
      else
        throw std::invalid_argument("A patch path holds keys and list positions only.");
    }
  } else {
    throw std::invalid_argument("A patch path must be a list or a JSON pointer.");
  }
  // Catches both an empty list and the empty pointer "", which stands for the whole document.
  if (p.path.empty()) throw std::invalid_argument("A patch cannot replace the whole project.");
  if (p.op != PatchOp::Remove) {
    auto v = record.find("value");
    // Only the member has to be present; an explicit null is a valid value.
    if (v == record.end()) throw std::invalid_argument("An " + o + " patch needs a value.");
    p.value = share(*v);
  }
  return p;
}

bool reshapes(const Patch& patch) {
  if (patch.op == PatchOp::Remove) return true;
  if (!patch.path.empty()) {
    const PathItem& last = patch.path.back();
    if (std::holds_alternative<std::size_t>(last)) return true;
    if (std::get<std::string>(last) == "length") return true;
  }
  return patch.value && (patch.value->is_object() || patch.value->is_array());
}

void diffJson(const Json& before, const Json& after, Path& at, Patches& forward,
              Patches& inverseReversed) {
  // The same object on both sides needs no deep comparison. Values of different kinds, such as a
  // list that became a number, fall through to a single replace.
  if (&before == &after) return;
  if (before.is_object() && after.is_object())
    return diffObject(before, after, at, forward, inverseReversed);
  if (before.is_array() && after.is_array())
    return diffArray(before, after, at, forward, inverseReversed);
  if (before == after) return;
  forward.push_back(make(PatchOp::Replace, at, share(after)));
  inverseReversed.push_back(make(PatchOp::Replace, at, share(before)));
}

Project applyPatches(const Project& project, const Patches& patches) {
  // Patches of different roots commute; those of one root are applied in their order.
  std::vector<RootWork> roots;
  std::unordered_map<std::string, std::size_t> index;
  for (const Patch& patch : patches) {
    if (patch.path.empty())
      throw std::invalid_argument("A patch cannot replace the whole project.");
    const std::string first = itemText(patch.path[0]);
    const bool isElement = first == kElements;
    if (isElement && patch.path.size() < 2)
      doesNotFit(patch.path, "the element map is changed one element at a time");
    const std::string name = isElement ? itemText(patch.path[1]) : first;
    // The prefixes keep an element whose id is "stories" apart from the top-level key "stories".
    // index stores a position in roots, not a pointer, because roots may move its items as it
    // grows.
    const std::string slot = (isElement ? "e:" : "k:") + name;
    auto [it, fresh] = index.emplace(slot, roots.size());
    if (fresh) {
      RootWork w;
      w.element = isElement;
      w.name = name;
      w.shared = isElement ? project.elementShared(name) : project.shared(name);
      roots.push_back(std::move(w));
    }
    RootWork& w = roots[it->second];
    const std::size_t depth = isElement ? 2 : 1;
    // A patch of the root itself swaps the whole value and drops any private copy, so inner
    // patches made earlier in the list are superseded.
    if (patch.path.size() == depth) {
      if (patch.op == PatchOp::Remove) {
        if (!w.exists()) doesNotFit(patch.path, "nothing to remove");
        w.removedFirst = true;
        w.shared = nullptr;
        w.own.reset();
      } else {
        if (!patch.value) doesNotFit(patch.path, "no value");
        if (patch.op == PatchOp::Replace && !w.exists())
          doesNotFit(patch.path, "nothing to replace");
        if (isElement) {
          // The Project files an element under the id inside its record, so a differing id would
          // land under another key than the path names.
          auto id = patch.value->is_object() ? patch.value->find("id") : patch.value->end();
          if (id == patch.value->end() || !id->is_string() ||
              id->get_ref<const std::string&>() != name)
            doesNotFit(patch.path, "the element's id differs from its key");
        }
        w.shared = patch.value;
        w.own.reset();
        if (patch.op == PatchOp::Add && patch.position) w.position = patch.position;
      }
      continue;
    }
    // The copy is made at the first inner patch and reused by later ones, so many field changes to
    // one element cost one copy.
    if (!w.own) {
      if (!w.shared) doesNotFit(patch.path, "the value it changes is missing");
      w.own = *w.shared;
    }
    applyInside(*w.own, patch, depth);
  }

  Project out = project;
  for (RootWork& w : roots) {
    // Moving the value out leaves own engaged, so the test of w.own below still tells whether the
    // root was patched inside.
    JsonPtr value = w.own ? std::make_shared<const Json>(std::move(*w.own)) : w.shared;
    if (w.element) {
      const bool had = project.hasElement(w.name);
      if (!value) {
        out = out.removeElement(w.name);
        continue;
      }
      // Whole-value patches had their id checked above; this covers inner patches that changed or
      // removed the id.
      if (w.own) {
        auto id = value->is_object() ? value->find("id") : value->end();
        if (id == value->end() || !id->is_string() || id->get_ref<const std::string&>() != w.name)
          throw std::invalid_argument("patch of element " + w.name +
                                      " does not fit: it changes the element's id");
      }
      // Putting an element that still exists keeps its old place, so one that was removed and
      // added again must be taken out first. It then goes to the patch's position, or to the end
      // without one.
      if (had && w.removedFirst) out = out.removeElement(w.name);
      const bool inPlace = had && !w.removedFirst;
      out = !inPlace && w.position ? out.putElementAt(value, *w.position) : out.putElement(value);
    } else {
      const bool had = project.has(w.name);
      if (!value) {
        out = out.erase(w.name);
        continue;
      }
      // Same rule as for elements: set overwrites in place, so the old entry must go before the
      // key can take a new place.
      if (had && w.removedFirst) out = out.erase(w.name);
      const bool inPlace = had && !w.removedFirst;
      out = !inPlace && w.position ? out.setAt(w.name, value, static_cast<std::size_t>(*w.position))
                                   : out.set(w.name, value);
    }
  }
  return out;
}

// Lists each root once, in the order of first mention, however many patches touch it. A path that
// is empty or holds just "elements" names no single root and is skipped.
PatchRoots patchRoots(const Patches& patches) {
  PatchRoots out;
  std::unordered_map<std::string, bool> seen;
  for (const Patch& p : patches) {
    if (p.path.empty()) continue;
    const std::string first = itemText(p.path[0]);
    if (first == kElements) {
      if (p.path.size() < 2) continue;
      std::string id = itemText(p.path[1]);
      if (seen.emplace("e:" + id, true).second) out.elements.push_back(std::move(id));
    } else if (seen.emplace("k:" + first, true).second) {
      out.keys.push_back(first);
    }
  }
  return out;
}

}  // namespace harv
