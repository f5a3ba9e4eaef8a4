/*
 * Reads and patches project settings by dotted path, and lists, adds and changes items of the
 * attribute collections. Each action is a plain function over a draft, registered at the end with
 * its schema and help text. Edits follow one pattern: copy the current value, merge or check the
 * copy while gathering problems, refuse if there are any, and store it only afterwards. A table of
 * collections tells the attribute actions where a list lives and which checks apply. Layers are
 * special: the combinations that show them are kept in `layerCombos`, not in the layer.
 */
#include "workspace/tools/project_actions.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

using Problems = std::vector<std::string>;

// Counted in characters, not bytes. The help text of project.data repeats the figure, so the two
// must change together.
constexpr std::size_t kMaxDataChars = 400'000;


bool contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The settings patched in place by project.setData.
const std::vector<std::string>& settingKeys() {
  // Acts as the allow list for project.setData: a first path part outside it is refused. The
  // action's help text lists the same names.
  static const std::vector<std::string> keys = {"name",      "scale",     "labelLang", "site",
                                                "levels",    "frame",     "grid",      "bookPaper",
                                                "structure", "hframe",    "hardware"};
  return keys;
}

// The attribute collections: items added, replaced and removed by id.
const std::vector<std::string>& collectionKeys() {
  // Used only to flag top-level parts in the answer of project.data. The items themselves are
  // reached through the table in `collections`.
  static const std::vector<std::string> keys = {"layers", "layerCombos", "penSets",        "fills",
                                                "materials", "buildUps", "foundationProfiles", "catalog",
                                                "publisherSets", "views3d", "layouts"};
  return keys;
}

// The type a value keeps when it is changed: "number", "text", "boolean", "list" or
// "record" (and "null", which any value may replace).
std::string typeName(const Json& v) {
  // Whole and fractional numbers share one type, so 910 may be replaced by 910.5.
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean";
  if (v.is_number()) return "number";
  if (v.is_string()) return "text";
  if (v.is_array()) return "list";
  return "record";
}

// Counts the bytes that start a character by skipping UTF-8 continuation bytes, whose top two bits
// are 10. "土台" is six bytes long and counts as 2.
std::size_t utf8Length(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string joinPath(const std::string& where, const std::string& key) {
  return where.empty() ? key : where + "." + key;
}

// "a.b.c" → {"a", "b", "c"}; no part may be empty.
std::vector<std::string> splitPath(const std::string& path) {
  // "grid.module" gives two parts. An empty path, a trailing dot or a double dot produces an empty
  // part and is refused, so later code can rely on at least one part and no empty names.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (parts.back().empty()) refuse("path must be field names joined by dots, e.g. \"grid.module\".");
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// `last` is included: for {"frame", "dodai", "w"} and last 1 the result is "frame.dodai".
std::string pathPrefix(const std::vector<std::string>& parts, std::size_t last) {
  std::string out = parts[0];
  for (std::size_t i = 1; i <= last; ++i) out += "." + parts[i];
  return out;
}

// A value with the nulls of its records left out: in a new place there is nothing for them
// to remove.
Json withoutNulls(const Json& v) {
  // Only records are cleaned. Lists are returned as they are, so a null inside a list survives.
  if (!v.is_object()) return v;
  Json out = Json::object();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (!it->is_null()) out[it.key()] = withoutNulls(*it);
  return out;
}

// Merges the record `patch` into the record `target`: records merge, lists and other values
// replace, null removes, and a value that is there keeps its type (a problem
// "<where.key> must stay a <type>" otherwise).
void mergeInto(Json& target, const Json& patch, const std::string& where, Problems& problems) {
  // Mismatches are gathered and the merge goes on, so the caller learns of them all at once. The
  // target may then be half changed, which is why callers pass a copy and drop it when there are
  // problems.
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    const std::string at = joinPath(where, it.key());
    if (it->is_null()) {
      target.erase(it.key());
      continue;
    }
    auto cur = target.find(it.key());
    // A field that is missing or null has no type to keep and accepts any value.
    if (cur == target.end() || cur->is_null()) {
      target[it.key()] = withoutNulls(*it);
      continue;
    }
    const std::string was = typeName(*cur);
    // For example, {"module": "910"} over a number gives "grid.module must stay a number" and
    // leaves the old value in place.
    if (was != typeName(*it))
      problems.push_back(at + " must stay a " + was);
    else if (cur->is_object())
      mergeInto(*cur, *it, at, problems);
    else
      *cur = *it;
  }
}

// The value at `parts` (list entries by position or by id) below a value; null when absent.
const Json* walk(const Json& root, const std::vector<std::string>& parts, std::size_t from) {
  // Returns a pointer into `root`, valid until that value changes. `from` skips leading parts
  // already resolved by the caller: 1 when `root` is the value of the first part, 0 when the path
  // starts inside `root`.
  const Json* cur = &root;
  for (std::size_t i = from; i < parts.size() && cur; ++i) {
    const std::string& part = parts[i];
    if (cur->is_object()) {
      auto it = cur->find(part);
      cur = it == cur->end() ? nullptr : &*it;
    } else if (cur->is_array()) {
      const Json* next = nullptr;
      // Fewer than ten digits keeps the conversion within range. The digit test is also true of an
      // empty part, which `splitPath` never lets through.
      if (std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) && part.size() < 10) {
        const auto index = std::stoul(part);
        if (index < cur->size()) next = &(*cur)[index];
      }
      // The id is tried only when no position matched. In "layers.0" the 0 is a position; in
      // "layers.l-grid" the part is an id. An all-digit id is found only if that position does not
      // exist.
      for (const Json& item : *cur)
        if (!next && item.is_object() && item.contains("id") && item["id"] == part) next = &item;
      cur = next;
    } else {
      cur = nullptr;
    }
  }
  // A stored null counts as absent, in line with patches, where null means removal.
  return cur && !cur->is_null() ? cur : nullptr;
}

