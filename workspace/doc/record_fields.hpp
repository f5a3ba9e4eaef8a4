#pragma once
// Reading and writing the fields of model records (stories, elements, profiles) without
// throwing on a missing or mistyped field.
#include <cmath>
#include <string>

#include "workspace/doc/json.hpp"

namespace harv {

// The text at `key`, or nullptr when the record has no text there (or is no record).
inline const std::string* textOf(const Json& record, const char* key) {
  auto it = record.find(key);  // end() for anything but a record
  return it != record.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

inline std::string textField(const Json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline double numberField(const Json& record, const char* key, double fallback) {
  auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

inline bool flagField(const Json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

// Whole millimetres are written as integers, so a file keeps "2850" rather than "2850.0"
// (and never "-0.0").
inline Json mmValue(double v) {
  if (v == std::round(v) && std::abs(v) < 1e15) return static_cast<long long>(v);
  return v;
}

// Sets a number field unless it already holds that value.
inline void setNumber(Json& record, const char* key, double v) {
  auto it = record.find(key);
  if (it != record.end() && it->is_number() && it->get<double>() == v) return;
  record[key] = mmValue(v);
}

}  // namespace harv
