#pragma once
// The modelling guide for AI clients, served as the `guide` tool and as MCP resources.
#include <optional>
#include <string>

#include "workspace/doc/json.hpp"

namespace harv {

class Guide {
 public:
  Guide();  // the built-in guide
  // The index: the title line, one "- <id>: <title>" line per topic and how to read one.
  std::string index() const;
  // "# <title> (guide v1.0)" and the text; nullopt for an unknown id.
  std::optional<std::string> topic(const std::string& id) const;
  // What the `guide` tool answers for a topic argument (empty: index + start).
  std::string answer(const std::string& topicArg) const;
  Json resources() const;
  std::optional<std::string> resourceText(const std::string& uri) const;

 private:
  std::string body(const Json& t) const;
  const Json* find(const std::string& id) const;
  const Json& topics_;
};

}  // namespace harv
