/*
 * Checks a JSON element against the field list registered for its kind and returns the problems
 * found as readable sentences. validateElement first walks the whole tree for non-finite numbers
 * and far-off points, then runs a Checker over the common text fields and the kind's own fields,
 * and finally compares value classes with the previous state if one is given. The field lists live
 * in one shared map without a lock, so registrations have to be finished before several threads
 * validate. Duplicates are dropped from the joined result, which keeps the order of these stages.
 */
#include "workspace/doc/validator.hpp"

#include <cmath>
#include <map>
#include <sstream>

namespace harv {
namespace {

constexpr double kCoord = 10'000'000;
// Caps the Checker's problems only. Those of the walk and of type keeping come on top, so a result
// can be longer than this.
constexpr std::size_t kMaxFieldProblems = 6;

// Filled by position as {fields, core}, in the table below and in registerKindFields, so the order
// of the members matters.
struct KindEntry {
  FieldList fields;
  bool core = false;
};

// Leaves min and max at 0. A Number or Integer built with this alone would accept nothing but 0,
// so those classes go through Num.
FieldSpec F(std::string name, FieldClass cls, bool optional = false) {
  FieldSpec f;
  f.name = std::move(name);
  f.cls = cls;
  f.optional = optional;
  return f;
}
FieldSpec Enum(std::string name, std::vector<std::string> values, bool optional = false) {
  FieldSpec f = F(std::move(name), FieldClass::Enum, optional);
  f.values = std::move(values);
  return f;
}
// A maxCount of 0 means no upper limit. The flag for optional comes before maxCount, so a required
// list of exactly two points is written 2, false, 2.
FieldSpec Points(std::string name, int minCount, bool optional = false, int maxCount = 0) {
  FieldSpec f = F(std::move(name), FieldClass::Points, optional);
  f.minCount = minCount;
  f.maxCount = maxCount;
  return f;
}
// Takes no optional flag, so a field built here is required. Pass Integer as the class for whole
// numbers within the same limits.
FieldSpec Num(std::string name, double min, double max, FieldClass cls = FieldClass::Number) {
  FieldSpec f = F(std::move(name), cls);
  f.min = min;
  f.max = max;
  return f;
}
FieldSpec Rec(std::string name, FieldList fields, bool optional = false) {
  FieldSpec f = F(std::move(name), FieldClass::Record, optional);
  f.fields = std::move(fields);
  return f;
}

// Shared by walls and columns. Only mode is required, and the other three are checked just for
// their own ranges when present.
FieldSpec wallTop() {
  return Rec("top", {Enum("mode", {"story", "height", "roof"}), F("story", FieldClass::Reference, true),
                     F("offset", FieldClass::Level, true), F("height", FieldClass::Level, true)});
}

// Built on first use, so a registration that runs during static initialisation already finds the
// built-in kinds and can replace them. The transparent std::less<> lets lookups take a string_view
// without making a std::string first.
std::map<std::string, KindEntry, std::less<>>& registry() {
  static std::map<std::string, KindEntry, std::less<>> r = [] {
    std::map<std::string, KindEntry, std::less<>> m;
    using C = FieldClass;
    m["wall"] = {{F("a", C::Point), F("b", C::Point), F("buildUp", C::Reference),
                  Enum("ref", {"core", "outside", "inside"}), F("bottomOffset", C::Level), wallTop(),
                  Enum("structure", {"load-bearing", "non-bearing"})},
                 true};
    // Copied into both door and window, so the two start with the same rules, yet registering one
    // of them anew leaves the other as it is.
    FieldList opening = {F("wall", C::Reference),
                         Num("t", -kCoord, kCoord),
                         F("width", C::Size),
                         F("height", C::Size),
                         F("sill", C::Level),
                         Enum("hinge", {"left", "right"}),
                         Enum("swing", {"in", "out"}),
                         Enum("style", {"single", "double", "parent-child", "sliding", "single-slide",
                                        "pocket", "folding", "shutter", "opening", "fixed", "casement",
                                        "awning", "hopper", "tilt-turn", "double-hung"}),
                         F("mark", C::Text)};
    m["door"] = {opening, true};
    m["window"] = {opening, true};
    // Has no fields of its own, so the Checker only asks for a list. What the entries hold is seen
    // by the walk alone, which tests their numbers and points.
    FieldSpec holes = F("holes", C::List, true);
    m["slab"] = {{Points("poly", 3), F("top", C::Level), F("thickness", C::Thickness),
                  F("buildUp", C::Reference, true), holes},
                 true};
    // The outline may be missing or null, but one that is present still needs three points.
    m["zone"] = {{F("name", C::Text), F("nameJa", C::Text), F("number", C::Text), F("seed", C::Point),
                  Points("poly", 3, true),
                  Rec("finishes", {F("floor", C::Text), F("wall", C::Text), F("ceiling", C::Text),
                                   F("ceilingHeight", C::Level)}),
                  F("level", C::Level, true)},
                 true};
    m["column"] = {{F("at", C::Point), F("w", C::Size), F("d", C::Size), F("angle", C::Angle),
                    F("bottomOffset", C::Level), wallTop(), F("material", C::Reference)},
                   true};
    m["beam"] = {{F("a", C::Point), F("b", C::Point), F("w", C::Size), F("h", C::Size), F("top", C::Level),
                  F("material", C::Reference)},
                 true};
    FieldSpec overhangs = F("overhangs", C::List, true);
    m["roof"] = {{Points("poly", 3), Points("base", 3, true), overhangs,
                  Enum("type", {"mono", "gable", "hip", "flat", "custom", "butterfly"}),
                  Num("pitch", -1000, 1000), Num("baseEdge", 0, 1e9, C::Integer), F("pivot", C::Level),
                  F("thickness", C::Thickness), F("material", C::Reference)},
                 true};
    // Shared by section and elevation. From here on the kinds are not core: in Lenient mode their
    // elements get only the common fields, the walk and type keeping.
    FieldList marker = {F("name", C::Text), F("a", C::Point),      F("b", C::Point),
                        F("depth", C::Thickness), F("zMin", C::Level), F("zMax", C::Level)};
    m["section"] = {marker, false};
    m["elevation"] = {marker, false};
    m["dimension"] = {{Points("pts", 2), Points("line", 2, false, 2)}, false};
    m["hatch"] = {{Enum("type", {"floor", "ceiling"}), F("at", C::Point), F("angle", C::Angle),
                   Num("w", 100, 2000), Num("d", 100, 2000), F("insulated", C::Boolean)},
                  false};
    // The annotation kinds: sizes in paper mm.
    const FieldSpec lineType = Enum("lineType", {"solid", "dashed", "dashdot", "dotted"}, true);
    const FieldSpec arrows = Enum("arrows", {"none", "start", "end", "both"}, true);
    m["text"] = {{F("at", C::Point), F("text", C::Text), Num("size", 0.1, 500), F("angle", C::Angle),
                  Enum("anchor", {"start", "middle", "end"}), F("pen", C::Pen), F("bold", C::Boolean, true)},
                 false};
    m["levelmark"] = {{F("at", C::Point), F("offset", C::Level), F("label", C::Text, true)}, false};
    // A size of 0 is allowed here, unlike for a text, and drawLabel then falls back to 2.5.
    m["label"] = {{Points("pts", 1), Enum("head", {"arrow", "dot", "none"}), Enum("mode", {"text", "auto"}),
                   F("text", C::Text), Num("size", 0, 500), F("pen", C::Pen), F("target", C::Reference, true),
                   F("inline", C::Boolean, true), lineType},
                  false};
    m["revcloud"] = {{Points("pts", 3), Num("arc", 0.1, 1000), F("rev", C::Text, true), F("pen", C::Pen)}, false};
    m["line2d"] = {{F("a", C::Point), F("b", C::Point), F("pen", C::Pen), lineType, arrows}, false};
    m["poly2d"] = {{Points("pts", 2), F("closed", C::Boolean), F("pen", C::Pen), F("fill", C::Reference, true),
                    F("fillPen", C::Pen, true), F("fillBg", C::Text, true), F("outline", C::Boolean, true),
                    lineType, arrows},
                   false};
    m["arc2d"] = {{F("c", C::Point), F("r", C::Size), F("a0", C::Angle), F("a1", C::Angle), F("pen", C::Pen),
                   lineType},
                  false};
    m["circle2d"] = {{F("c", C::Point), F("r", C::Size), F("pen", C::Pen), lineType}, false};
    return m;
  }();
  return r;
}

std::string fmt(double v) {
  std::ostringstream s;
  // The default of six digits would print the limit 10000000 as 1e+07 in the messages.
  s.precision(15);
  s << v;
  return s.str();
}

// Builds the dotted paths of the messages. List indices are joined like keys, so the x of the
// third outline point reads "poly.2.x", and an empty path stands for the element itself.
std::string join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

bool isNumber(const Json& v) { return v.is_number(); }
// Further keys do not matter: an object with numeric x and y counts as a point whatever else it
// holds. The [] calls are reached only when both keys exist.
bool isPoint(const Json& v) {
  return v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number();
}

// Collects problems instead of stopping at the first one. check and fields call each other for
// records and lists, so nested field lists work to any depth, and "return add(...)" is the way a
// check ends early.
struct Checker {
  std::vector<std::string> problems;

