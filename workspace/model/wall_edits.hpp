#pragma once
// The changes the wall's Info Box makes to walls: build-up, reference line, length, top (mode,
// offset, height, cut to objects, the height from bottom to top), bottom, standing on the
// frame, structural role. Each works on a Draft (one undo step for the caller) over the walls
// `ids`; ids that are not walls are skipped. A wall without a top record gets an empty one
// first (the record the top fields live in).
#include <string>
#include <vector>

#include "workspace/doc/draft.hpp"

namespace harv {

using WallIds = std::vector<std::string>;

// The shortest wall a typed length makes, mm.
inline constexpr double kMinTypedWallLength = 10;

void setWallBuildUp(Draft& draft, const WallIds& ids, const std::string& buildUp);
// "outside", "core" or "inside".
void setWallRef(Draft& draft, const WallIds& ids, const std::string& ref);
// Moves `b` along the wall so it is `length` long (at least 10 mm); walls without a length
// stay. Doors and windows never stick out past the new end.
void setWallLength(Draft& draft, const WallIds& ids, double length);
// The top follows `mode` ("height", "roof", or "story" linked to `story`). The fields of the
// other modes stay as written, so switching back restores them; a top without a height takes
// the height the wall has now, one without an offset gets 0.
void setWallTopMode(Draft& draft, const WallIds& ids, const std::string& mode,
                    const std::string& story = {});
void setWallTopOffset(Draft& draft, const WallIds& ids, double offset);
void setWallHeight(Draft& draft, const WallIds& ids, double height);
void setWallTopCutToObjects(Draft& draft, const WallIds& ids, bool on);
// Bottom to top: the top moves by the difference from the wall's highest top — the offset of
// a linked top (the wall then leaves the frame), else the (fallback) height.
void setWallBottomToTop(Draft& draft, const WallIds& ids, double height);
void setWallOnFrame(Draft& draft, const WallIds& ids, bool on);
// The bottom above FL; the wall leaves the frame.
void setWallBottom(Draft& draft, const WallIds& ids, double bottomOffset);
// "load-bearing" or "non-bearing".
void setWallStructure(Draft& draft, const WallIds& ids, const std::string& role);

}  // namespace harv
