#pragma once
// Dash patterns in paper mm (an empty pattern is a solid line).
#include <string_view>
#include <vector>

namespace harv {

using DashPattern = std::vector<double>;

// The line types of the drafting elements (`lineType`).
namespace linetype {
inline const DashPattern solid{};
inline const DashPattern dashed{3, 1.5};
inline const DashPattern dashdot{6, 1.2, 0.6, 1.2};
inline const DashPattern dotted{0.5, 1};
}  // namespace linetype

// The fixed patterns of the view generators.
namespace dashes {
inline const DashPattern gridAxis{6, 1.2, 1, 1.2};
inline const DashPattern sectionLine{8, 1.5, 1.5, 1.5};
inline const DashPattern elevationReference{2, 2};
inline const DashPattern hidden{3, 1.5};  // beams overhead, walls below
inline const DashPattern roofOutline{4, 2};
inline const DashPattern valley{1.5, 0.8};
inline const DashPattern otherStoreyOpening{2, 1};
inline const DashPattern stackedOpening{2, 1.2};
inline const DashPattern groundLine{6, 1.5};
}  // namespace dashes

// The pattern of a `lineType` ("solid", "dashed", "dashdot", "dotted"); solid for anything else.
const DashPattern& lineTypeDash(std::string_view lineType);

}  // namespace harv