  void add(std::string p) { problems.push_back(std::move(p)); }

  // Both ends are allowed unless minExclusive is set. A width of 0 therefore gives "width must be
  // greater than 0 and at most 10000000", while a thickness of 0 passes.
  void range(const Json& v, const std::string& path, double min, double max, bool minExclusive = false) {
    if (!isNumber(v)) return add(path + " must be a number");
    const double d = v.get<double>();
    // Without this an infinite value would be reported twice in different words, which dedupe
    // cannot merge.
    if (!std::isfinite(d)) return;  // the walk reports it
    if (d < min || d > max || (minExclusive && d <= min)) {
      if (minExclusive)
        add(path + " must be greater than " + fmt(min) + " and at most " + fmt(max));
      else
        add(path + " must be from " + fmt(min) + " to " + fmt(max));
    }
  }

  // A point too far out shows up twice on purpose of the two stages: with x = 20,000,000 the walk
  // says "a is more than 10 km from the origin" and this says "a.x must be from -10000000 to
  // 10000000".
  void point(const Json& v, const std::string& path) {
    if (!isPoint(v)) return add(path + " must be a point {x, y}");
    range(v["x"], join(path, "x"), -kCoord, kCoord);
    range(v["y"], join(path, "y"), -kCoord, kCoord);
  }

