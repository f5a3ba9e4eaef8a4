/*
 * Checks and reads single fields of a host command's JSON arguments. The typed readers all look
 * the field up through find, test its type and hand any mismatch to refuse, which throws. Null
 * arguments behave like an empty object: required fields are refused and optional ones have no
 * value.
 */
#include "host/command_args.hpp"

#include <nlohmann/json.hpp>

namespace harv::host {

namespace {

// `as` brings its own leading space, or is empty when any type will do. Example: Host command
// "claude_cli" needs the field "action" as text.
[[noreturn]] void refuse(std::string_view command, std::string_view field, std::string_view as) {
  throw HostError("Host command \"" + std::string(command) + "\" needs the field \"" +
                  std::string(field) + "\"" + std::string(as) + ".");
}

// The pointer leads into args; nullptr means that the field is absent. A field holding null is
// found.
const Json* find(const Json& args, std::string_view command, std::string_view field) {
  requireObject(args, command);
  // Only null gets this far without being an object.
  if (!args.is_object()) return nullptr;
  auto it = args.find(field);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

void requireObject(const Json& args, std::string_view command) {
  if (!args.is_object() && !args.is_null())
    throw HostError("Host command \"" + std::string(command) +
                    "\" needs its arguments as a JSON object.");
}

const Json& anyField(const Json& args, std::string_view command, std::string_view field) {
  const Json* v = find(args, command, field);
  if (!v) refuse(command, field, "");
  return *v;
}

// Returns a reference to the string inside args, without a copy, so it is valid only while args
// lives unchanged.
const std::string& textField(const Json& args, std::string_view command, std::string_view field) {
  const Json* v = find(args, command, field);
  if (!v || !v->is_string()) refuse(command, field, " as text");
  return v->get_ref<const std::string&>();
}

std::optional<std::string> optionalTextField(const Json& args, std::string_view command,
                                             std::string_view field) {
  const Json* v = find(args, command, field);
  if (!v || v->is_null()) return std::nullopt;
  // A value of another type is refused, not treated as missing.
  if (!v->is_string()) refuse(command, field, " as text");
  return v->get<std::string>();
}

bool boolField(const Json& args, std::string_view command, std::string_view field) {
  const Json* v = find(args, command, field);
  if (!v || !v->is_boolean()) refuse(command, field, " as true or false");
  return v->get<bool>();
}

std::vector<std::string> textListField(const Json& args, std::string_view command,
                                       std::string_view field) {
  const Json* v = find(args, command, field);
  if (!v || !v->is_array()) refuse(command, field, " as a list of texts");
  std::vector<std::string> out;
  out.reserve(v->size());
  // One item of the wrong type refuses the whole list. An empty list is accepted.
  for (const Json& item : *v) {
    if (!item.is_string()) refuse(command, field, " as a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace harv::host
