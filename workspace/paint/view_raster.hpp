#pragma once
// Views as PNG pictures for the tools: the rasteriser that the host gives render_plan, painted with
// QPainter (painter.hpp). Painting text needs a QGuiApplication; the host makes one in every
// mode (the window, --headless and `harvelo tool`, the last two on the offscreen platform).
#include <optional>
#include <string>

#include "workspace/drawing/primitive.hpp"
#include "workspace/drawing/style.hpp"

namespace harv {

// The view as PNG bytes `widthPx` wide, its height by the page's aspect, on white; nullopt with
// `whyNot` set ("No canvas. …" without a QGuiApplication, "The drawing could not be turned into a
// PNG. …", "PNG encoding failed. …", each ending "SVG is returned instead.").
std::optional<std::string> viewPng(const ViewResult& view, const DrawingStyle& style, int widthPx,
                                   std::string& whyNot);

}  // namespace harv