  // The limits of most number classes are fixed here. Only Number and Integer read min and max
  // from the field, so setting them on a Level or Size has no effect.
  void check(const FieldSpec& f, const Json& v, const std::string& path) {
    using C = FieldClass;
    switch (f.cls) {
      case C::Coordinate: return range(v, path, -kCoord, kCoord);
      case C::Level: return range(v, path, -1'000'000, 1'000'000);
      case C::Size: return range(v, path, 0, 10'000'000, true);
      case C::Thickness: return range(v, path, 0, 1'000'000);
      case C::Angle: return range(v, path, -36'000, 36'000);
      case C::Number: return range(v, path, f.min, f.max);
      case C::Integer:
      case C::Pen: {
        const double lo = f.cls == C::Pen ? 0 : f.min, hi = f.cls == C::Pen ? 255 : f.max;
        // Tests the value, not how it is stored: 3.0 passes and 3.5 fails. The number test has to
        // come first, because get<double> is meant for numbers only.
        if (!isNumber(v) || std::floor(v.get<double>()) != v.get<double>())
          return add(path + " must be a whole number");
        return range(v, path, lo, hi);
      }
      // Looks at the form alone. Whether the text names an existing wall, material or build-up is
      // not looked up.
      case C::Reference:
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) add(path + " must be a non-empty text");
        return;
      case C::Text:
        if (!v.is_string()) add(path + " must be a text");
        return;
      case C::Boolean:
        if (!v.is_boolean()) add(path + " must be true or false");
        return;
      // The comparison is exact, so case counts. A value that is not a text ends at the same
      // message, for example: hinge must be one of "left", "right".
      case C::Enum: {
        if (v.is_string())
          for (const std::string& s : f.values)
            if (v.get_ref<const std::string&>() == s) return;
        std::string list;
        for (const std::string& s : f.values) list += (list.empty() ? "\"" : ", \"") + s + "\"";
        return add(path + " must be one of " + list);
      }
      case C::Point: return point(v, path);
      case C::Points: {
        if (!v.is_array()) return add(path + " must be a list of points");
        // A wrong count does not end the check. The points that are there are still tested one by
        // one, so both kinds of problem appear together.
        if (static_cast<int>(v.size()) < f.minCount)
          add(path + " needs at least " + std::to_string(f.minCount) + " points");
        if (f.maxCount && static_cast<int>(v.size()) > f.maxCount)
          add(path + " takes at most " + std::to_string(f.maxCount) + " points");
        for (std::size_t i = 0; i < v.size(); ++i) point(v[i], join(path, std::to_string(i)));
        return;
      }
      case C::Record:
        if (!v.is_object()) return add(path + " must be a record");
        return fields(f.fields, v, path);
      case C::List:
        if (!v.is_array()) return add(path + " must be a list");
        if (f.maxCount && static_cast<int>(v.size()) > f.maxCount)
          add(path + " takes at most " + std::to_string(f.maxCount) + " entries");
        if (!f.fields.empty())
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_object())
              add(join(path, std::to_string(i)) + " must be a record");
            else
              fields(f.fields, v[i], join(path, std::to_string(i)));
          }
        return;
    }
  }

  // Goes through the list and not the record, so keys the list does not know are ignored. A null
  // counts as absent for an optional field; for a required one it goes on to check, which rejects
  // it with the message of the class.
  void fields(const FieldList& list, const Json& record, const std::string& path) {
    for (const FieldSpec& f : list) {
      auto it = record.find(f.name);
      const std::string p = join(path, f.name);
      if (it == record.end() || (f.optional && it->is_null())) {
        if (!f.optional) add(p + " is required");
        continue;
      }
      check(f, *it, p);
    }
  }
};

