/*
 * Answers read-only questions about a project as text: filtered element tables, one element or
 * many as JSON, a criteria search and listings of the project's libraries. Each query pairs a
 * function that builds its argument schema with one that takes the const project and the JSON
 * arguments. For elements, the arguments first become a filter or a list of criteria with story
 * names resolved to ids, then the elements are scanned and pointers to the hits collected, and
 * text is made last. Table rows get their summary from elementDetails, which chooses a formatter
 * by kind. Bad arguments leave through refuse, and the code relies on that call not returning.
 */
#include "workspace/tools/read_tools.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/opening_catalog.hpp"

namespace harv {
namespace {

// Caps the rows printed by findElements, not the search itself: the heading still gives the full
// number of matches.
constexpr std::size_t kFindRows = 300;
constexpr std::size_t kProductRows = 150;
// Compared with the byte length of the finished JSON text in getElements, so wide characters count
// by their encoded size.
constexpr std::size_t kElementsJsonLimit = 600'000;
// Serves as the upper clamp in sizeArg. It also fits a 32-bit size_t (at most 4,294,967,295), so
// the cast from double there stays in range.
constexpr std::size_t kHugeCount = 1'000'000'000;  // "no limit" for counts


// An absent field, a null field and a record that is not an object all give nullptr, so callers
// need one test for "no value". The result points into the record and is valid only while that
// record lives unchanged.
const Json* member(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  return it != record.end() && !it->is_null() ? &*it : nullptr;
}


// Only finite JSON numbers pass. A number written as a string counts as missing, so the formatters
// print "?" for it and the filters see no value.
std::optional<double> number(const Json& record, const char* key) {
  const Json* v = member(record, key);
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// The gate for toPoint: both coordinates must be present and numeric. Extra fields in the object
// do no harm.
bool isPoint(const Json& v) {
  return v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() &&
         v["y"].is_number();
}

// Call this only after isPoint has accepted the value. Indexing a const JSON object with a key it
// lacks is undefined, and get<double> fails on other types.
Point toPoint(const Json& v) { return Point{v["x"].get<double>(), v["y"].get<double>()}; }

// A millimetre field as the answers write it; "?" when it is missing.
std::string mmOf(const Json& record, const char* key) {
  const auto v = number(record, key);
  return v ? fmtMm(*v) : "?";
}

// Cells of a pipe table stay on one line and never split a column.
std::string cell(std::string s) {
  // Working byte by byte is sound for UTF-8, because the ASCII bytes tested here never occur
  // inside a multi-byte character. The bar becomes a similar-looking sign, so the text stays
  // readable, and a line break becomes one space per character.
  std::string out;
  for (char c : s) {
    if (c == '|')
      out += "¦";
    else if (c == '\n' || c == '\r' || c == '\t')
      out += ' ';
    else
      out += c;
  }
  return out;
}

// An empty needle is found in every haystack, so a "contains" criterion with no value holds for
// any element that has at least one text in that field.
bool containsNoCase(std::string_view haystack, std::string_view needle) {
  return lowerAscii(haystack).find(lowerAscii(needle)) != std::string::npos;
}

// Falls back to the id when the story is unknown or has no name, so an answer still shows what the
// element refers to.
std::string storyName(const Project& project, const std::string& id) {
  const Json* s = findStory(project, id);
  const std::string name = s ? textField(*s, "name") : std::string();
  return name.empty() ? id : name;
}

// The kinds a kind argument stands for: "room" is a zone, "opening" a door or a window.
void addKinds(std::set<std::string>& kinds, const std::string& kind) {
  // Any other word goes in unchanged and is later compared exactly with an element's kind; an
  // unknown kind is not refused here, it just matches nothing. Calls add to the set, so "kind" and
  // "kinds" arguments combine: "room" plus "opening" gives zone, door and window.
  if (kind == "room")
    kinds.insert("zone");
  else if (kind == "opening")
    kinds.insert({"door", "window"});
  else
    kinds.insert(kind);
}

// The straight distance between the end points a and b, or nothing if either is missing or
// malformed. With a at (0, 0) and b at (3000, 4000) it gives 5000.
std::optional<double> wallLength(const Json& wall) {
  const Json* a = member(wall, "a");
  const Json* b = member(wall, "b");
  if (!a || !b || !isPoint(*a) || !isPoint(*b)) return std::nullopt;
  const Point pa = toPoint(*a), pb = toPoint(*b);
  return std::hypot(pb.x - pa.x, pb.y - pa.y);
}

// A missing point is passed on as a null JSON value, which leaves the wording for "no point" to
// fmtPoint and keeps it the same in every summary.
std::string pointOf(const Json& record, const char* key) {
  const Json* v = member(record, key);
  return fmtPoint(v ? *v : Json());
}

// Zero stands for a missing field, a field that is not a list and an empty list alike.
std::size_t listSize(const Json& record, const char* key) {
  const Json* v = member(record, key);
  return v && v->is_array() ? v->size() : 0;
}

// Writes the dimensions in the order of the keys. A missing one becomes "?" instead of being
// dropped, so a reader can still tell which dimension is which.
std::string sizeOf(const Json& record, std::initializer_list<const char*> keys) {
  std::vector<std::string> parts;
  for (const char* k : keys) parts.push_back(mmOf(record, k));
  return joined(parts, " × ");
}

// ---- details per kind ----

std::string wallTop(const Project& project, const Json& wall) {
  // The top of a wall is an object whose mode decides which other fields count: "story" reads a
  // story id and an offset, "height" reads a height. Any other mode is printed as it stands.
  const Json* top = member(wall, "top");
  if (!top || !top->is_object()) return "top ?";
  const std::string mode = textField(*top, "mode");
  if (mode == "story") {
    std::string s = "top " + storyName(project, textField(*top, "story"));
    // Offsets under half a millimetre are treated as zero and left out. A positive one gets an
    // explicit plus sign; a negative one gets only the space, since its number brings its own
    // minus.
    if (const auto off = number(*top, "offset"); off && std::abs(*off) >= 0.5)
      s += (*off > 0 ? " +" : " ") + fmtMm(*off);
    return s;
  }
  if (mode == "height") return "top height " + mmOf(*top, "height");
  return "top " + (mode.empty() ? std::string("?") : mode);
}

std::string wallDetails(const Project& project, const Json& el) {
  const auto len = wallLength(el);
  // The line and the length are always written, with "?" for an unknown length; buildUp and ref
  // appear only when set, so a sparse wall has a shorter summary and not empty slots.
  std::vector<std::string> parts{pointOf(el, "a") + " → " + pointOf(el, "b"),
                                 (len ? fmtMm(*len) : std::string("?")) + " long"};
  if (const std::string bu = textField(el, "buildUp"); !bu.empty()) parts.push_back(bu);
  if (const std::string ref = textField(el, "ref"); !ref.empty()) parts.push_back("ref " + ref);
  parts.push_back(wallTop(project, el));
  return joined(parts, ", ");
}

std::string productText(const Json& el) {
  // A productId wins over an embedded product record. From the record, maker and code are joined
  // with a space, and trimming removes that space when one of the two is empty. The caller leaves
  // the part out when the result is empty.
  if (const std::string id = textField(el, "productId"); !id.empty()) return id;
  if (const Json* p = member(el, "product"))
    return trimmed(textField(*p, "maker") + " " + textField(*p, "code"));
  return {};
}

std::string openingDetails(const Json& el) {
  std::vector<std::string> parts;
  const std::string mark = textField(el, "mark");
  // The mark shares a part with the size, so that no comma separates them; without a mark the size
  // stands alone.
  parts.push_back((mark.empty() ? "" : mark + " ") + sizeOf(el, {"width", "height"}));
  parts.push_back("sill " + mmOf(el, "sill"));
  parts.push_back("wall " + textField(el, "wall") + " t " + mmOf(el, "t"));
  if (const std::string style = textField(el, "style"); !style.empty()) parts.push_back(style);
  if (const std::string product = productText(el); !product.empty())
    parts.push_back("product " + product);
  return joined(parts, ", ");
}

std::string zoneDetails(const Json& el) {
  std::vector<std::string> parts;
  std::vector<std::string> names;
  // The three texts are joined by spaces into a single part, in this order. Empty ones are
  // skipped, so a zone with just a name shows only that.
  for (const char* k : {"number", "name", "nameJa"})
    if (std::string v = textField(el, k); !v.empty()) names.push_back(v);
  if (!names.empty()) parts.push_back(joined(names, " "));
  parts.push_back("seed " + pointOf(el, "seed"));
  // Finishes are optional at two levels: the whole record may be absent, and each surface in it
  // may be empty. Every text shown is prefixed with its surface, so leaving one out cannot shift
  // the meaning of the others.
  if (const Json* f = member(el, "finishes"); f && f->is_object()) {
    std::vector<std::string> finishes;
    for (const char* k : {"floor", "wall", "ceiling"})
      if (std::string v = textField(*f, k); !v.empty()) finishes.push_back(std::string(k) + " " + v);
    if (!finishes.empty()) parts.push_back(joined(finishes, " / "));
    if (number(*f, "ceilingHeight")) parts.push_back("CH " + mmOf(*f, "ceilingHeight"));
  }
  return joined(parts, ", ");
}

std::string slabDetails(const Json& el) {
  // Shows the number of outline points rather than the points, which keeps the row short;
  // getElement gives the full outline.
  std::vector<std::string> parts{std::to_string(listSize(el, "poly")) + " points",
                                 "top " + mmOf(el, "top"), mmOf(el, "thickness") + " thick"};
  if (const std::string bu = textField(el, "buildUp"); !bu.empty()) parts.push_back(bu);
  return joined(parts, ", ");
}

std::string roofDetails(const Json& el) {
  std::vector<std::string> parts{textField(el, "type")};
  if (const auto pitch = number(el, "pitch")) parts.push_back("pitch " + fmtNum(*pitch) + " %");
  parts.push_back("pivot " + mmOf(el, "pivot"));
  if (const Json* o = member(el, "overhangs"); o && o->is_array() && !o->empty()) {
    // The overhangs are compared as formatted text, so values that print alike count as equal. A
    // list of 600, 600, 600, 600 is written once, while 600, 450, 600, 600 is written out in full
    // and in list order, so each value can be matched to its place.
    std::set<std::string> distinct;
    std::vector<std::string> each;
    for (const Json& v : *o) {
      each.push_back(v.is_number() ? fmtMm(v.get<double>()) : "?");
      distinct.insert(each.back());
    }
    parts.push_back("overhangs " + (distinct.size() == 1 ? each.front() : joined(each, "/")));
  }
  parts.push_back(std::to_string(listSize(el, "poly")) + " points");
  return joined(parts, ", ");
}

std::string columnDetails(const Json& el) {
  std::string s = sizeOf(el, {"w", "d"}) + " at " + pointOf(el, "at");
  // A column at angle zero has no angle in its summary. objectDetails differs: it prints any angle
  // that is present, zero included.
  if (const auto angle = number(el, "angle"); angle && *angle != 0)
    s += ", " + fmtNum(*angle) + "°";
  return s;
}

std::string beamDetails(const Json& el) {
  return pointOf(el, "a") + " → " + pointOf(el, "b") + ", " + sizeOf(el, {"w", "h"}) + ", top " +
         mmOf(el, "top");
}

std::string objectDetails(const Json& el) {
  std::vector<std::string> parts{textField(el, "lib") + " at " + pointOf(el, "at")};
  if (const auto angle = number(el, "angle")) parts.push_back(fmtNum(*angle) + "°");
  // One known dimension is enough to show all three; the others then appear as "?". With none
  // known the size is left out.
  if (number(el, "w") || number(el, "d") || number(el, "h"))
    parts.push_back(sizeOf(el, {"w", "d", "h"}));
  return joined(parts, ", ");
}

std::string textDetails(const Json& el) {
  std::string t = textField(el, "text");
  // The test counts display columns but the cut counts bytes. The loop backs up while the byte at
  // the cut is a UTF-8 continuation byte (binary 10xxxxxx). For text of three-byte characters,
  // byte 40 lies inside the character that starts at byte 39, so the cut moves to 39 and 13 whole
  // characters remain.
  if (displayWidth(t) > 40) {
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
      --cut;  // whole characters only
    t = t.substr(0, cut) + "…";
  }
  return "\"" + t + "\" at " + pointOf(el, "at");
}

std::string mepDetails(const Json& el) {
  std::string s = textField(el, "symbol");
  if (const std::string system = textField(el, "system"); !system.empty()) s += " (" + system + ")";
  s += " at " + pointOf(el, "at");
  // The z part is written only for a real number, so zero is shown as a height while a missing z
  // leaves no "?".
  if (number(el, "z")) s += ", z " + mmOf(el, "z");
  if (const std::string label = textField(el, "label"); !label.empty()) s += ", " + label;
  return s;
}

std::string pointListDetails(const Json& el, const char* key) {
  // The key must exist and hold a list: indexing a const object does not create it. Both callers
  // check this first.
  const Json& pts = el[key];
  std::string s = std::to_string(pts.size()) + " points";
  if (!pts.empty()) s += ", " + fmtPoint(pts.front()) + " → " + fmtPoint(pts.back());
  return s;
}

// Any other kind: its line, point or outline, and its name or type when it has one.
std::string genericDetails(const Json& el) {
  // Name comes before type, and only one of them is shown. An element with neither, and with no
  // readable geometry, gives an empty summary.
  std::vector<std::string> parts;
  if (const std::string name = textField(el, "name"); !name.empty())
    parts.push_back(name);
  else if (const std::string type = textField(el, "type"); !type.empty())
    parts.push_back(type);
  const Json* a = member(el, "a");
  const Json* b = member(el, "b");
  // Geometry is tried from the most to the least specific: a line needs both ends, then a single
  // point, then the first non-empty list among the keys below. Only one form is shown, and the
  // break keeps a second list from being added.
  if (a && b && isPoint(*a) && isPoint(*b)) {
    parts.push_back(fmtPoint(*a) + " → " + fmtPoint(*b));
  } else if (const Json* at = member(el, "at"); at && isPoint(*at)) {
    parts.push_back("at " + fmtPoint(*at));
  } else {
    for (const char* key : {"poly", "pts", "points", "base", "line"})
      if (const Json* list = member(el, key); list && list->is_array() && !list->empty()) {
        parts.push_back(pointListDetails(el, key));
        break;
      }
  }
  return joined(parts, ", ");
}

// ---- element lists ----

std::vector<std::vector<std::string>> elementRows(const Project& project,
                                                  const std::vector<const Json*>& elements,
                                                  std::size_t limit) {
  std::vector<std::vector<std::string>> rows;
  // The limit cuts only the rows that are formatted, so a huge result costs no more text than a
  // page. Every cell is passed through cell(), since names and details come from project data and
  // may hold bars or line breaks.
  for (std::size_t i = 0; i < elements.size() && i < limit; ++i) {
    const Json& el = *elements[i];
    rows.push_back({cell(textField(el, "id")), cell(textField(el, "kind")),
                    cell(storyName(project, textField(el, "story"))),
                    cell(elementDetails(project, el))});
  }
  return rows;
}

// "<n> <noun>(s)", ", first <limit> shown" when cut, and the table.
std::string elementTable(const Project& project, const std::vector<const Json*>& elements,
                         std::size_t limit, const std::string& noun) {
  // The heading counts all elements passed in, not the rows: 250 hits with a limit of 200 read
  // "250 element(s), first 200 shown". An empty result is one sentence with no table.
  std::string out = std::to_string(elements.size()) + " " + noun;
  if (elements.size() > limit) out += ", first " + std::to_string(limit) + " shown";
  if (elements.empty()) return out + ".";
  return out + "\n" +
         pipeTable({"id", "kind", "story", "details (mm)"}, elementRows(project, elements, limit));
}

// The filters shared by list_elements and get_elements.
struct ElementFilter {
  std::set<std::string> kinds;  // empty: every kind
  std::string story, layer;     // empty: any

  // All set conditions must hold. The comparison is exact and uses ids, which is why elementFilter
  // resolves story names before storing them. An element that lacks a filtered field has an empty
  // text there and is left out.
  bool matches(const Json& el) const {
    if (!kinds.empty() && !kinds.count(textField(el, "kind"))) return false;
    if (!story.empty() && textField(el, "story") != story) return false;
    return layer.empty() || textField(el, "layer") == layer;
  }
};

ElementFilter elementFilter(const Project& project, const Json& args) {
  ElementFilter f;
  // "kind" and "kinds" add to one set, so they widen the choice instead of narrowing each other.
  // Empty strings and entries that are not strings are skipped, because an empty kind in the set
  // would switch the filter on and match no normal element.
  if (const std::string kind = textField(args, "kind"); !kind.empty()) addKinds(f.kinds, kind);
  if (const Json* kinds = member(args, "kinds"); kinds && kinds->is_array())
    for (const Json& k : *kinds)
      if (k.is_string() && !k.get<std::string>().empty()) addKinds(f.kinds, k.get<std::string>());
  if (const std::string story = textField(args, "story"); !story.empty())
    f.story = resolveStory(project, story);
  if (const std::string layer = textField(args, "layer"); !layer.empty()) {
    // Checking the layer here turns a mistyped id into a refusal instead of an empty result that
    // looks like a true answer.
    requireLayer(project, layer);
    f.layer = layer;
  }
  return f;
}

std::size_t sizeArg(const Json& args, const char* key, std::size_t fallback, std::size_t lo,
                    std::size_t hi) {
  const auto v = number(args, key);
  if (!v) return fallback;
  // Clamping is done in double before the cast, because converting a negative or oversized double
  // to an unsigned integer is undefined. Fractions are cut off: 12.7 becomes 12. With a range of 1
  // to 1000, -5 becomes 1 and 5000 becomes 1000.
  return static_cast<std::size_t>(std::clamp(*v, static_cast<double>(lo), static_cast<double>(hi)));
}

// ---- bbox ----

struct Box {
  // An empty box starts inside out, with the minimum at plus infinity and the maximum at minus
  // infinity, so the first point added sets all four sides. The second member of each pair copies
  // the first, so the order of declaration matters.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
  bool empty() const { return x0 > x1; }
  // Malformed points are ignored, so one bad entry in an outline does not spoil the rest of the
  // extent.
  void add(const Json& p) {
    if (!isPoint(p)) return;
    const Point q = toPoint(p);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
};

// Collects the points stored in the element itself under any of the known keys, whatever its kind.
// Widths and thicknesses are not added, and neither is geometry reached through another element,
// such as the wall a door names. An element with no points of its own gives an empty box.
Box extent(const Json& el) {
  Box box;
  for (const char* key : {"a", "b", "at", "seed", "c"})
    if (const Json* p = member(el, key)) box.add(*p);
  for (const char* key : {"poly", "pts", "base", "points", "line"})
    if (const Json* list = member(el, key); list && list->is_array())
      for (const Json& p : *list) box.add(p);
  // Runs are nested: each entry carries its own a and b, so the loops above do not reach them.
  if (const Json* runs = member(el, "runs"); runs && runs->is_array())
    for (const Json& run : *runs)
      for (const char* end : {"a", "b"})
        if (const Json* p = member(run, end)) box.add(*p);
  return box;
}

// ---- find ----

// A list of the project's own catalogue record ("products", "finishes"); empty when absent.
const Json& catalogList(const Project& project, const char* list) {
  // The empty list is static because the function returns a reference; a local one would be gone
  // when the caller reads it.
  static const Json none = Json::array();
  const Json& catalog = project.get("catalog");
  auto it = catalog.is_object() ? catalog.find(list) : catalog.end();
  return catalog.is_object() && it != catalog.end() && it->is_array() ? *it : none;
}

const Json* catalogProduct(const Project& project, const std::string& id) {
  // An element without a product id must not match a catalogue entry whose id is empty, so the
  // empty id stops here.
  if (id.empty()) return nullptr;
  for (const Json& p : catalogList(project, "products"))
    if (p.is_object() && p.contains("id") && p["id"] == id) return &p;
  return nullptr;
}

// The material ids an element is made of: its own material and those of its build-up layers.
std::vector<std::string> materialIds(const Project& project, const Json& el) {
  // The element's own material comes first, then the layers in build-up order. An id may appear
  // twice when two layers share a material; that is harmless, since the callers only ask whether
  // some text matches.
  std::vector<std::string> ids;
  if (std::string m = textField(el, "material"); !m.empty()) ids.push_back(m);
  if (const Json* bu = findById(project, "buildUps", textField(el, "buildUp")))
    if (const Json* layers = member(*bu, "layers"); layers && layers->is_array())
      for (const Json& layer : *layers)
        if (std::string m = textField(layer, "material"); !m.empty()) ids.push_back(m);
  return ids;
}

// Keeps empty texts out of the list. criterionHolds depends on this: an empty list is its sign
// that the element has no value, and one empty string would break the "is" empty test.
void addText(std::vector<std::string>& values, std::string v) {
  if (!v.empty()) values.push_back(std::move(v));
}

// The texts a criterion field compares against; an element without the field has none.
std::vector<std::string> fieldTexts(const Project& project, const Json& el,
                                    const std::string& field) {
  // Where a field holds an id, both the id and the name behind it are collected, so a user may
  // search by either. An unknown id still counts by itself. A field name with no branch here gives
  // an empty list, so new names in findArgs need a branch as well.
  std::vector<std::string> values;
  if (field == "kind") {
    addText(values, textField(el, "kind"));
  } else if (field == "story") {
    const std::string id = textField(el, "story");
    addText(values, id);
    if (const Json* s = findStory(project, id)) addText(values, textField(*s, "name"));
  } else if (field == "layer") {
    const std::string id = textField(el, "layer");
    addText(values, id);
    if (const Json* l = findById(project, "layers", id)) addText(values, textField(*l, "name"));
  } else if (field == "buildUp") {
    // An element can refer to build-ups in two places: its own field, and the floor and ceiling
    // entries in its finishes. All are treated alike in a search.
    std::vector<std::string> ids{textField(el, "buildUp")};
    if (const Json* f = member(el, "finishes"))
      for (const char* k : {"floorBuildUp", "ceilingBuildUp"}) ids.push_back(textField(*f, k));
    for (const std::string& id : ids) {
      addText(values, id);
      if (const Json* bu = id.empty() ? nullptr : findById(project, "buildUps", id))
        addText(values, textField(*bu, "name"));
    }
  } else if (field == "material") {
    for (const std::string& id : materialIds(project, el)) {
      addText(values, id);
      if (const Json* m = findById(project, "materials", id)) addText(values, textField(*m, "name"));
    }
  } else if (field == "product") {
    // Both productId and lib may name a catalogue product, so each is tried. The code of an
    // embedded product record is added too, which lets elements without a catalogue id be found.
    for (const char* k : {"productId", "lib"}) {
      const std::string id = textField(el, k);
      addText(values, id);
      if (const Json* p = catalogProduct(project, id)) addText(values, textField(*p, "name"));
    }
    if (const Json* p = member(el, "product")) addText(values, textField(*p, "code"));
  } else if (field == "maker") {
    if (const Json* p = member(el, "product")) addText(values, textField(*p, "maker"));
    for (const char* k : {"productId", "lib"})
      if (const Json* p = catalogProduct(project, textField(el, k))) addText(values, textField(*p, "maker"));
    // Makers of materials count as well as makers of products, so a wall is found by the maker of
    // one layer in its build-up.
    for (const std::string& id : materialIds(project, el))
      if (const Json* m = findById(project, "materials", id)) addText(values, textField(*m, "maker"));
  } else if (field == "mark") {
    addText(values, textField(el, "mark"));
  } else if (field == "name") {
    addText(values, textField(el, "name"));
    addText(values, textField(el, "nameJa"));
  } else if (field == "onFrame") {
    const Json* v = member(el, "onFrame");
    // There is always a text here: a missing flag reads as "false". So "is false" also finds
    // elements that never had the field.
    values.push_back(v && v->is_boolean() && v->get<bool>() ? "true" : "false");
  } else if (field == "bracing") {
    // A wall's own bracing: its brace types and panel materials; the automatic bracing
    // from the build-up is not an entry of the wall and does not count here.
    const Json* b = member(el, "bracing");
    bool any = false;
    // Each segment may describe bracing in three ways: braces, panels or a list of types. The flag
    // is set by the entry being there, even if it has no type text; the texts are gathered for
    // searches by name.
    auto add = [&](const Json& segment) {
      if (const Json* braces = member(segment, "braces")) {
        any = true;
        addText(values, textField(*braces, "type"));
      }
      if (const Json* panels = member(segment, "panels")) {
        any = true;
        addText(values, textField(*panels, "material"));
        addText(values, textField(*panels, "other"));
      }
      if (const Json* types = member(segment, "types"); types && types->is_array())
        for (const Json& t : *types)
          if (t.is_string()) {
            any = true;
            addText(values, t.get<std::string>());
          }
    };
    // Bracing may be a list of segments or one segment by itself; both go through the same lambda.
    if (b && b->is_array())
      for (const Json& segment : *b) add(segment);
    else if (b && b->is_object())
      add(*b);
    // The flag is known only after all segments are read, so it is put in front at the end. A wall
    // with a brace of type "x" yields "true" and "x", and a search for either value finds it.
    values.insert(values.begin(), any ? "true" : "false");
  }
  return values;
}

std::optional<double> fieldNumber(const Json& el, const std::string& field) {
  // The long name wins and the short one is the fallback, because kinds differ in how they store
  // sizes. Any field other than width is read as height, so call this only for fields that
  // isNumberField accepts.
  if (field == "width") return number(el, "width") ? number(el, "width") : number(el, "w");
  return number(el, "height") ? number(el, "height") : number(el, "h");
}

// One search condition after checking, ready to be tested against many elements. Which members
// count depends on the field: target, min and max for numbers, kinds for an exact kind, value for
// the rest.
struct Criterion {
  std::string field, op, value;
  std::optional<double> min, max, target;
  std::set<std::string> kinds;  // a kind value with its aliases
  bool everything = false;      // story "all"
};

bool isNumberField(const std::string& field) { return field == "width" || field == "height"; }
bool isFlagField(const std::string& field) { return field == "onFrame" || field == "bracing"; }

Criterion criterion(const Project& project, const Json& c, const Json& args) {
  Criterion out;
  out.field = textField(c, "field");
  // From here on "is" is the default comparison; criterionHolds has no branch for an empty op.
  out.op = textField(c, "op").empty() ? "is" : textField(c, "op");
  out.value = trimmed(textField(c, "value"));
  out.min = number(c, "min");
  out.max = number(c, "max");
  // Bounds on a text field are refused, since ignoring them would return a wider result than the
  // one asked for.
  if ((out.min || out.max) && !isNumberField(out.field))
    refuse(out.field + ": min and max are for the number fields width and height (mm).");
  if (isNumberField(out.field) && !out.value.empty()) {
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so the end pointer shows whether the
    // whole text was a number. "900" passes; "900mm" stops at "m" and is refused, and "inf" parses
    // but fails the finite test. Spaces around the number were trimmed above.
    const double v = std::strtod(out.value.c_str(), &end);
    if (end == out.value.c_str() || *end != '\0' || !std::isfinite(v))
      refuse(out.field + " needs a number in mm (got \"" + out.value + "\").");
    out.target = v;
  }
  // For other fields an empty value means "has none". Flag fields always yield a text, so that
  // would never hold; an empty value is read as "true" instead.
  if (isFlagField(out.field) && out.value.empty()) out.value = "true";
  if (out.field == "kind" && out.op != "contains") addKinds(out.kinds, out.value);
  // Exact story tests are brought to an id here, once per search. With "contains" the words "all"
  // and "current" have no special meaning and are matched as plain text, because a fragment need
  // not name a real story.
  if (out.field == "story" && out.op != "contains") {
    if (out.value == "all")
      out.everything = true;
    else if (out.value == "current")
      out.value = requireStory(project, member(args, "story") ? args["story"] : Json());
    else if (!out.value.empty())
      out.value = resolveStory(project, out.value);
  }
  return out;
}

// Works out whether the positive condition holds and turns the result round at the end for "not".
// So "not" also accepts elements that lack the field: a wall without a width satisfies "width not
// 900".
bool criterionHolds(const Project& project, const Json& el, const Criterion& c) {
  bool hit = false;
  if (isNumberField(c.field)) {
    const auto v = fieldNumber(el, c.field);
    // The target and the bounds must all hold, and a condition that is not set counts as met. The
    // target allows less than half a millimetre: for 900, 900.4 matches and 900.5 does not. The
    // bounds are inclusive. With no condition set, any element that has the number matches.
    hit = v && (!c.target || std::abs(*v - *c.target) < 0.5) && (!c.min || *v >= *c.min) &&
          (!c.max || *v <= *c.max);
  } else if (c.everything) {
    hit = true;
  } else {
    const std::vector<std::string> values = fieldTexts(project, el, c.field);
    if (c.op == "contains") {
      // One matching text is enough, so the id, the name or any layer's material can make the hit.
      hit = std::any_of(values.begin(), values.end(),
                        [&](const std::string& v) { return containsNoCase(v, c.value); });
    } else if (c.field == "kind") {
      // Uses the expanded set and not the raw value, so "opening" matches both doors and windows.
      hit = !values.empty() && c.kinds.count(values.front());
    } else if (c.value.empty()) {
      hit = values.empty();  // "is" nothing: the element has no such value
    } else {
      const std::string wanted = lowerAscii(c.value);
      hit = std::any_of(values.begin(), values.end(),
                        [&](const std::string& v) { return lowerAscii(v) == wanted; });
    }
  }
  return c.op == "not" ? !hit : hit;
}

// ---- library ----

std::string yesNo(const Json& record, const char* key) {
  // An unset flag gives an empty cell, which keeps "not stated" apart from "no".
  const Json* v = member(record, key);
  return v && v->is_boolean() ? (v->get<bool>() ? "yes" : "no") : "";
}

std::string prices(const Json& material) {
  std::vector<std::string> out;
  if (const Json* costs = member(material, "costs"); costs && costs->is_array())
    for (const Json& c : *costs) {
      const auto price = number(c, "price");
      // An entry without a usable price is skipped whole, as its unit and label would mean nothing
      // alone.
      if (!price) continue;
      std::string s = fmtYen(*price) + " / " + textField(c, "per");
      if (const std::string kind = textField(c, "kind"); !kind.empty()) s += " " + kind;
      if (const std::string label = textField(c, "label"); !label.empty()) s += " (" + label + ")";
      out.push_back(s);
    }
  return joined(out, "; ");
}

// A U-value with three decimals ("0.446").
std::string uText(double u) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", u);
  return text;
}

// How many elements use a build-up.
std::size_t buildUpUsers(const Project& project, const std::string& id) {
  // A full pass over the elements for each call. libraryRow calls it once per build-up, so the
  // cost of that listing grows with build-ups times elements.
  std::size_t n = 0;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "buildUp") == id) ++n;
  });
  return n;
}

