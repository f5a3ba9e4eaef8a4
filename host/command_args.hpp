#pragma once
// Reading the argument record of a host command. A field that is missing or of the wrong type
// is refused with a HostError that names the command and the field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"

namespace harv::host {

// The field, of any type (null counts as present).
const Json& anyField(const Json& args, std::string_view command, std::string_view field);
const std::string& textField(const Json& args, std::string_view command, std::string_view field);
// Missing or null: no value.
std::optional<std::string> optionalTextField(const Json& args, std::string_view command,
                                             std::string_view field);
bool boolField(const Json& args, std::string_view command, std::string_view field);
std::vector<std::string> textListField(const Json& args, std::string_view command,
                                       std::string_view field);
// Refuses arguments that are neither an object nor null (null stands for "no arguments").
void requireObject(const Json& args, std::string_view command);

}  // namespace harv::host