// Every number finite, every point within 10 km of the origin.
void walk(const Json& v, const std::string& path, std::vector<std::string>& out) {
  // Only the messages use this. The recursion passes the plain path on, so "(element)" never
  // becomes part of a longer path.
  const std::string shown = path.empty() ? "(element)" : path;
  // Only floats can be infinite or NaN, so integers need no test.
  if (v.is_number_float() && !std::isfinite(v.get<double>())) {
    out.push_back(shown + " must be a finite number");
    return;
  }
  if (v.is_object()) {
    if (isPoint(v)) {
      const double x = v["x"].get<double>(), y = v["y"].get<double>();
      // Tested per axis, with exactly 10,000,000 still allowed. A non-finite coordinate is left to
      // the recursion below, which names it as "a.x".
      if (std::isfinite(x) && std::isfinite(y) && (std::abs(x) > kCoord || std::abs(y) > kCoord))
        out.push_back(shown + " is more than 10 km from the origin");
    }
    for (auto it = v.begin(); it != v.end(); ++it) walk(it.value(), join(path, it.key()), out);
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) walk(v[i], join(path, std::to_string(i)), out);
  }
}

// The order of the tests matters: a point is also an object, so it must be recognised before
// "record". The names are compared by keepTypes and shown in its messages.
std::string classOf(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_array()) return "list";
  if (isPoint(v)) return "point";
  if (v.is_object()) return "record";
  if (v.is_number()) return "number";
  if (v.is_string()) return "text";
  return "true/false";
}

