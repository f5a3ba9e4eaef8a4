#pragma once
// The element validator: field lists per kind, the whole-element walk and type keeping.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"

namespace harv {

// Value classes of the field lists.
enum class FieldClass {
  Coordinate,  // -10,000,000 ... 10,000,000
  Level,       // heights and offsets: -1,000,000 ... 1,000,000
  Size,        // > 0, at most 10,000,000
  Thickness,   // 0 ... 1,000,000
  Angle,       // -36,000 ... 36,000
  Reference,   // text of at least one character
  Pen,         // integer 0 ... 255
  Point,       // {x, y} with coordinates
  Points,      // list of points, at least `minCount`
  Enum,        // one of `values`
  Text,
  Number,      // `min` ... `max`
  Integer,     // whole number `min` ... `max`
  Boolean,
  Record,      // a record checked by `fields`
  List,        // a list, at most `maxCount` entries (0 = any), each checked by `fields` when given
};

struct FieldSpec {
  std::string name;
  FieldClass cls = FieldClass::Number;
  bool optional = false;
  double min = 0, max = 0;
  int minCount = 0;
  int maxCount = 0;
  std::vector<std::string> values;
  std::vector<FieldSpec> fields;
};
using FieldList = std::vector<FieldSpec>;

enum class ValidationMode { Lenient, Strict };

// Registers the field list of a kind. Core kinds are checked in both modes, others only in
// strict mode. Features register their kinds at start-up; a later registration replaces.
void registerKindFields(std::string_view kind, FieldList fields, bool core = false);
// True when the kind has a field list ("strict schema").
bool hasKindFields(std::string_view kind);
const FieldList* kindFields(std::string_view kind);

// Problems of an element, empty when valid. With `previous`, each field must also keep its
// value class. At most 6 field-list problems are reported; duplicates are removed.
std::vector<std::string> validateElement(const Json& element, const Json* previous = nullptr,
                                         ValidationMode mode = ValidationMode::Lenient);

// Only the type-keeping problems of a change.
std::vector<std::string> typeKeepingProblems(const Json& element, const Json& previous);

}  // namespace harv