// The values must stand in the same order and number as the header that library() gives for the
// same kind; pipeTable receives the two separately. The caller cleans the cells, so raw text may
// be returned here.
std::vector<std::string> libraryRow(const Project& project, const std::string& kind, const Json& item) {
  if (kind == "buildups") {
    std::vector<std::string> layers;
    if (const Json* list = member(item, "layers"); list && list->is_array())
      for (const Json& layer : *list)
        layers.push_back(textField(layer, "material") + " " + fmtNum(number(layer, "thickness").value_or(0)));
    const std::string use = textField(item, "use");
    const std::optional<double> u = uValue(project, item);
    // A build-up without a stated use is shown as "wall", and one whose U-value cannot be worked
    // out as "n/a". Since listLibrary searches the finished row, the query "wall" finds the former
    // as well.
    return {textField(item, "id"),
            buildUpCode(textField(item, "name")),
            use.empty() ? "wall" : use,
            textField(item, "name"),
            fmtNum(totalThickness(item)),
            joined(layers, " + "),
            u ? uText(*u) : "n/a",
            std::to_string(buildUpUsers(project, textField(item, "id")))};
  }
  if (kind == "materials") {
    // λ keeps its third decimal (glass wool 0.045 is not 0.05).
    const auto lambda = number(item, "lambda");
    return {textField(item, "id"), textField(item, "name"), textField(item, "category"),
            lambda ? formatNumber(*lambda) : "", prices(item)};
  }
  if (kind == "layers")
    return {textField(item, "id"), textField(item, "name"), textField(item, "code"), yesNo(item, "visible")};
  if (kind == "products") {
    // Catalogue records may use long or short field names; the long one wins. The size cell is
    // filled only when both width and height are known.
    const auto w = number(item, "width") ? number(item, "width") : number(item, "w");
    const auto h = number(item, "height") ? number(item, "height") : number(item, "h");
    const auto u = number(item, "uValue") ? number(item, "uValue") : number(item, "u");
    return {textField(item, "id"),   textField(item, "maker"),    textField(item, "series"),
            textField(item, "name"), textField(item, "category"), w && h ? fmtMm(*w) + " × " + fmtMm(*h) : "",
            u ? fmtNum(*u) : ""};
  }
  // The last case, reached for finishes; library() has already refused unknown kinds.
  return {textField(item, "id"), textField(item, "category"), textField(item, "maker"), textField(item, "name"),
          textField(item, "code")};
}