// Goes through the earlier fields only, so new fields are free to appear. Lists and points may not
// disappear, while numbers, texts, flags and records may.
void keepTypes(const Json& now, const Json& before, const std::string& path, std::vector<std::string>& out) {
  for (auto it = before.begin(); it != before.end(); ++it) {
    const std::string p = join(path, it.key());
    const std::string was = classOf(it.value());
    auto cur = now.find(it.key());
    if (cur == now.end()) {
      if (was == "list" || was == "point") out.push_back(p + " cannot be removed");
      continue;
    }
    const std::string is = classOf(*cur);
    // Allowed in this direction only: {"x": 1} is a record and becomes a point once a numeric y is
    // added, whereas a point that loses its y is reported.
    const bool recordToPoint = was == "record" && is == "point";
    if (was != is && !recordToPoint) {
      // Quotes a text value itself, since that shows what was typed: w must stay a number (got
      // "abc"). For other values the class name is enough, as in (got list).
      out.push_back(p + " must stay a " + was + " (got " + (is == "text" ? cur->dump() : is) + ")");
      continue;
    }
    // At this point both sides are objects, so looking up keys is valid. Lists are not entered,
    // which leaves their entries free to change class.
    if (was == "record" || was == "point") keepTypes(*cur, it.value(), p, out);
  }
}

// Keeps the first of equal strings and the order of the rest, which sorting would lose. The search
// is quadratic, which suits short lists of problems.
void dedupe(std::vector<std::string>& v) {
  std::vector<std::string> out;
  for (auto& s : v)
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  v = std::move(out);
}

}  // namespace

// Replaces the whole entry, the core flag included: registering "wall" again without core makes
// its list apply in Strict mode only.
void registerKindFields(std::string_view kind, FieldList fields, bool core) {
  registry()[std::string(kind)] = KindEntry{std::move(fields), core};
}

bool hasKindFields(std::string_view kind) { return registry().count(kind) > 0; }

// Points into the registry. The address survives adding other kinds, because map nodes do not
// move, but registering the same kind again changes the list behind it.
const FieldList* kindFields(std::string_view kind) {
  auto it = registry().find(kind);
  return it == registry().end() ? nullptr : &it->second.fields;
}

// If either side is not an object there are no fields to compare and the result is empty.
std::vector<std::string> typeKeepingProblems(const Json& element, const Json& previous) {
  std::vector<std::string> out;
  if (element.is_object() && previous.is_object()) keepTypes(element, previous, "", out);
  dedupe(out);
  return out;
}

std::vector<std::string> validateElement(const Json& element, const Json* previous, ValidationMode mode) {
  if (!element.is_object()) return {"not an element object"};
  std::vector<std::string> out;
  walk(element, "", out);

  // The common fields are checked first, so they are first in line for the six places that the cut
  // below leaves.
  Checker c;
  for (const char* common : {"id", "kind", "story", "layer"}) {
    auto it = element.find(common);
    if (it == element.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
      c.add(std::string(common) + " must be a non-empty text");
  }
  // A kind without a registered list is no problem in itself, in either mode.
  if (auto k = element.find("kind"); k != element.end() && k->is_string()) {
    auto it = registry().find(k->get_ref<const std::string&>());
    if (it != registry().end() && (it->second.core || mode == ValidationMode::Strict))
      c.fields(it->second.fields, element, "");
  }
  // Duplicates go before the cut so that they do not use up places. With {"kind": "wall"} alone
  // there are ten problems, three common and seven of the wall, and those for id, story, layer, a,
  // b and buildUp remain.
  dedupe(c.problems);
  if (c.problems.size() > kMaxFieldProblems) c.problems.resize(kMaxFieldProblems);
  out.insert(out.end(), c.problems.begin(), c.problems.end());
  // Added after the cut, so type-keeping problems are reported however many fields are wrong.
  if (previous) {
    auto kept = typeKeepingProblems(element, *previous);
    out.insert(out.end(), kept.begin(), kept.end());
  }
  dedupe(out);
  return out;
}

}  // namespace harv
