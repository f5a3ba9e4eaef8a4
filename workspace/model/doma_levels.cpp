/*
 * Puts the unlocked doma rooms of the lowest story on one project-wide level, as a derived update
 * that registerModelUpdates hooks into the "floorFinish" slot: room ids are picked first, then the
 * level is computed once and written where the stored one differs.
 */
#include "workspace/model/doma_levels.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/model/auto_dimensions.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/model_features.hpp"

namespace harv {
namespace {

// All three conditions must hold: a `doma` object, no topLocked flag and the lowest story.
// followDomaLevels relies on the first when it reads `doma` unchecked.
bool followsFoundation(const Json& room, std::string_view lowest) {
  auto doma = room.find("doma");
  return doma != room.end() && doma->is_object() && !flagField(*doma, "topLocked") &&
         textField(room, "story") == lowest;
}

}  // namespace

double defaultDomaTop(const Project& project) { return stemTopBelowFloor(project); }

void followDomaLevels(DerivedContext& ctx) {
  const auto stories = storiesByLevel(ctx.draft.project());
  if (stories.empty()) return;
  const std::string lowest = storyId(*stories.front());
  std::vector<std::string> rooms;
  for (const std::string& id : ctx.index().idsOfKind("zone"))
    if (const Json* room = ctx.draft.element(id); room && followsFoundation(*room, lowest))
      rooms.push_back(id);
  // The frame levels read every slab: only worth it when a room follows them.
  if (rooms.empty()) return;
  const double top = defaultDomaTop(ctx.draft.project());
  for (const std::string& id : rooms) {
    const Json& doma = ctx.draft.element(id)->at("doma");
    auto it = doma.find("top");
    // A missing or non-numeric top fails this test and is written, while an equal one causes no
    // edit.
    if (it != doma.end() && it->is_number() && it->get<double>() == top) continue;
    ctx.draft.editElement(id, [&](Json& room) { setNumber(room["doma"], "top", top); });
  }
}

void registerModelUpdates() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerModelFeatures();
    derivedUpdates().fill("floorFinish", followDomaLevels);
    registerAutoDimensionUpdate();
  });
}

}  // namespace harv
