#pragma once
// The answer of a modelling tool run as one edit of a session, as the tests compare it.
#include <string>
#include <string_view>

#include "workspace/tools/session.hpp"

namespace harv::testing {

// The first line of the answer of `op` run as the edit `label`, or "refused: <message>".
template <class Op>
std::string firstAnswerLine(ProjectSession& session, std::string_view label, Op&& op) {
  try {
    const std::string text = session.edit(std::string(label), op).content[0]["text"].template get<std::string>();
    return text.substr(0, text.find('\n'));
  } catch (const ToolRefusal& e) {
    return std::string("refused: ") + e.what();
  }
}

}  // namespace harv::testing
