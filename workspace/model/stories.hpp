#pragma once
// The stories of the building: floor levels, floor-to-floor heights, ceilings, 管柱 post
// lengths, adding and deleting stories.
//
// Every operation works on a Draft, so the store's `apply` (one undo step with the label
// beside it) and the tool session run the very same rules. An operation returns what the
// user is told (empty when there is nothing to say) or throws StoryRefusal.
//
// Stories are kept at least kStoryClearance apart: a floor level never reaches, passes or
// shares the level of a neighbour, whichever operation moves it.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// Undo labels of the story operations.
inline constexpr std::string_view kLabelStoryLevel = "Story level";
inline constexpr std::string_view kLabelStoryHeight = "Story height";
inline constexpr std::string_view kLabelAddStoryAbove = "Add story above";
inline constexpr std::string_view kLabelAddStoryBelow = "Add story below";
inline constexpr std::string_view kLabelRenameStory = "Rename story";
inline constexpr std::string_view kLabelStoryCeiling = "Story ceiling height";
inline constexpr std::string_view kLabelPostLength = "Post length";
inline constexpr std::string_view kLabelDeleteStory = "Delete story";

// The smallest distance between two floor levels, mm.
inline constexpr double kStoryClearance = 1000;
// Height of a story made by adding above or below, and the ceiling of a basement.
inline constexpr double kNewStoryHeight = 2800;
inline constexpr double kDefaultCeilingHeight = 2400;

// A story operation that cannot be made; what() is the message for the user.
class StoryRefusal : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// ---- reading ----
std::string storyId(const Json& story);
std::string storyName(const Json& story);
double storyElevation(const Json& story);
double storyHeight(const Json& story);
// `ceiling.height`, kDefaultCeilingHeight when missing.
double storyCeiling(const Json& story);
// The stories sorted by floor level, lowest first (equal levels keep their list order).
std::vector<const Json*> storiesByLevel(const Project& project);
// The story just above / below by floor level, or nullptr.
const Json* storyAbove(const Project& project, std::string_view id);
const Json* storyBelow(const Project& project, std::string_view id);
// The record of a story; throws StoryRefusal "No story "{id}"." when there is none.
const Json& requireStoryRecord(const Project& project, std::string_view id);

// ---- operations (the undo label of each is beside it) ----

// kLabelStoryLevel. Sets the FL, kept kStoryClearance from the story below and, unless
// `moveAbove`, from the story above; rounded to whole mm. Drops the `post` of the story
// below; with `moveAbove` the stories above move by the same amount. The message says when
// the level was kept from a neighbour.
std::string setStoryLevel(Draft& draft, std::string_view id, double elevation, bool moveAbove);
// kLabelStoryHeight. Sets the height and drops this story's `post`. With a story above, that
// story's FL becomes FL + height under the rules of setStoryLevel (all stories above move
// along with `moveAbove`); the message is setStoryLevel's.
std::string setStoryHeight(Draft& draft, std::string_view id, double height, bool moveAbove);
// A story made by addStoryAbove / addStoryBelow, and what the user is told.
struct AddedStory {
  std::string id;
  std::string message;
};
// kLabelAddStoryAbove. A story "New" (renamed by position, see renameByPosition) at this
// story's FL + height, 2,800 high, with this story's ceiling. With `moveAbove` the stories
// above rise by 2,800; without, the new story is kept kStoryClearance below the next one,
// and refused when the next one is less than twice that higher.
AddedStory addStoryAbove(Draft& draft, std::string_view id, bool moveAbove, const NewId& newId);
// kLabelAddStoryBelow. A basement "B1" 2,800 below the lowest FL, 2,800 high, ceiling 2,400,
// then the renaming by position.
AddedStory addStoryBelow(Draft& draft, const NewId& newId);
// A story `name` at `elevation` (default: on top, at the top story's FL + height but at least
// kStoryClearance above it), 2,800 high (on top) with a ceiling of 2,400. Refused when the level is
// within kStoryClearance of another story or the name is empty.
AddedStory createStory(Draft& draft, std::string_view name, std::optional<double> elevation,
                       const NewId& newId);
// kLabelRenameStory. The name without surrounding blanks; refused when empty.
void renameStory(Draft& draft, std::string_view id, std::string_view name);
// kLabelStoryCeiling.
void setStoryCeiling(Draft& draft, std::string_view id, double height);
// kLabelPostLength. Nullopt ("manual") removes `post`.
void setStoryPost(Draft& draft, std::string_view id, std::optional<double> post);
// The post lengths offered: 2805, 2905, 3005 and the current one, ascending.
std::vector<double> postChoices(const Json& story);

// Stories named "1F", "2F"…, "B1", "B2"… or "New" take the name of their place: the first
// story with FL ≥ 0 and those above are "1F", "2F"…, those below "B1" (just below), "B2"….
void renameByPosition(Draft& draft);
// Sets the FL of the stories given (id → FL) as they are, then recomputes the heights: for
// the derived update that owns the levels while the timber-frame link is on.
void placeStories(Draft& draft, const std::vector<std::pair<std::string, double>>& elevations);
// Every story but the top one gets height = FL of the next story − its FL.
void recomputeHeights(Draft& draft);

// ---- deleting a story ----
struct StoryDeletion {
  std::string name;
  std::vector<std::string> removed;  // the story's elements and their dependants
  std::vector<std::string> fixed;    // elements whose top link became a fixed height
};
// Elements whose `story` is this one.
std::vector<std::string> elementsOnStory(const Project& project, std::string_view id);
// What the user confirms before deleting a story with elements; empty when it has none.
std::string deleteStoryConfirmText(const Project& project, std::string_view id);
// kLabelDeleteStory. Refused with "A project needs at least one story." for the only story.
// Tops linked to the story become fixed heights, the story's elements go with their
// dependants (the openings of its walls and the registry's dependents), the story is
// removed and the heights recomputed.
StoryDeletion deleteStory(Draft& draft, std::string_view id,
                          const FeatureRegistry& registry = features());

// ---- the current story ----
// The story to show after a change: `current` when it still exists; else the story whose FL
// is nearest to `oldElevation` (after an undo or redo), or the first story of the list when
// no level is given (after deleting the current story). Empty when there is no story.
std::string storyToShow(const Project& project, std::string_view current,
                        std::optional<double> oldElevation);

}  // namespace harv
