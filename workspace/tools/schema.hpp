#pragma once
// Argument schemas of the tools: one description validates the JSON arguments of a call and
// is advertised to AI clients as JSON Schema.
#include <memory>
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"

namespace harv {

// One validation problem: where (keys and list positions) and what.
struct SchemaIssue {
  std::vector<Json> path;  // texts for keys, numbers for list positions
  std::string message;
};

class Schema {
 public:
  enum class Type { Any, Object, Array, String, Number, Integer, Boolean, Enum };
  struct Property;

  static Schema any();
  static Schema object(std::vector<Property> properties);
  static Schema array(Schema items);
  static Schema string();
  static Schema number();
  static Schema integer();
  static Schema boolean();
  static Schema enumOf(std::vector<std::string> values);
  // {x, y} in mm.
  static Schema point();

  Schema& describe(std::string text);
  Schema& min(double v);
  Schema& max(double v);
  Schema& minItems(std::size_t n);
  Schema& maxItems(std::size_t n);
  Schema& maxLength(std::size_t n);
  // Extra keys of an object are refused instead of ignored.
  Schema& strict();

  Type type() const { return type_; }
  // The JSON Schema of this description (no "$schema" key).
  Json toJsonSchema() const;
  // Appends the problems of `value`; none when it is valid.
  void validate(const Json& value, std::vector<SchemaIssue>& issues, std::vector<Json> path = {}) const;

 private:
  static std::string expectedName(Type t);

  Type type_ = Type::Any;
  std::string description_;
  bool hasMin_ = false, hasMax_ = false, strict_ = false;
  double min_ = 0, max_ = 0;
  std::size_t minItems_ = 0, maxItems_ = 0, maxLength_ = 0;
  std::vector<std::string> values_;
  std::vector<Property> properties_;
  std::shared_ptr<Schema> items_;
};

struct Schema::Property {
  std::string name;
  Schema schema;
  bool required = true;
};

// A required (or optional) property of an object schema.
Schema::Property req(std::string name, Schema s);
Schema::Property opt(std::string name, Schema s);

// "✖ <message>" lines, each followed by "  → at <path>" when it has one, deepest paths last.
std::string formatIssues(std::vector<SchemaIssue> issues);
// `a.b[2]["not plain"]`
std::string formatIssuePath(const std::vector<Json>& path);

}  // namespace harv