struct Library {
  const char* collection;  // a list of the project, or "catalog.<list>"
  const char* noun;  // with its plural ending
  std::vector<std::string> header;
};

// Maps a kind to its source list, noun and table header. The tables are static, so the returned
// reference stays valid. "objects" is named in the message but has no entry, because listLibrary
// answers it before calling here.
const Library& library(const std::string& kind) {
  static const Library buildUps{
      "buildUps", "build-up(s)", {"id", "code", "use", "name", "total", "layers", "U", "used by"}};
  static const Library materials{
      "materials", "material(s)", {"id", "name", "category", "λ", "prices"}};
  static const Library layers{"layers", "layer(s)", {"id", "name", "code", "visible"}};
  static const Library products{
      "catalog.products", "product(s)", {"id", "maker", "series", "name", "category", "w×h", "U"}};
  static const Library finishes{
      "catalog.finishes", "finish(es)", {"id", "category", "maker", "name", "code"}};
  if (kind == "buildups") return buildUps;
  if (kind == "materials") return materials;
  if (kind == "layers") return layers;
  if (kind == "products") return products;
  if (kind == "finishes") return finishes;
  refuse("No library \"" + kind +
         "\". Libraries: objects, products, buildups, materials, finishes, layers.");
}

Schema storyArg() { return Schema::string().describe("story id or name, e.g. \"s-1f\" or \"1F\""); }

