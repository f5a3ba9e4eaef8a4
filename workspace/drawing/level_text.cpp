#include "workspace/drawing/level_text.hpp"

#include "workspace/model/levels.hpp"

namespace harv {

std::string formatSignedLevel(double mm, std::string_view minus) {
  // The model's level texts round and group the digits; only the minus sign differs here.
  std::string text = levelNumber(mm, true);
  if (!text.empty() && text.front() == '-') text.replace(0, 1, minus);
  return text;
}

}  // namespace harv
