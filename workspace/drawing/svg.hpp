#pragma once
// The SVG form of a view, for the AI pictures and the sheet previews: one page in paper mm at
// the style's scale with an 8 mm margin, north up.
#include <string>
#include <string_view>

#include "workspace/drawing/primitive.hpp"
#include "workspace/drawing/style.hpp"

namespace harv {

// The page margin around a view's extent, paper mm.
inline constexpr double kViewMargin = 8;

// The font lists of texts.
inline constexpr const char* kSansFonts =
    "'BIZ UDPGothic','Yu Gothic',Meiryo,'Hiragino Sans','Hiragino Kaku Gothic ProN','Noto Sans CJK "
    "JP',"
    "'Segoe UI',sans-serif";
inline constexpr const char* kMonoFonts = "'Cascadia Mono',Consolas,monospace";

// The SVG document of a view: the primitives of shown layers (no frames marked "compact") on a
// page of (width ÷ S + 16) × (height ÷ S + 16) mm; model (x, y) lands at
// ((x − x0) ÷ S + 8, (y1 − y) ÷ S + 8). The view's title goes into <title> when set.
std::string viewToSvg(const ViewResult& view, const DrawingStyle& style);

// Text made safe inside XML content and attribute values: & < > " ' escaped, characters XML
// cannot hold dropped, invalid UTF-8 replaced by U+FFFD.
std::string xmlEscape(std::string_view text);

}  // namespace harv