Schema kindArg() {
  return Schema::string().describe(
      "element kind, e.g. \"wall\", \"door\", \"window\", \"zone\", \"slab\" (also \"room\" for "
      "zones and "
      "\"opening\" for doors and windows)");
}

Schema layerArg() { return Schema::string().describe("layer id, e.g. \"l-wall-ext\""); }

}  // namespace

// Chooses the summary for the details column of the element tables. A kind without a formatter of
// its own falls through to genericDetails, so new kinds still show something useful.
std::string elementDetails(const Project& project, const Json& el) {
  const std::string kind = textField(el, "kind");
  if (kind == "wall") return wallDetails(project, el);
  if (kind == "door" || kind == "window") return openingDetails(el);
  if (kind == "zone") return zoneDetails(el);
  if (kind == "slab") return slabDetails(el);
  if (kind == "roof") return roofDetails(el);
  if (kind == "column") return columnDetails(el);
  if (kind == "beam") return beamDetails(el);
  if (kind == "object") return objectDetails(el);
  if (kind == "text") return textDetails(el);
  if (kind == "mep") return mepDetails(el);
  // The check for a non-empty list also protects pointListDetails, which indexes the key directly.
  // A dimension without points goes to the generic form.
  if (kind == "dimension" && listSize(el, "pts")) return pointListDetails(el, "pts");
  return genericDetails(el);
}