// ---------------------------------------------------------------- project.setData

std::string settingType(const std::string& key) {
  // Every setting not named here is treated as a record.
  if (key == "name" || key == "labelLang") return "text";
  if (key == "scale") return "number";
  return "record";
}

void checkSettingValue(const std::string& key, const Json& v) {
  if (typeName(v) != settingType(key)) refuse(key + " must stay a " + settingType(key) + ".");
  // Written as a negated range so that NaN, which fails each comparison, is refused too.
  if (key == "scale" && !(v.get<double>() >= 1 && v.get<double>() <= 100'000))
    refuse("scale must be 1…100000 (100 = 1:100).");
  if (key == "labelLang" && v != "EN" && v != "JA" && v != "EN+JA")
    refuse("labelLang must be \"EN\", \"JA\" or \"EN+JA\".");
  if (key == "name" && utf8Length(v.get_ref<const std::string&>()) > 300)
    refuse("name must be at most 300 characters.");
}

// Lengths that drawing and snapping divide by, and the 土台 section the frame is built on:
// wherever they are (or were) set they must stay positive.
void requirePositive(const Json& before, const Json& after, const std::vector<std::string>& path,
                     const std::string& message) {
  // A value absent both before and after is left alone, so a project that never had it can still
  // be patched. One that was set cannot be removed: with module 910, the patch {"module": null} is
  // refused.
  const Json* now = walk(after, path, 0);
  if (!now && !walk(before, path, 0)) return;
  if (!now || !now->is_number() || !(now->get<double>() > 0)) refuse(message);
}

// Looks at the merged setting rather than the patch, so a patch at "grid" and one at "grid.module"
// meet the same rule.
void checkPositiveSettings(const std::string& top, const Json& before, const Json& after) {
  if (top == "grid") {
    requirePositive(before, after, {"module"}, "The grid's module (grid.module) must be a positive length in mm.");
    requirePositive(before, after, {"snapStep"},
                    "The grid's snap step (grid.snapStep) must be a positive length in mm.");
  }
  if (top == "frame") {
    requirePositive(before, after, {"dodai", "w"}, "The 土台 width (frame.dodai.w) must be a positive length in mm.");
    requirePositive(before, after, {"dodai", "h"}, "The 土台 height (frame.dodai.h) must be a positive length in mm.");
  }
}

// Takes one of two routes: a plain value at a one-part path replaces the setting, and everything
// else is merged at the path. `path` and `patch` are read without a test because the schema
// requires them.
EditOutcome setData(Draft& d, const Json& params, const ActionServices&) {
  const std::string path = params["path"].get<std::string>();
  const std::vector<std::string> parts = splitPath(path);
  const std::string& top = parts[0];
  if (!contains(settingKeys(), top))
    refuse(inQuotes(top) + " cannot be changed here (settings: " + joined(settingKeys(), ", ") +
           "). Elements: update_element; sheets: book.*; lists: attributes.*.");
  for (const std::string& part : parts)
    if (part == "__proto__" || part == "constructor" || part == "prototype") refuse(inQuotes(part) + " is not a field.");
  const Json& patch = params["patch"];

  // A record setting reaches this branch only with a patch that is not a record, and
  // `checkSettingValue` then refuses it. So null cannot remove a whole setting such as "grid";
  // only name, labelLang and scale get as far as being stored.
  if (parts.size() == 1 && (!patch.is_object() || settingType(top) != "record")) {
    checkSettingValue(top, patch);
    d.set(top, patch);
    // The project name is kept in two places, and both must change in the same edit or they would
    // drift apart.
    if (top == "name")
      d.edit("site", [&](Json& site) {
        if (!site.is_object()) site = Json::object();
        site["name"] = patch;
      });
    const std::string summary = top + " is now " + writeJson(patch, 0) + (top == "name" ? " (the site's name too)." : ".");
    return EditOutcome{{}, summary, {}, {}};
  }

  const Json& before = d.get(top);
  // The merge works on this copy, so a refusal further down leaves the draft as it was.
  Json root = before.is_null() ? Json::object() : before;
  if (!root.is_object()) refuse(top + " is not an object (patch its parent).");
  Json* place = &root;
  // Stops one part short, at the record that holds the last field. For "frame.dodai.w" it steps
  // into "dodai" only. Missing records on the way are created in the copy.
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    Json& next = (*place)[parts[i]];
    if (next.is_null()) next = Json::object();
    if (!next.is_object()) refuse(pathPrefix(parts, i) + " is not an object (patch its parent).");
    place = &next;
  }
  Problems problems;
  if (parts.size() == 1) {
    mergeInto(root, patch, top, problems);
  } else {
    // Wrapping the patch in a record of one field lets `mergeInto` treat the last part like any
    // other: its type is kept and null removes it. For "frame.dodai.w" with patch 120 this merges
    // {"w": 120} into frame.dodai.
    Json one = Json::object();
    one[parts.back()] = patch;
    mergeInto(*place, one, pathPrefix(parts, parts.size() - 2), problems);
  }
  if (!problems.empty()) refuse(joined(problems, ". ") + ".");
  // Needs both the old and the merged setting, so it must run before the new one is stored.
  checkPositiveSettings(top, before, root);
  const Json* now = walk(root, parts, 1);
  // Copied out before `root` is moved away, because `now` points into it. Nothing at the path
  // means that the patch removed the value.
  Json data = now ? *now : Json();
  d.set(top, std::move(root));
  return EditOutcome{{}, path + (data.is_null() ? " removed." : " patched."), {}, std::move(data)};
}

// ---------------------------------------------------------------- project.data

std::size_t jsonLength(const Json& v) { return utf8Length(writeJson(v, 0)); }

// Without a path it answers a table of contents with sizes, so a caller can judge what to ask for;
// with one it answers the value itself.
EditOutcome projectData(Draft& d, const Json& params, const ActionServices&) {
  const Project& project = d.project();
  const std::string path = params.contains("path") && params["path"].is_string() ? params["path"].get<std::string>() : "";
  if (path.empty()) {
    Json parts = Json::array();
    for (const std::string& key : project.keys()) {
      std::size_t size = 0;
      if (key == "elements") {
        // {"<id>":<element>,…}
        size = 2;
        project.forEachElement([&](const Json& e) {
          // Each element adds its quoted id, a colon, its own text and a comma. One element "w1"
          // with 50 characters of JSON comes to 2 + 4 + 1 + 50 + 1 = 58, and 57 once the last
          // comma is taken off below.
          size += jsonLength(e.value("id", std::string())) + 1 + jsonLength(e) + 1;
        });
        if (project.elementCount() > 0) size -= 1;
      } else {
        size = jsonLength(project.get(key));
      }
      parts.push_back(Json{{"key", key},
                           {"writable", contains(settingKeys(), key)},
                           {"collection", contains(collectionKeys(), key)},
                           {"size", size}});
    }
    return EditOutcome{{}, std::to_string(parts.size()) + " top-level parts (size in characters).", {}, std::move(parts)};
  }
  const std::vector<std::string> parts = splitPath(path);
  // Elements are listed in the overview of parts but are read through their own tool.
  if (parts[0] == "elements") refuse("Use get_elements for elements.");
  const Json* value = walk(project.get(parts[0]), parts, 1);
  if (!value) refuse("Nothing at " + inQuotes(path) + ".");
  // Measured on the value found, not on the whole part, so a deeper path into a large part still
  // works. Exactly 400,000 characters are returned.
  if (jsonLength(*value) > kMaxDataChars)
    return EditOutcome{{}, "Project data at " + path + ".", {}, Json{{"note", "too large: ask for a deeper path"}}};
  return EditOutcome{{}, "Project data at " + path + ".", {}, *value};
}

// ---------------------------------------------------------------- item checks

// The field checks of an attribute item; each problem names the field by its path.
class ItemCheck {
 public:
  // Keeps references to the record and to the problem list, so both must outlive the checker.
  // `where` is the prefix for field names and is empty at the top of an item.
  ItemCheck(const Json& item, Problems& problems, std::string where = "")
      : item_(item), problems_(problems), where_(std::move(where)) {}

  const Json& item() const { return item_; }
  std::string at(const std::string& name) const { return joinPath(where_, name); }
  void add(std::string problem) { problems_.push_back(std::move(problem)); }
  // The checks of a record inside the item, adding to the same problems.
  ItemCheck sub(const Json& record, std::string where) const { return ItemCheck(record, problems_, std::move(where)); }

  // The field when it is set (null counts as not set); a missing required field is a problem.
  const Json* get(const std::string& name, bool required) {
    auto it = item_.find(name);
    if (it != item_.end() && !it->is_null()) return &*it;
    if (required) add(at(name) + " is missing");
    return nullptr;
  }

  void text(const std::string& name, bool required, std::size_t maxLen = 300) {
    const Json* v = get(name, required);
    if (!v) return;
    // Anything that is not text gets length 0 and so fails with the same message. An empty text
    // fails too, even in an optional field.
    const std::size_t n = v->is_string() ? utf8Length(v->get_ref<const std::string&>()) : 0;
    if (n < 1 || n > maxLen) add(at(name) + " must be a text of 1–" + std::to_string(maxLen) + " characters");
  }

  // Only the length is limited, to 40 characters; the notation of the colour is not checked.
  void colour(const std::string& name) { text(name, false, 40); }

  // A number from `min` to `max`; above `min` when `aboveMin`.
  void number(const std::string& name, bool required, double min, double max, bool aboveMin = false) {
    const Json* v = get(name, required);
    if (!v) return;
    // A value that is not a number becomes NaN, which fails both comparisons below, so one message
    // covers wrong type and wrong range. This relies on the conditions staying in their negated
    // form.
    const double x = v->is_number() ? v->get<double>() : NAN;
    if (!(aboveMin ? x > min : x >= min) || !(x <= max))
      add(at(name) + " must be a number " + (aboveMin ? "above " + fmtNum(min) + " and at most " + fmtNum(max)
                                                      : "from " + fmtNum(min) + " to " + fmtNum(max)));
  }

  void integer(const std::string& name, bool required, double min, double max) {
    const Json* v = get(name, required);
    if (!v) return;
    const double x = v->is_number() ? v->get<double>() : NAN;
    // Compares values, not JSON types: 3.0 passes as a whole number, 3.5 does not.
    if (!(x >= min && x <= max && std::floor(x) == x))
      add(at(name) + " must be a whole number from " + fmtNum(min) + " to " + fmtNum(max));
  }

  void boolean(const std::string& name, bool required) {
    const Json* v = get(name, required);
    if (v && !v->is_boolean()) add(at(name) + " must be true or false");
  }

  void oneOf(const std::string& name, bool required, const std::vector<std::string>& values) {
    const Json* v = get(name, required);
    if (v && !(v->is_string() && contains(values, v->get_ref<const std::string&>())))
      add(at(name) + " must be one of " + joined(values, ", "));
  }

  // A list of non-empty texts, at least `minCount` of them.
  void texts(const std::string& name, bool required, std::size_t minCount = 0) {
    const Json* v = get(name, required);
    if (!v) return;
    // An empty list passes this test; it is rejected only through `minCount`.
    const bool ok = v->is_array() && std::all_of(v->begin(), v->end(), [](const Json& t) {
      return t.is_string() && !t.get_ref<const std::string&>().empty();
    });
    if (!ok)
      add(at(name) + " must be a list of texts");
    else if (v->size() < minCount)
      add(at(name) + " needs at least " + std::to_string(minCount) + " entr" + (minCount == 1 ? "y" : "ies"));
  }

  // A list of numbers; exactly `count` of them when count > 0.
  void numbers(const std::string& name, bool required, std::size_t count = 0) {
    const Json* v = get(name, required);
    if (!v) return;
    const bool ok = v->is_array() && (count == 0 || v->size() == count) &&
                    std::all_of(v->begin(), v->end(), [](const Json& x) { return x.is_number(); });
    if (!ok) add(at(name) + (count == 3 ? " must be a list of three numbers" : " must be a list of numbers"));
  }

  // A list of records, at least `minCount`, each checked by `each`.
  void records(const std::string& name, bool required, std::size_t minCount,
               const std::function<void(ItemCheck&)>& each) {
    const Json* v = get(name, required);
    if (!v) return;
    if (!v->is_array()) return add(at(name) + " must be a list");
    // Too few entries is reported, but the entries present are still checked, so the caller sees
    // all the problems in one answer.
    if (v->size() < minCount)
      add(at(name) + " needs at least " + std::to_string(minCount) + " entr" + (minCount == 1 ? "y" : "ies"));
    for (std::size_t i = 0; i < v->size(); ++i) {
      // The index becomes part of the path, so a fault in the third layer of a build-up reads
      // "layers[2].thickness must be …".
      const std::string where = at(name) + "[" + std::to_string(i) + "]";
      if (!(*v)[i].is_object()) {
        add(where + " must be a record");
        continue;
      }
      ItemCheck entry = sub((*v)[i], where);
      each(entry);
    }
  }

 private:
  const Json& item_;
  Problems& problems_;
  std::string where_;
};

void checkLayer(ItemCheck& c) {
  c.text("name", true);
  c.text("code", true, 40);
  c.boolean("visible", false);
  c.boolean("locked", false);
  // Accepted as input only. `upsertItem` takes the list out of the layer before storing it and
  // writes it into the combinations instead.
  c.texts("combos", false);
}

void checkLayerCombo(ItemCheck& c) {
  c.text("name", true);
  c.texts("visible", true);
  c.text("penSet", false, 120);
}

void checkPenSet(ItemCheck& c) {
  c.text("name", true);
  // Pens are a record keyed by pen, not a list, so the entries are walked here instead of through
  // `records`. A problem is named like "pens.<key>.weight".
  const Json* pens = c.get("pens", true);
  if (!pens) return;
  if (!pens->is_object()) return c.add(c.at("pens") + " must be a record of pens by pen key");
  for (auto it = pens->begin(); it != pens->end(); ++it) {
    const std::string where = c.at("pens") + "." + it.key();
    if (!it->is_object()) {
      c.add(where + " must be a record");
      continue;
    }
    ItemCheck pen = c.sub(*it, where);
    pen.colour("color");
    pen.number("weight", true, 0, 5);
  }
}

void checkFill(ItemCheck& c) {
  c.text("name", true);
  c.colour("background");
  c.records("families", true, 0, [](ItemCheck& f) {
    f.number("angle", true, -360, 360);
    // The trailing `true` excludes zero: lines of a family need some distance between them, while
    // the offset may be zero or negative.
    f.number("spacing", true, 0, 1000, true);
    f.number("offset", false, -1000, 1000);
    f.numbers("dash", false);
  });
}

void checkMaterial(ItemCheck& c) {
  c.text("name", true);
  // "roofing" besides the listed categories: the built-in catalogue files roof coverings there.
  c.oneOf("category", true,
          {"insulation", "board", "timber", "cladding", "membrane", "air", "masonry", "metal", "roofing", "other"});
  c.number("lambda", false, 0, 1000);
  c.text("fill", false, 120);
  c.integer("fillPen", false, 0, 255);
  c.colour("bgColor");
  c.colour("color3d");
}

void checkBuildUp(ItemCheck& c) {
  c.text("name", true);
  c.oneOf("use", false, {"wall", "slab", "roof", "ceiling"});
  c.records("layers", true, 1, [](ItemCheck& l) {
    l.text("material", true, 120);
    l.number("thickness", true, 0, 5000, true);
    l.oneOf("role", true, {"core", "finish", "other"});
  });
  const Json* layers = c.get("layers", false);
  // The highest valid index follows from the number of layers: three layers allow refLayer 0 to 2.
  // With a missing or empty list the limit is 0. The list is fetched as optional here so that its
  // absence is not reported twice.
  const double last = layers && layers->is_array() && !layers->empty() ? static_cast<double>(layers->size() - 1) : 0;
  c.integer("refLayer", false, 0, last);
}

void checkFoundationProfile(ItemCheck& c) {
  c.text("name", true);
  c.oneOf("type", true, {"strip", "mat"});
  // Only the stem width must be above zero. The two levels are measured from GL and may be
  // negative, and the sizes in the loop below may be zero.
  c.number("stemWidth", false, 0, 10'000, true);
  c.number("topFromGL", false, -10'000, 10'000);
  c.number("bottomFromGL", false, -10'000, 10'000);
  for (const char* size : {"footingWidth", "footingThickness", "slabThickness", "lean", "gravel"})
    c.number(size, false, 0, 10'000);
  c.text("material", false, 120);
}

void checkCatalogProduct(ItemCheck& c) {
  c.text("maker", false);
  c.text("series", false);
  c.text("name", true);
  c.oneOf("category", true,
          {"window", "door", "bath", "toilet", "washbasin", "kitchen", "light", "fan", "aircon", "flooring",
           "furniture", "siding", "other"});
}

void checkCatalogFinish(ItemCheck& c) {
  c.oneOf("category", true,
          {"wallpaper", "paint", "plaster", "shikkui", "keisodo", "tile", "flooring", "panelling", "stone", "other"});
  c.text("name", true);
  c.colour("color");
}

void checkPublisherSet(ItemCheck& c) {
  c.text("name", true);
  c.texts("include", true, 1);
}

void checkView3d(ItemCheck& c) {
  c.text("name", true);
  // Position and target must each have exactly three numbers.
  c.numbers("pos", true, 3);
  c.numbers("target", true, 3);
  c.number("fov", false, 5, 170);
  c.oneOf("mode", false, {"orbit", "fly", "walk"});
}

// One row of the table that drives the attribute actions. A new collection needs a row here and a
// check function, plus its mention in the help texts.
struct Collection {
  std::string name;   // as the caller names it
  std::string key;    // the project's top-level key
  std::string sub;    // the list inside that record (the catalogue); empty when the key holds the list
  std::string label;  // one item, in answers
  std::string idPrefix;  // ids are made for new items without one; empty: the id is required
  bool custom = false;   // new items are marked `custom`
  void (*check)(ItemCheck&) = nullptr;  // null: listed only
};

// Products and finishes are two rows over the same project key, told apart by `sub`. Layers are
// the one row with an id prefix. The table lives for the whole run, so references to its rows stay
// valid.
const std::vector<Collection>& collections() {
  static const std::vector<Collection> all = {
      {"layers", "layers", "", "layer", "l", false, checkLayer},
      {"layerCombos", "layerCombos", "", "layer combination", "", false, checkLayerCombo},
      {"penSets", "penSets", "", "pen set", "", false, checkPenSet},
      {"fills", "fills", "", "fill", "", false, checkFill},
      {"materials", "materials", "", "material", "", true, checkMaterial},
      {"buildUps", "buildUps", "", "build-up", "", false, checkBuildUp},
      {"foundationProfiles", "foundationProfiles", "", "foundation profile", "", false, checkFoundationProfile},
      {"catalogProducts", "catalog", "products", "catalogue product", "", true, checkCatalogProduct},
      {"catalogFinishes", "catalog", "finishes", "catalogue finish", "", true, checkCatalogFinish},
      {"publisherSets", "publisherSets", "", "publisher set", "", false, checkPublisherSet},
      {"views3d", "views3d", "", "3D view", "", false, checkView3d},
      {"layouts", "layouts", "", "sheet", "", false, nullptr},
  };
  return all;
}

// With `editable`, collections without a check are left out, so "layouts" can be listed but not
// changed. The schemas take their allowed names from here.
std::vector<std::string> collectionNames(bool editable) {
  std::vector<std::string> names;
  for (const Collection& c : collections())
    if (!editable || c.check) names.push_back(c.name);
  return names;
}

const Collection& collectionNamed(const std::string& name) {
  for (const Collection& c : collections())
    if (c.name == name) return c;
  refuse("No attribute collection " + inQuotes(name) + ".");  // the schema lets only known names through
}

// The items of a collection; an empty list when the project has none yet.
const Json& itemsOf(const Project& project, const Collection& c) {
  // Static, because a reference to it is returned.
  static const Json none = Json::array();
  const Json* list = &project.get(c.key);
  if (!c.sub.empty()) {
    // For a record that is missing or of the wrong type there is nothing to search; the next line
    // tests the type again before it looks at the iterator.
    auto it = list->is_object() ? list->find(c.sub) : list->end();
    list = list->is_object() && it != list->end() ? &*it : &none;
  }
  // A value that is not a list is treated as empty instead of failing.
  return list->is_array() ? *list : none;
}

void storeItems(Draft& d, const Collection& c, Json items) {
  // The whole list is replaced, so `items` must be the full collection and not just the changed
  // entries.
  if (c.sub.empty()) return d.set(c.key, std::move(items));
  d.edit(c.key, [&](Json& record) {
    // A project without a catalogue gets its record here. Editing in place keeps the other list,
    // so storing products does not lose the finishes.
    if (!record.is_object()) record = Json::object();
    record[c.sub] = std::move(items);
  });
}

const Json& field(const Json& item, const char* key) {
  // A null value, returned by reference when the field is absent. Iterating over it yields
  // nothing, which the callers that loop over the result depend on.
  static const Json none;
  auto it = item.is_object() ? item.find(key) : item.end();
  return it != item.end() ? *it : none;
}

// Missing and non-text fields both come back as an empty text, so the result cannot tell the two
// apart.
std::string textOr(const Json& item, const char* key) {
  auto it = item.is_object() ? item.find(key) : item.end();
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::size_t> indexOf(const Json& items, const std::string& id) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].is_object() && textOr(items[i], "id") == id) return i;
  return std::nullopt;
}

// An id used by another item of the same store: the catalogue's products and finishes
// share one record, so their ids must not meet either.
bool idTaken(const Project& project, const Collection& c, const std::string& id) {
  // For most collections this checks just their own list. For the catalogue it covers both lists,
  // so a finish cannot take the id of a product.
  for (const Collection& other : collections())
    if (other.key == c.key && indexOf(itemsOf(project, other), id)) return true;
  return false;
}

std::vector<std::string> comboIds(const Project& project) {
  std::vector<std::string> ids;
  const Json& combos = project.get("layerCombos");
  if (combos.is_array())
    for (const Json& combo : combos) ids.push_back(textOr(combo, "id"));
  return ids;
}

std::vector<std::string> textsOf(const Json& list) {
  std::vector<std::string> out;
  // Entries that are not text are dropped silently; `ItemCheck::texts` is what reports them.
  if (list.is_array())
    for (const Json& t : list)
      if (t.is_string()) out.push_back(t.get<std::string>());
  return out;
}

// What an item refers to must exist. Of a changed item only the references the change adds
// are checked: built-in combinations name layers that feature modules add when needed.
void checkReferences(const Project& project, const Collection& c, const Json& item, const Json& previous) {
  // Collects the references that the previous item did not have. If `visible` goes from [a, b] to
  // [b, c], only c is looked up. For a new item the previous one is null, so every reference
  // counts as added.
  const auto added = [&](const char* key) {
    std::vector<std::string> out;
    const std::vector<std::string> before = textsOf(field(previous, key));
    for (std::string& id : textsOf(field(item, key)))
      if (!contains(before, id)) out.push_back(std::move(id));
    return out;
  };
  if (c.name == "layerCombos") {
    for (const std::string& layer : added("visible"))
      if (!catalogueEntry(project, "layers", layer)) refuse("No layer " + inQuotes(layer) + ".");
    const std::string penSet = textOr(item, "penSet");
    // Checked only when it changes, so an item whose stored pen set cannot be found can still be
    // edited in other fields.
    if (!penSet.empty() && penSet != textOr(previous, "penSet") && !catalogueEntry(project, "penSets", penSet))
      refuse("No pen set " + inQuotes(penSet) + ".");
  } else if (c.name == "layers") {
    // Each named combination is checked, not only new ones: `upsertItem` strips `combos` before
    // storing, so the previous layer has none to compare with.
    for (const std::string& combo : textsOf(field(item, "combos")))
      if (!catalogueEntry(project, "layerCombos", combo)) refuse("No layer combination " + inQuotes(combo) + ".");
  } else if (c.name == "buildUps") {
    // Compared by material and not by position, so reordering the layers or changing a thickness
    // triggers no new lookup.
    std::vector<std::string> before;
    for (const Json& layer : field(previous, "layers")) before.push_back(textOr(layer, "material"));
    for (const Json& layer : field(item, "layers"))
      if (!contains(before, textOr(layer, "material"))) requireMaterial(project, textOr(layer, "material"));
  }
}

// Shows a layer in the named combinations; with `only`, it leaves the others.
void showInCombos(Draft& d, const std::string& layer, const std::vector<std::string>& names, bool only) {
  d.edit("layerCombos", [&](Json& combos) {
    if (!combos.is_array()) return;
    for (Json& combo : combos) {
      if (!combo.is_object()) continue;
      // Compares what is wanted with what is there and writes only on a difference, so a layer is
      // not added twice. With names {a} and `only` set, a layer shown in a and b stays in a and
      // leaves b.
      const bool want = contains(names, textOr(combo, "id"));
      auto vis = combo.find("visible");
      const bool shows = vis != combo.end() && vis->is_array() &&
                         std::find(vis->begin(), vis->end(), Json(layer)) != vis->end();
      if (want && !shows) {
        // A combination without a usable list gets an empty one first, so that the layer can be
        // appended.
        if (vis == combo.end() || !vis->is_array()) combo["visible"] = Json::array();
        combo["visible"].push_back(layer);
      } else if (!want && shows && only) {
        vis->erase(std::find(vis->begin(), vis->end(), Json(layer)));
      }
    }
  });
}

// ---------------------------------------------------------------- attributes.*

EditOutcome listItems(Draft& d, const Json& params, const ActionServices&) {
  const Collection& c = collectionNamed(params["collection"].get<std::string>());
  const std::string query = params.contains("query") && params["query"].is_string() ? params["query"].get<std::string>() : "";
  // The search ignores case, while the summary quotes the query as it was typed. An empty query
  // keeps every item.
  const std::string needle = lowerAscii(query);
  const Json& items = itemsOf(d.project(), c);
  Json kept = Json::array();
  for (const Json& item : items)
    if (needle.empty() || lowerAscii(textOr(item, "id")).find(needle) != std::string::npos ||
        lowerAscii(textOr(item, "name")).find(needle) != std::string::npos)
      kept.push_back(item);
  const std::string summary = needle.empty()
                                  ? std::to_string(items.size()) + " " + c.name + " item(s)."
                                  : std::to_string(kept.size()) + " of " + std::to_string(items.size()) + " " + c.name +
                                        " item(s) match " + inQuotes(query) + ".";
  return EditOutcome{{}, summary, {}, std::move(kept)};
}

void checkItem(const Collection& c, const Json& item, Problems& problems) {
  ItemCheck check(item, problems);
  check.text("id", true, 120);
  c.check(check);
}

// An id that already exists in the collection leads to a merge, anything else to an addition. Both
// routes check a finished item before storing it, and a refusal leaves the draft unchanged.
EditOutcome upsertItem(Draft& d, const Json& params, const ActionServices& services) {
  const Collection& c = collectionNamed(params["collection"].get<std::string>());
  Json item = params["item"];
  const bool isLayer = c.name == "layers";
  // Set aside first, since it takes a different path from the other fields of a layer. Null here
  // means that the caller said nothing about combinations.
  const Json combos = isLayer && item.contains("combos") ? item["combos"] : Json();
  Json items = itemsOf(d.project(), c);

  const std::string givenId = textOr(item, "id");
  // The test is on the optional, not on the position, so an item at index 0 is found too. An id
  // that is missing, empty or not text goes on to the adding route.
  if (const auto at = givenId.empty() ? std::nullopt : indexOf(items, givenId)) {
    Json merged = items[*at];
    Problems problems;
    Json patch = item;
    // Stored layers carry no `combos`, so the list is kept out of the merge and put on the merged
    // copy afterwards.
    if (isLayer) patch.erase("combos");
    mergeInto(merged, patch, "", problems);
    if (!combos.is_null()) merged["combos"] = combos;  // checked with the item, kept in the combinations
    // The merged item is checked, not the patch: removing a required field with null is caught
    // here, and so is a stored item that already breaks a rule.
    checkItem(c, merged, problems);
    if (!problems.empty()) refuse("Not changed: " + joined(problems, "; ") + ".");
    // Must come before the list entry is overwritten, because `items[*at]` still holds the
    // previous version used for the comparison.
    checkReferences(d.project(), c, merged, items[*at]);
    if (isLayer) merged.erase("combos");
    items[*at] = merged;
    storeItems(d, c, std::move(items));
    // For an existing layer the given list is complete: it is removed from combinations not named,
    // and an empty list hides it in all of them. Leaving `combos` out changes nothing.
    if (!combos.is_null()) showInCombos(d, givenId, textsOf(combos), true);
    return EditOutcome{{}, "Merged into " + c.label + " " + inQuotes(givenId) + ".", {}, std::move(merged)};
  }

  // Only layers have a prefix, so in other collections a missing id is left for `checkItem` to
  // report. An empty text is not replaced and is refused as well.
  if (!c.idPrefix.empty() && (!item.contains("id") || item["id"].is_null()))
    item["id"] = services.newId ? services.newId(c.idPrefix) : workspaceIds()(c.idPrefix);
  Problems problems;
  checkItem(c, item, problems);
  if (!problems.empty()) refuse("Invalid " + c.name + " item: " + joined(problems, "; ") + ".");
  const std::string id = item["id"].get<std::string>();
  // The lookup above covered this collection alone; this one also covers a list that shares its
  // record, and ids that were just generated.
  if (idTaken(d.project(), c, id)) refuse(inQuotes(id) + " exists.");
  checkReferences(d.project(), c, item, Json());
  item = withoutNulls(item);  // a new item has no fields to remove
  if (isLayer) item.erase("combos");
  // Set after the caller's fields, so it holds whatever was sent for `custom`.
  if (c.custom) item["custom"] = true;
  std::string summary = "Added " + c.label + " " + inQuotes(id);
  if (isLayer) {
    // A new layer has the record of the built-in ones and shows in the combinations asked
    // for (all by default).
    if (!item.contains("visible")) item["visible"] = true;
    // Nulls are already gone at this point, so a field sent as null also gets its default.
    if (!item.contains("locked")) item["locked"] = false;
    // An omitted list means all combinations, while an empty one means none.
    const std::vector<std::string> shownIn = combos.is_null() ? comboIds(d.project()) : textsOf(combos);
    items.push_back(item);
    storeItems(d, c, std::move(items));
    // With `only` off, combinations that already name this id keep it, which matters because a
    // combination can list a layer before that layer exists.
    showInCombos(d, id, shownIn, false);
    summary += ", shown in " + std::to_string(shownIn.size()) + " layer combination(s)";
  } else {
    items.push_back(item);
    storeItems(d, c, std::move(items));
  }
  return EditOutcome{{}, summary + ".", {}, std::move(item)};
}

Action action(std::string name, std::string mode, std::string description, Schema params,
              EditOutcome (*run)(Draft&, const Json&, const ActionServices&)) {
  Action a;
  a.name = std::move(name);
  a.mode = std::move(mode);
  a.description = std::move(description);
  a.params = std::move(params);
  a.run = run;
  return a;
}

// Plain text for the caller; nothing ties it to the code. The path rules come from `walk` and the
// limit from `kMaxDataChars`.
const char* const kDataText =
    "Project data by a dotted path (path, e.g. \"grid\", \"site.address\", \"layers.l-grid\"; list "
    "entries by position or id). Without a path: the top-level parts as {key, writable, collection, "
    "size} with size in characters of JSON. Elements are read with get_elements; data over 400,000 "
    "characters answers a note to ask for a deeper path.";

// Repeats the names in `settingKeys`, the ranges in `checkSettingValue` and the rules in
// `checkPositiveSettings`, and must be kept in step with all three.
const char* const kSetDataText =
    "Patches project settings at a dotted path (path, at least one part; patch, any JSON). The first "
    "part is one of name, scale, labelLang, site, levels, frame, grid, bookPaper, structure, hframe, "
    "hardware. A one-part path with a plain value sets it, keeping its type: scale 1–100000 (100 = "
    "1:100), labelLang \"EN\", \"JA\" or \"EN+JA\", name up to 300 characters (also the site's name). "
    "Otherwise the patch is merged at the path: records merge, lists replace, null removes, each value "
    "keeps its type, missing parts are made. The grid's module and snap step and the 土台 width and "
    "height (frame.dodai.w, h) must stay positive.";

const char* const kListText =
    "One attribute collection as data (collection: layers, layerCombos, penSets, fills, materials, "
    "buildUps, foundationProfiles, catalogProducts, catalogFinishes, publisherSets, views3d or "
    "layouts), filtered by query (text found in the id or name, any case; default all items).";

// The fields and ranges restate the check functions above. A changed limit there must be changed
// here too, or callers will send values that are refused.
const char* const kUpsertText =
    "Adds or changes one attribute item (collection; item). An item whose id exists is merged into "
    "it (records merge, lists replace, null removes, each field keeps its type) and re-checked; a new "
    "item is checked and added, new materials and catalogue products and finishes marked custom. "
    "Fields: layers id (made when left out), name, code (1–40), visible, locked, combos (the layer "
    "combinations that show it; default all); layerCombos name, visible (existing layer ids), penSet; "
    "penSets name, pens {key: {color, weight 0–5}}; fills name, background, families [{angle, "
    "spacing > 0, offset, dash}]; materials name, category, lambda 0–1000, fill, fillPen, bgColor, "
    "color3d; buildUps name, use, layers [{material, thickness 0–5000, role core, finish or other}], "
    "refLayer; foundationProfiles name, type strip or mat, stemWidth, topFromGL, footingWidth, "
    "footingThickness, bottomFromGL, slabThickness, lean, gravel, material; catalogProducts maker, "
    "series, name, category; catalogFinishes category, name, color; publisherSets name, include "
    "(patterns like \"A.*\"); views3d name, pos, target, fov 5–170, mode orbit, fly or walk.";

}  // namespace

void registerProjectActions(ActionRegistry& registry) {
  const Schema path = Schema::string().describe("dotted path, e.g. \"grid.module\"");
  // The path is optional for reading, where leaving it out asks for the list of parts, and
  // required for patching below.
  registry.add("project", action("project.data", "read", kDataText,
                                 Schema::object({opt("path", path)}), projectData));
  registry.add("project",
               action("project.setData", "edit", kSetDataText,
                      Schema::object({req("path", path),
                                      req("patch", Schema::any().describe("a value, or a record to merge"))}),
                      setData));
  // Listing accepts every collection, while the upsert below is offered only those with a check.
  // This difference in the two schemas is what keeps `checkItem` from meeting a null check
  // function.
  registry.add("attributes",
               action("attributes.list", "read", kListText,
                      Schema::object({req("collection", Schema::enumOf(collectionNames(false))),
                                      opt("query", Schema::string().describe("text in the id or name"))}),
                      listItems));
  registry.add("attributes",
               action("attributes.upsert", "edit", kUpsertText,
                      Schema::object({req("collection", Schema::enumOf(collectionNames(true))),
                                      req("item", Schema::object({}).describe(
                                                      "the item's fields; an existing id changes that item"))}),
                      upsertItem));
}

}  // namespace harv
