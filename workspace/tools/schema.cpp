/*
 * Builds argument descriptions as a tree and walks that tree for two purposes: writing it out as
 * JSON Schema and checking a JSON value against it. The factories set the type, and the chained
 * setters then narrow it. Both walks recurse through properties and list items. Validation appends
 * to one shared issue list and goes on after a problem, so a single call can report several. The
 * formatting functions at the end turn that list into the text a caller reads.
 */
#include "workspace/tools/schema.hpp"

#include <algorithm>
#include <cmath>
#include <regex>

#include "workspace/doc/json_text.hpp"

namespace harv {
namespace {

// The tests run from null to array, so whatever is left counts as an object. Whole and fractional
// numbers are both "number", which is why 2.5 for an integer reads "expected int, received
// number".
std::string typeName(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  if (v.is_array()) return "array";
  return "object";
}

}  // namespace

// Words for the message about a missing required property. They match what validate says for a
// wrong type, for example "int" rather than the "integer" that toJsonSchema writes; an enum is
// announced as "string".
std::string Schema::expectedName(Type t) {
  switch (t) {
    case Type::Any: return "value";
    case Type::Object: return "object";
    case Type::Array: return "array";
    case Type::String:
    case Type::Enum: return "string";
    case Type::Number: return "number";
    case Type::Integer: return "int";
    case Type::Boolean: return "boolean";
  }
  return "value";
}

Schema Schema::any() { return Schema(); }
Schema Schema::object(std::vector<Property> properties) {
  Schema s;
  s.type_ = Type::Object;
  s.properties_ = std::move(properties);
  return s;
}
Schema Schema::array(Schema items) {
  Schema s;
  s.type_ = Type::Array;
  // A Schema cannot hold itself by value, so the item schema lives behind a shared pointer. Copies
  // of an array schema share it, so changing it in place would change every copy.
  s.items_ = std::make_shared<Schema>(std::move(items));
  return s;
}
Schema Schema::string() {
  Schema s;
  s.type_ = Type::String;
  return s;
}
Schema Schema::number() {
  Schema s;
  s.type_ = Type::Number;
  return s;
}
Schema Schema::integer() {
  Schema s;
  s.type_ = Type::Integer;
  return s;
}
Schema Schema::boolean() {
  Schema s;
  s.type_ = Type::Boolean;
  return s;
}
Schema Schema::enumOf(std::vector<std::string> values) {
  Schema s;
  s.type_ = Type::Enum;
  s.values_ = std::move(values);
  return s;
}
// The object is not strict, so a point with further keys, such as z, still passes; x and y must
// both be there.
Schema Schema::point() {
  return object({req("x", number().describe("mm, east")), req("y", number().describe("mm, north"))});
}

Schema& Schema::describe(std::string text) {
  description_ = std::move(text);
  return *this;
}
Schema& Schema::min(double v) {
  // A flag marks the bound as set, because 0 is a meaningful minimum and cannot stand for "no
  // bound". The item and length limits have no such flag: there 0 means unlimited.
  hasMin_ = true;
  min_ = v;
  return *this;
}
Schema& Schema::max(double v) {
  hasMax_ = true;
  max_ = v;
  return *this;
}
Schema& Schema::minItems(std::size_t n) {
  minItems_ = n;
  return *this;
}
Schema& Schema::maxItems(std::size_t n) {
  maxItems_ = n;
  return *this;
}
Schema& Schema::maxLength(std::size_t n) {
  maxLength_ = n;
  return *this;
}
Schema& Schema::strict() {
  strict_ = true;
  return *this;
}

Schema::Property req(std::string name, Schema s) { return {std::move(name), std::move(s), true}; }
Schema::Property opt(std::string name, Schema s) { return {std::move(name), std::move(s), false}; }

Json Schema::toJsonSchema() const {
  Json out = Json::object();
  switch (type_) {
    case Type::Any: break;
    case Type::Object: {
      out["type"] = "object";
      Json props = Json::object();
      Json required = Json::array();
      for (const Property& p : properties_) {
        props[p.name] = p.schema.toJsonSchema();
        if (p.required) required.push_back(p.name);
      }
      out["properties"] = props;
      // The list is written only when it has entries; an object whose properties are all optional
      // gets no "required" key.
      if (!required.empty()) out["required"] = required;
      out["additionalProperties"] = !strict_;
      break;
    }
    case Type::Array:
      out["type"] = "array";
      out["items"] = items_->toJsonSchema();
      // Zero is the unset state, so a limit of 0 is neither advertised here nor checked in
      // validate.
      if (minItems_) out["minItems"] = minItems_;
      if (maxItems_) out["maxItems"] = maxItems_;
      break;
    case Type::String:
      out["type"] = "string";
      if (maxLength_) out["maxLength"] = maxLength_;
      break;
    case Type::Number:
    case Type::Integer:
      out["type"] = type_ == Type::Number ? "number" : "integer";
      if (hasMin_) out["minimum"] = min_;
      if (hasMax_) out["maximum"] = max_;
      break;
    case Type::Boolean: out["type"] = "boolean"; break;
    case Type::Enum:
      out["type"] = "string";
      out["enum"] = values_;
      break;
  }
  if (!description_.empty()) out["description"] = description_;
  return out;
}

// The path is taken by value and names the place of `v` from the root. Each recursion gets its own
// extended copy, so siblings do not disturb each other. A wrong type ends the check of that value,
// since its limits and children would mean nothing.
void Schema::validate(const Json& v, std::vector<SchemaIssue>& issues, std::vector<Json> path) const {
  auto fail = [&](std::string m) { issues.push_back({path, std::move(m)}); };
  auto expected = [&](const char* what) {
    fail(std::string("Invalid input: expected ") + what + ", received " + typeName(v));
  };
  switch (type_) {
    case Type::Any: return;
    case Type::Object: {
      if (!v.is_object()) return expected("object");
      for (const Property& p : properties_) {
        auto it = v.find(p.name);
        std::vector<Json> sub = path;
        sub.emplace_back(p.name);
        // An optional property set to null counts as absent. For a required one, null goes on to
        // the property's own schema: a string then reports "received null", while a missing key
        // reports "received undefined", both at the path of the property.
        if (it == v.end() || (it->is_null() && !p.required)) {
          if (p.required)
            issues.push_back({sub, "Invalid input: expected " + expectedName(p.schema.type_) + ", received undefined"});
          continue;
        }
        p.schema.validate(*it, issues, sub);
      }
      // Unknown keys are reported at the path of the object that holds them, with the key named in
      // the message.
      if (strict_)
        for (auto it = v.begin(); it != v.end(); ++it)
          if (std::none_of(properties_.begin(), properties_.end(), [&](const Property& p) { return p.name == it.key(); }))
            fail("Unrecognized key: \"" + it.key() + "\"");
      return;
    }
    case Type::Array: {
      if (!v.is_array()) return expected("array");
      if (minItems_ && v.size() < minItems_)
        fail("Too small: expected array to have >=" + std::to_string(minItems_) + " items");
      if (maxItems_ && v.size() > maxItems_)
        fail("Too big: expected array to have <=" + std::to_string(maxItems_) + " items");
      for (std::size_t i = 0; i < v.size(); ++i) {
        std::vector<Json> sub = path;
        sub.emplace_back(i);
        items_->validate(v[i], issues, sub);
      }
      return;
    }
    case Type::String:
      if (!v.is_string()) return expected("string");
      if (maxLength_ && v.get_ref<const std::string&>().size() > maxLength_)
        fail("Too big: expected string to have <=" + std::to_string(maxLength_) + " characters");
      return;
    case Type::Number:
    case Type::Integer: {
      if (!v.is_number()) return expected("number");
      const double d = v.get<double>();
      // Infinity has to be stopped here: floor(infinity) equals infinity, so it would pass the
      // whole-number test below.
      if (!std::isfinite(d)) return expected("number");
      // The value decides, not how it was written: 3.0 passes as an integer, 2.5 does not.
      if (type_ == Type::Integer && std::floor(d) != d) return expected("int");
      if (hasMin_ && d < min_) fail("Too small: expected number to be >=" + formatNumber(min_));
      if (hasMax_ && d > max_) fail("Too big: expected number to be <=" + formatNumber(max_));
      return;
    }
    case Type::Boolean:
      if (!v.is_boolean()) expected("boolean");
      return;
    case Type::Enum: {
      // A non-string and an unlisted string fall through to the same message, which lists the
      // choices as "axis"|"inner"|"outer".
      if (v.is_string() && std::find(values_.begin(), values_.end(), v.get<std::string>()) != values_.end()) return;
      std::string list;
      for (const auto& s : values_) list += (list.empty() ? "" : "|") + ("\"" + s + "\"");
      fail("Invalid option: expected one of " + list);
      return;
    }
  }
}

std::string formatIssuePath(const std::vector<Json>& path) {
  static const std::regex plain("[A-Za-z_$][A-Za-z0-9_$]*");
  std::string out;
  for (const Json& p : path) {
    if (p.is_number()) {
      out += "[" + std::to_string(p.get<long long>()) + "]";
    } else {
      const std::string key = p.get<std::string>();
      // Plain keys are joined with dots, without one at the start, so "polygon", 2, "x" becomes
      // polygon[2].x. Other keys are quoted as JSON, which keeps a dot or bracket inside a key
      // apart from the path's own.
      if (std::regex_match(key, plain))
        out += (out.empty() ? "" : ".") + key;
      else
        out += "[" + writeJson(Json(key), 0) + "]";
    }
  }
  return out;
}

std::string formatIssues(std::vector<SchemaIssue> issues) {
  // Stable, so issues of equal depth keep the order in which validation found them. The list is a
  // copy, and the caller's order is untouched.
  std::stable_sort(issues.begin(), issues.end(),
                   [](const SchemaIssue& a, const SchemaIssue& b) { return a.path.size() < b.path.size(); });
  std::string out;
  for (const SchemaIssue& i : issues) {
    if (!out.empty()) out += "\n";
    out += "✖ " + i.message;
    if (!i.path.empty()) out += "\n  → at " + formatIssuePath(i.path);
  }
  return out;
}

}  // namespace harv