// ---- list_elements ----

Schema listElementsArgs() {
  return Schema::object(
      {opt("kind", kindArg()), opt("story", storyArg()), opt("layer", layerArg()),
       opt("limit", Schema::integer().min(1).describe("rows shown at most (default 200)"))});
}

std::string listElements(const Project& project, const Json& args) {
  const ElementFilter filter = elementFilter(project, args);
  std::vector<const Json*> found;
  project.forEachElement([&](const Json& el) {
    // The stored pointer is used after the scan, so it depends on the callback receiving the
    // project's own elements and on the project not changing meanwhile.
    if (filter.matches(el)) found.push_back(&el);
  });
  return elementTable(project, found, sizeArg(args, "limit", 200, 1, kHugeCount), "element(s)");
}

// ---- get_element ----

Schema getElementArgs() {
  return Schema::object(
      {req("id", Schema::string().describe("element id (list_elements or find give them)"))});
}

std::string getElement(const Project& project, const Json& args) {
  const std::string id = textField(args, "id");
  const Json& el = requireElement(project, id);
  std::string out = textField(el, "kind") + " " + id + " on " + storyName(project, textField(el, "story"));
  if (textField(el, "kind") == "wall") {
    const auto len = wallLength(el);
    out += ", " + (len ? fmtMm(*len) : std::string("?")) + " mm long";
    std::vector<std::string> openings;
    // Walls hold no list of their openings; each door or window names its wall. So the whole
    // project is scanned for those that point back to this id.
    project.forEachElement([&](const Json& o) {
      const std::string kind = textField(o, "kind");
      if ((kind == "door" || kind == "window") && textField(o, "wall") == id) {
        const std::string mark = textField(o, "mark");
        openings.push_back(textField(o, "id") + " (" + kind + (mark.empty() ? "" : " " + mark) + ", t " +
                           mmOf(o, "t") + ")");
      }
    });
    out += openings.empty() ? ", no openings" : ", openings: " + joined(openings, ", ");
  }
  // The heading is followed by the complete record, so fields that the summary omits are still
  // visible.
  return out + "\n" + writeJson(el, 1);
}

