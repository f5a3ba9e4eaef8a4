/*
 * Applies Info Box changes by parsing each wall, letting a callback alter the Wall value, and
 * writing back the differences through writeWall. Most setters pass a short callback to editWalls.
 * setWallTopMode and setWallBottomToTop go wall by wall instead, because their results depend on
 * heights measured before the edit.
 */
#include "workspace/model/wall_edits.hpp"

#include <algorithm>
#include <functional>

#include "workspace/model/element_edit.hpp"
#include "workspace/model/wall.hpp"
#include "workspace/model/wall_heights.hpp"

namespace harv {
namespace {

// Changes each wall's record: the top record made first when missing, then `change`, which
// may write the record itself in steps (fields new to the element go after the others in the
// order they are written).
void editWallElements(Draft& draft, const WallIds& ids,
                      const std::function<void(Json& element, Wall&)>& change) {
  for (const std::string& id : ids) {
    const Json* el = draft.element(id);
    if (!el || !isWall(*el)) continue;
    draft.editElement(id, [&](Json& element) {
      Wall wall = *readWall(element);
      // Callbacks dereference `w.top` without a check, so it must exist by now. Writing it at once
      // also puts "top" ahead of any key the callback adds, such as a first buildUp.
      if (!wall.top) {
        wall.top = WallTop{};
        writeWall(element, wall);
      }
      change(element, wall);
      writeWall(element, wall);
    });
  }
}

void editWalls(Draft& draft, const WallIds& ids, const std::function<void(Wall&)>& change) {
  editWallElements(draft, ids, [&](Json&, Wall& wall) { change(wall); });
}

// The wall's highest top above its story's FL.
double topAboveFloor(const Project& project, const Json& element, const Wall& wall) {
  // Taking bottomOffset off the bottom gives the FL: with a bottom at 3200, an offset of 200 and a
  // top at 5700, the result is 5700 - 3000 = 2700.
  return wallTopRange(project, element).second - (wallBottom(project, element) - wall.bottomOffset);
}

}  // namespace

void setWallBuildUp(Draft& draft, const WallIds& ids, const std::string& buildUp) {
  editWalls(draft, ids, [&](Wall& w) { w.buildUp = buildUp; });
}

// The ends `a` and `b` keep their coordinates; what changes is which line of the wall they
// describe.
void setWallRef(Draft& draft, const WallIds& ids, const std::string& ref) {
  editWalls(draft, ids, [&](Wall& w) { w.ref = ref; });
}

void setWallLength(Draft& draft, const WallIds& ids, double length) {
  length = std::max(length, kMinTypedWallLength);
  editWalls(draft, ids, [&](Wall& w) {
    // Without two distinct ends there is no direction to move `b` along.
    if (!w.hasEnds() || w.length() <= 0) return;
    w.b = *w.a + unit(*w.b - *w.a) * length;
  });
  // A shorter wall must not leave its doors and windows sticking out past its end.
  clampOpenings(draft, ids);
}

void setWallTopMode(Draft& draft, const WallIds& ids, const std::string& mode,
                    const std::string& story) {
  for (const std::string& id : ids) {
    const Json* el = draft.element(id);
    if (!el || !isWall(*el)) continue;
    // Copies of the element and project keep the measurement below on the state before this wall's
    // edit.
    const Json before = *el;
    const Project project = draft.project();
    editWallElements(draft, {id}, [&](Json& element, Wall& w) {
      WallTop& top = *w.top;
      if (!top.height) {
        // The height is measured under the old mode. A wall on FL 0 linked to a story at 3000 with
        // offset -200 stores 2800. Writing height and offset in separate steps fixes their key
        // order when both are new.
        top.height = topAboveFloor(project, before, *readWall(before));
        writeWall(element, w);
      }
      if (!top.offset) {
        top.offset = 0;
        writeWall(element, w);
      }
      top.mode = mode;
      top.story = mode == "story" ? story : std::string();
    });
  }
}

// The offset is stored in any mode, though wallTopProfile ignores it in "height" mode.
void setWallTopOffset(Draft& draft, const WallIds& ids, double offset) {
  editWalls(draft, ids, [&](Wall& w) { w.top->offset = offset; });
}

void setWallHeight(Draft& draft, const WallIds& ids, double height) {
  editWalls(draft, ids, [&](Wall& w) { w.top->height = height; });
}

void setWallTopCutToObjects(Draft& draft, const WallIds& ids, bool on) {
  editWalls(draft, ids, [&](Wall& w) { w.top->objects = on; });
}

void setWallBottomToTop(Draft& draft, const WallIds& ids, double height) {
  for (const std::string& id : ids) {
    const Json* el = draft.element(id);
    if (!el || !isWall(*el)) continue;
    const Json before = *el;
    const Project project = draft.project();
    const Wall wall = *readWall(before);
    // With the top at 5700 and the bottom at 3200, asking for 2600 gives a delta of 100, so a
    // linked top's offset of -200 becomes -100.
    const double delta = height - (wallTopRange(project, before).second - wallBottom(project, before));
    editWalls(draft, {id}, [&](Wall& w) {
      if (wall.topOrNone().mode == "story") {
        w.top->offset = w.top->offsetOr0() + delta;
        w.onFrame = false;
      } else {
        w.top->height = w.top->height.value_or(0) + delta;
      }
    });
  }
}

void setWallOnFrame(Draft& draft, const WallIds& ids, bool on) {
  editWalls(draft, ids, [&](Wall& w) { w.onFrame = on; });
}

// In "height" and "story" modes the top does not depend on bottomOffset, so raising the bottom by
// 200 shortens the wall by 200. In "roof" mode the fallback top rises with it.
void setWallBottom(Draft& draft, const WallIds& ids, double bottomOffset) {
  editWalls(draft, ids, [&](Wall& w) {
    w.bottomOffset = bottomOffset;
    w.onFrame = false;
  });
}

void setWallStructure(Draft& draft, const WallIds& ids, const std::string& role) {
  editWalls(draft, ids, [&](Wall& w) { w.structure = role; });
}

}  // namespace harv