// ---- get_elements ----

Schema getElementsArgs() {
  auto coord = [](const char* what) { return Schema::number().describe(what); };
  return Schema::object(
      {opt("ids", Schema::array(Schema::string()).describe("element ids; each must exist")),
       opt("kind", kindArg()),
       opt("kinds", Schema::array(Schema::string()).describe("several kinds (together with kind)")),
       opt("story", storyArg()), opt("layer", layerArg()),
       opt("bbox", Schema::object({req("x0", coord("mm, east")), req("y0", coord("mm, north")),
                                   req("x1", coord("mm, east")), req("y1", coord("mm, north"))})
                       .describe("only elements whose points reach into this rectangle (mm)")),
       opt("fields", Schema::array(Schema::string())
                         .describe("keep only these fields (id, kind and story are always kept)")),
       opt("limit",
           Schema::integer().min(1).max(1000).describe("elements shown at most (default 100)")),
       opt("offset", Schema::integer().min(0).describe("elements skipped first (default 0)"))});
}

std::string getElements(const Project& project, const Json& args) {
  // The filter is built before anything is looked up, so a bad story or layer is refused even when
  // ids are given.
  const ElementFilter filter = elementFilter(project, args);
  std::optional<Box> bbox;
  if (const Json* b = member(args, "bbox")) {
    Box box;
    box.x0 = checkLength("bbox.x0", b->value("x0", Json()));
    box.y0 = checkLength("bbox.y0", b->value("y0", Json()));
    box.x1 = checkLength("bbox.x1", b->value("x1", Json()));
    box.y1 = checkLength("bbox.y1", b->value("y1", Json()));
    // Swapped corners are refused rather than reordered. Equal values are allowed, so the
    // rectangle may shrink to a line or a point.
    if (box.x0 > box.x1 || box.y0 > box.y1) refuse("bbox needs x0 ≤ x1 and y0 ≤ y1 (mm).");
    bbox = box;
  }
  std::vector<const Json*> candidates;
  // With ids the answer keeps their order and drops repeats; one unknown id refuses the whole
  // call. The other filters still apply afterwards, so an existing id of the wrong kind is left
  // out without a message.
  if (const Json* ids = member(args, "ids"); ids && ids->is_array()) {
    std::set<std::string> seen;
    for (const Json& idValue : *ids) {
      // An id given as a JSON number is turned into its text, so 12 is looked up as "12".
      const std::string id =
          idValue.is_string() ? idValue.get<std::string>() : writeJson(idValue, 0);
      const Json* el = project.element(id);
      if (!el) refuse("No element \"" + id + "\".");
      if (seen.insert(id).second) candidates.push_back(el);
    }
  } else {
    project.forEachElement([&](const Json& el) { candidates.push_back(&el); });
  }
  std::vector<const Json*> found;
  for (const Json* el : candidates) {
    if (!filter.matches(*el)) continue;
    if (bbox) {
      // Compares bounding rectangles, and touching edges count as inside: an element reaching from
      // x 0 to 1000 is kept for a rectangle starting at x 1000. A slanting wall can be kept
      // although its line misses the rectangle. An element without points of its own is left out.
      const Box e = extent(*el);
      if (e.empty() || e.x1 < bbox->x0 || e.x0 > bbox->x1 || e.y1 < bbox->y0 || e.y0 > bbox->y1)
        continue;
    }
    found.push_back(el);
  }

  const std::size_t offset = sizeArg(args, "offset", 0, 0, kHugeCount);
  const std::size_t limit = sizeArg(args, "limit", 100, 1, 1000);
  // Holding the start to the number found keeps the subtraction on the next line from wrapping
  // round, as the counts are unsigned. With 250 found and a limit of 100, offset 200 shows 50 and
  // offset 300 shows none.
  const std::size_t first = std::min(offset, found.size());
  const std::size_t shown = std::min(limit, found.size() - first);
  const Json* fields = member(args, "fields");
  Json list = Json::array();
  for (std::size_t i = first; i < first + shown; ++i) {
    const Json& el = *found[i];
    // Without a field list the whole element is copied; otherwise a reduced record is built from
    // it.
    if (!fields || !fields->is_array()) {
      list.push_back(el);
      continue;
    }
    Json cut = Json::object();
    // These three are kept whatever was asked, so each record can still be identified. Asked
    // fields that an element lacks are skipped without a message, and naming one of the three
    // again only writes the same value.
    for (const char* key : {"id", "kind", "story"})
      if (el.contains(key)) cut[key] = el[key];
    for (const Json& f : *fields)
      if (f.is_string() && el.contains(f.get<std::string>()))
        cut[f.get<std::string>()] = el[f.get<std::string>()];
    list.push_back(std::move(cut));
  }
  std::string json = writeJson(list, 0);
  // The size is known only once the text is written. Too large an answer is replaced as a whole by
  // short records, not cut, so the reply stays valid JSON and still tells which elements were hit.
  if (json.size() > kElementsJsonLimit) {
    Json small = Json::array();
    for (const Json& el : list)
      small.push_back({{"id", el.value("id", Json())},
                       {"kind", el.value("kind", Json())},
                       {"story", el.value("story", Json())},
                       {"note", "too large: ask for fewer elements or fields"}});
    json = writeJson(small, 0);
  }
  std::string head = std::to_string(found.size()) + " element(s)";
  // The paging hint appears whenever part of the result is not shown, also on the last page. The
  // number after "from" is the offset as asked, even when it lies past the end.
  if (shown < found.size())
    head += "; " + std::to_string(shown) + " shown from " + std::to_string(offset) +
            " (offset / limit for more)";
  return head + ".\n" + json;
}

// ---- find ----

Schema findArgs() {
  return Schema::object(
      {req("criteria",
           Schema::array(
               Schema::object(
                   {req("field", Schema::enumOf({"kind", "story", "layer", "buildUp", "material",
                                                 "product", "maker", "mark", "name", "width",
                                                 "height", "onFrame", "bracing"})
                                     .describe("what to compare")),
                    opt("op", Schema::enumOf({"is", "not", "contains"}).describe("default is")),
                    opt("value",
                        Schema::string().describe("text to compare, without regard to case "
                                                  "(default empty: \"is\" empty = has none); "
                                                  "story also \"current\" or \"all\"; onFrame and "
                                                  "bracing \"true\" or \"false\"")),
                    opt("min", Schema::number().describe("width / height at least (mm)")),
                    opt("max", Schema::number().describe("width / height at most (mm)"))}))
               .describe("all must hold (AND)")),
       opt("story", storyArg().describe(
                        "the story meant by the value \"current\", e.g. \"s-1f\" or \"1F\""))});
}

std::string findElements(const Project& project, const Json& args) {
  std::vector<Criterion> criteria;
  // Criteria are checked and resolved once, before the scan, so a bad value is refused even in a
  // project without elements. An empty or missing list leaves no condition, and then every element
  // matches.
  if (const Json* list = member(args, "criteria"); list && list->is_array())
    for (const Json& c : *list) criteria.push_back(criterion(project, c, args));
  std::vector<const Json*> found;
  project.forEachElement([&](const Json& el) {
    if (std::all_of(criteria.begin(), criteria.end(),
                    [&](const Criterion& c) { return criterionHolds(project, el, c); }))
      found.push_back(&el);
  });
  return elementTable(project, found, kFindRows, "match(es)");
}

// ---- list_library ----

Schema listLibraryArgs() {
  return Schema::object(
      {req("kind",
           Schema::enumOf({"objects", "products", "buildups", "materials", "finishes", "layers"})
               .describe("which library")),
       opt("query",
           Schema::string().describe("only rows containing this text (without regard to case)"))});
}

std::string listLibrary(const Project& project, const Json& args) {
  const std::string kind = textField(args, "kind");
  const std::string query = trimmed(textField(args, "query"));
  // The program has no object library yet: nothing to list rather than made-up entries.
  if (kind == "objects") return "0 object(s) in the library.";
  const Library& lib = library(kind);
  std::vector<std::vector<std::string>> rows;
  // The prefix "catalog." is eight characters long, so adding 8 to the text leaves the list name:
  // "catalog.products" becomes "products". Collections without the prefix are read straight from
  // the project.
  const std::string collection = lib.collection;
  const Json& items = collection.rfind("catalog.", 0) == 0 ? catalogList(project, collection.c_str() + 8)
                                                            : project.get(collection);
  if (kind == "products") {
    // The project's own products, then the built-in window and door catalogue, found by the
    // catalogue's search (every word, full- and half-width alike).
    std::size_t total = 0;
    // The search returns at most kProductRows items but reports the full number through total,
    // which the heading uses to say that the list was cut. The query is applied inside the search,
    // so rows are not filtered again here.
    for (const Json& item : searchProducts(project, query, "", "", kProductRows, &total)) {
      std::vector<std::string> row = libraryRow(project, kind, item);
      for (std::string& c : row) c = cell(std::move(c));
      rows.push_back(std::move(row));
    }
    std::string out = std::to_string(total) + " " + lib.noun;
    if (!query.empty()) out += " matching \"" + query + "\"";
    if (total > rows.size()) out += ", first " + std::to_string(rows.size()) + " shown";
    if (rows.empty()) return out + ".";
    return out + "\n" + pipeTable(lib.header, rows);
  }
  if (items.is_array())
    for (const Json& item : items) {
      // Entries that are not objects are passed over and do not count in the heading.
      if (!item.is_object()) continue;
      std::vector<std::string> row = libraryRow(project, kind, item);
      // The query is compared with the whole row as shown, so it can hit any column, formatted
      // numbers included. This happens before cell() changes the text, so a bar typed in the query
      // still matches one in a name.
      if (!query.empty() && !containsNoCase(joined(row, " "), query)) continue;
      for (std::string& c : row) c = cell(std::move(c));
      rows.push_back(std::move(row));
    }
  // There is no row limit for these libraries, so the number of rows is also the number of
  // matches.
  std::string out = std::to_string(rows.size()) + " " + lib.noun;
  if (!query.empty()) out += " matching \"" + query + "\"";
  if (rows.empty()) return out + ".";
  return out + "\n" + pipeTable(lib.header, rows);
}

}  // namespace harv
