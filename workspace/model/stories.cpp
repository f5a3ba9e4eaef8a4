/*
 * Reads the stories of a project and edits them in a draft: levels, heights, names, ceilings,
 * adding and deleting. The floor levels lead, and the height of each story but the top one is
 * worked out from the gap to the next by recomputeHeights, which operations that change levels or
 * the set of stories call last. Operations check their input first and throw StoryRefusal before
 * touching the draft. Where a level can be adjusted instead of refused, they apply the nearest
 * allowed one and return a message. Values needed after an edit are copied out beforehand, since
 * the records read belong to the project value from before it.
 */
#include "workspace/model/stories.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// Stands for a missing limit when there is no neighbour on that side.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The clearance as the messages print it. It is a text of its own, not derived from
// kStoryClearance, so the two have to change together.
const std::string kClearanceText = "1,000";

// Gives the first entry with the id, or null. The pointer looks into the list and must not be kept
// across adding or erasing entries; callers that use it unchecked have made sure of the id
// beforehand.
Json* entryOf(Json& list, std::string_view id) {
  for (Json& s : list)
    if (s.is_object() && textField(s, "id") == id) return &s;
  return nullptr;
}

void editStories(Draft& draft, const std::function<void(Json&)>& change) {
  draft.edit("stories", [&](Json& list) {
    // Anything but an array is replaced by an empty one, so the changes can loop over the list and
    // append to it.
    if (!list.is_array()) list = Json::array();
    change(list);
  });
}

// Returned to the caller when the wanted level lies under the lower limit; the operation itself
// still goes through.
std::string keptBelow() {
  return fill(tr("Floor level kept {mm} mm from the story below (tick \"move the stories above\" "
                 "to raise them "
                 "together)."),
              {{"mm", kClearanceText}});
}

std::string keptAbove() {
  return fill(tr("Floor level kept {mm} mm from the story above (tick \"move the stories above\" "
                 "to raise them "
                 "together)."),
              {{"mm", kClearanceText}});
}

// The place of a story in the level order.
struct Place {
  std::vector<std::string> ids;  // lowest first
  std::size_t index = 0;
};

// The id must exist: for an unknown one the index stays 0 and would point at the lowest story. The
// ids are copies, so they remain usable while the draft is being edited.
Place placeOf(const Project& project, std::string_view id) {
  Place place;
  for (const Json* s : storiesByLevel(project)) {
    if (storyId(*s) == id) place.index = place.ids.size();
    place.ids.push_back(storyId(*s));
  }
  return place;
}

// The id must belong to a story, as the result of the lookup is used unchecked.
double elevationOf(const Project& project, const std::string& id) {
  return storyElevation(*findStory(project, id));
}

// "1F", "12F", "B3" or "New": names that follow the story's place.
bool positionalName(const std::string& name) {
  auto digitsOnly = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (name == "New") return true;
  if (name.size() >= 2 && name.back() == 'F' &&
      digitsOnly(std::string_view(name).substr(0, name.size() - 1)))
    return true;
  return name.size() >= 2 && name.front() == 'B' && digitsOnly(std::string_view(name).substr(1));
}

Json newStory(const std::string& id, const char* name, double elevation, Json ceiling) {
  Json s = Json::object();
  s["id"] = id;
  s["name"] = name;
  s["elevation"] = mmValue(elevation);
  // Provisional: recomputeHeights replaces it unless the new story ends up on top.
  s["height"] = mmValue(kNewStoryHeight);
  s["ceiling"] = std::move(ceiling);
  return s;
}

}  // namespace

// ---- reading ----

std::string storyId(const Json& story) { return textField(story, "id"); }
std::string storyName(const Json& story) { return textField(story, "name"); }
double storyElevation(const Json& story) { return numberField(story, "elevation", 0); }
double storyHeight(const Json& story) { return numberField(story, "height", 0); }

double storyCeiling(const Json& story) {
  auto it = story.find("ceiling");
  return it != story.end() && it->is_object() ? numberField(*it, "height", kDefaultCeilingHeight)
                                              : kDefaultCeilingHeight;
}

// The pointers look into the project's own list, so they last only as long as that value. Entries
// without an id are left out, and stories at the same level keep their list order.
std::vector<const Json*> storiesByLevel(const Project& project) {
  std::vector<const Json*> sorted;
  const Json& list = stories(project);
  if (list.is_array())
    for (const Json& s : list)
      if (s.is_object() && !storyId(s).empty()) sorted.push_back(&s);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
    return storyElevation(*a) < storyElevation(*b);
  });
  return sorted;
}

// Null for the top story and for an unknown id alike.
const Json* storyAbove(const Project& project, std::string_view id) {
  const auto sorted = storiesByLevel(project);
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    if (storyId(*sorted[i]) == id) return sorted[i + 1];
  return nullptr;
}

const Json* storyBelow(const Project& project, std::string_view id) {
  const auto sorted = storiesByLevel(project);
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (storyId(*sorted[i]) == id) return sorted[i - 1];
  return nullptr;
}

const Json& requireStoryRecord(const Project& project, std::string_view id) {
  const Json* s = findStory(project, id);
  if (!s) throw StoryRefusal(fill(tr("No story \"{id}\"."), {{"id", std::string(id)}}));
  return *s;
}

// ---- heights and names ----

void recomputeHeights(Draft& draft) {
  // Levels 0, 3000 and 5900 give heights 3000 and 2900; the top story has nothing above it to
  // measure to and keeps its stored height. The results are collected first, so the edit does not
  // read the list it is changing.
  const auto sorted = storiesByLevel(draft.project());
  std::vector<std::pair<std::string, double>> heights;  // every story but the top one
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    heights.emplace_back(storyId(*sorted[i]),
                         storyElevation(*sorted[i + 1]) - storyElevation(*sorted[i]));
  editStories(draft, [&](Json& list) {
    for (const auto& [id, h] : heights) setNumber(*entryOf(list, id), "height", h);
  });
}

// Ids that match no story are skipped. The levels are taken as given, with no clearance check.
void placeStories(Draft& draft, const std::vector<std::pair<std::string, double>>& elevations) {
  editStories(draft, [&](Json& list) {
    for (const auto& [id, fl] : elevations)
      if (Json* s = entryOf(list, id)) setNumber(*s, "elevation", fl);
  });
  recomputeHeights(draft);
}

void renameByPosition(Draft& draft) {
  const auto sorted = storiesByLevel(draft.project());
  // The first story at level 0 or higher is 1F. Levels -3000, 0 and 2900 give places -1, 0 and 1,
  // so B1, 1F and 2F. With basements only, ground is the end of the list, and two of them become
  // B2 and B1.
  const auto ground = std::find_if(sorted.begin(), sorted.end(),
                                   [](const Json* s) { return storyElevation(*s) >= 0; });
  const auto groundIndex = static_cast<long>(ground - sorted.begin());
  std::vector<std::pair<std::string, std::string>> names;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // A story named by hand is skipped but still takes up a place, so the one above it is numbered
    // as if it had been counted.
    if (!positionalName(storyName(*sorted[i]))) continue;
    const long place = static_cast<long>(i) - groundIndex;
    names.emplace_back(storyId(*sorted[i]),
                       place >= 0 ? std::to_string(place + 1) + "F" : "B" + std::to_string(-place));
  }
  editStories(draft, [&](Json& list) {
    for (const auto& [id, name] : names) (*entryOf(list, id))["name"] = name;
  });
}

// ---- operations ----

std::string setStoryLevel(Draft& draft, std::string_view id, double elevation, bool moveAbove) {
  const Json& story = requireStoryRecord(draft.project(), id);
  if (!std::isfinite(elevation)) throw StoryRefusal(tr("A floor level must be a number (mm)."));
  const double old = storyElevation(story);
  const Place place = placeOf(draft.project(), id);
  const bool hasBelow = place.index > 0;
  const bool hasAbove = place.index + 1 < place.ids.size();
  // Rounding the lower limit up and the upper one down keeps the clearance for fractional levels:
  // with a clearance of 1000, a story below at 0.4 gives a limit of 1001. When the stories above
  // move along, there is no upper limit.
  const double lo =
      hasBelow
          ? std::ceil(elevationOf(draft.project(), place.ids[place.index - 1]) + kStoryClearance)
          : -kInf;
  const double hi =
      hasAbove && !moveAbove
          ? std::floor(elevationOf(draft.project(), place.ids[place.index + 1]) - kStoryClearance)
          : kInf;

  double fl = std::round(elevation);
  std::string message;
  if (fl < lo || fl > hi) {
    message = fl < lo ? keptBelow() : keptAbove();
    // Neighbours already closer than the clearance leave no room: the story stays put.
    fl = lo <= hi ? std::clamp(fl, lo, hi) : old;
  }
  // Taken after clamping, so the stories above move by what this one really moved. Going from 3000
  // to 3500 takes a story at 6000 to 6500 and keeps the gap between them.
  const double delta = fl - old;

  editStories(draft, [&](Json& list) {
    setNumber(*entryOf(list, id), "elevation", fl);
    // The height of the story below ends at this level, so the post length recorded for it is
    // dropped.
    if (hasBelow) entryOf(list, place.ids[place.index - 1])->erase("post");
    if (moveAbove && delta != 0)
      for (std::size_t i = place.index + 1; i < place.ids.size(); ++i) {
        Json& s = *entryOf(list, place.ids[i]);
        setNumber(s, "elevation", storyElevation(s) + delta);
      }
  });
  recomputeHeights(draft);
  return message;
}

std::string setStoryHeight(Draft& draft, std::string_view id, double height, bool moveAbove) {
  const Json& story = requireStoryRecord(draft.project(), id);
  if (!std::isfinite(height) || height <= 0)
    throw StoryRefusal(tr("A story height must be a positive number (mm)."));
  // Both the level and the id above are copied before the edit, while the records they come from
  // are still current.
  const double fl = storyElevation(story);
  const Json* above = storyAbove(draft.project(), id);
  const std::string aboveId = above ? storyId(*above) : std::string();
  editStories(draft, [&](Json& list) {
    Json& s = *entryOf(list, id);
    // Final only for the top story. Otherwise setStoryLevel moves the story above and the height
    // is worked out again from the levels: with a clearance of 1000, asking for 500 puts the story
    // above 1000 higher, and the height becomes 1000.
    setNumber(s, "height", height);
    s.erase("post");
  });
  // The story above stands on this one's height: moving it is a level change with its rules.
  if (aboveId.empty()) return {};
  return setStoryLevel(draft, aboveId, fl + height, moveAbove);
}

AddedStory addStoryAbove(Draft& draft, std::string_view id, bool moveAbove, const NewId& newId) {
  const Json& story = requireStoryRecord(draft.project(), id);
  const double base = storyElevation(story);
  const Json ceiling = story.contains("ceiling") && story["ceiling"].is_object()
                           ? story["ceiling"]
                           : Json{{"height", kDefaultCeilingHeight}};
  const Place place = placeOf(draft.project(), id);
  const std::vector<std::string> above(place.ids.begin() + static_cast<long>(place.index) + 1,
                                       place.ids.end());

  const double shift = moveAbove ? kNewStoryHeight : 0;
  // The new level has to clear the story under it and, after any shift, the one over it. With a
  // clearance of 1000, a base of 0 and the next story at 1900, the limits are 1000 and 900, so
  // there is no room. With the next at 3000 they are 1000 and 2000, and a base height of 3000 is
  // cut back to 2000 with a message.
  const double lo = std::ceil(base + kStoryClearance);
  const double hi =
      above.empty()
          ? kInf
          : std::floor(elevationOf(draft.project(), above.front()) + shift - kStoryClearance);
  if (lo > hi)
    throw StoryRefusal(
        fill(tr("No room for a story above {story}: the story above is less than {mm} mm higher. "
                "Tick \"move the stories above\" to make room."),
             {{"story", storyName(story)}, {"mm", "2,000"}}));
  double fl = std::round(base + storyHeight(story));
  AddedStory added;
  if (fl < lo || fl > hi) {
    added.message = fl < lo ? keptBelow() : keptAbove();
    fl = std::clamp(fl, lo, hi);
  }
  added.id = newId("s");
  editStories(draft, [&](Json& list) {
    // The upper stories are moved before the new one is appended, because appending may invalidate
    // references into the list.
    for (const std::string& upper : above) {
      Json& s = *entryOf(list, upper);
      setNumber(s, "elevation", storyElevation(s) + shift);
    }
    list.push_back(newStory(added.id, "New", fl, ceiling));
  });
  // "New" counts as a positional name, so the story gets its number here and those above it move
  // up: inserted over 1F, it becomes 2F and the old 2F becomes 3F. This has to follow the
  // insertion, as must the heights.
  renameByPosition(draft);
  recomputeHeights(draft);
  return added;
}

AddedStory addStoryBelow(Draft& draft, const NewId& newId) {
  const auto sorted = storiesByLevel(draft.project());
  // In a project without stories the new one is placed as if the lowest stood at 0.
  const double lowest = sorted.empty() ? 0 : storyElevation(*sorted.front());
  AddedStory added;
  added.id = newId("s");
  editStories(draft, [&](Json& list) {
    // "B1" only marks the name as positional; renameByPosition then sets the one that fits the
    // level, which is 1F if the story still lies at 0 or higher.
    list.push_back(newStory(added.id, "B1", lowest - kNewStoryHeight,
                            Json{{"height", kDefaultCeilingHeight}}));
  });
  renameByPosition(draft);
  recomputeHeights(draft);
  return added;
}

AddedStory createStory(Draft& draft, std::string_view name, std::optional<double> elevation,
                       const NewId& newId) {
  const std::string clean = trimmed(name);
  if (clean.empty()) throw StoryRefusal(tr("A story needs a name."));
  if (elevation && !std::isfinite(*elevation))
    throw StoryRefusal(tr("A floor level must be a number (mm)."));
  const auto sorted = storiesByLevel(draft.project());
  // Without a level the story goes on top of the highest one, or at 0 if it is the first. Taking
  // at least the clearance covers a top story whose height is missing or small: at 3000 with
  // height 0 and a clearance of 1000, the new level is 4000.
  double fl = 0;
  if (elevation)
    fl = std::round(*elevation);
  else if (!sorted.empty())
    fl = std::round(storyElevation(*sorted.back()) +
                    std::max(storyHeight(*sorted.back()), kStoryClearance));
  for (const Json* s : sorted)
    if (std::abs(storyElevation(*s) - fl) < kStoryClearance)
      throw StoryRefusal(fill(
          tr("FL {level} is less than {mm} mm from story {story} (FL {other}): floor levels stay "
             "at least {mm} mm apart."),
          {{"level", levelNumber(fl)},
           {"mm", kClearanceText},
           {"story", storyName(*s)},
           {"other", levelNumber(storyElevation(*s))}}));
  AddedStory added;
  added.id = newId("s");
  editStories(draft, [&](Json& list) {
    // The name is kept as the caller gave it, trimmed, and no other story is renumbered.
    Json story = newStory(added.id, "", fl, Json{{"height", kDefaultCeilingHeight}});
    story["name"] = clean;
    list.push_back(std::move(story));
  });
  recomputeHeights(draft);
  return added;
}

// A name of the positional kind, such as "2F", may be replaced the next time renameByPosition
// runs.
void renameStory(Draft& draft, std::string_view id, std::string_view name) {
  requireStoryRecord(draft.project(), id);
  const std::string clean = trimmed(name);
  if (clean.empty()) throw StoryRefusal(tr("A story needs a name."));
  editStories(draft, [&](Json& list) { (*entryOf(list, id))["name"] = clean; });
}

void setStoryCeiling(Draft& draft, std::string_view id, double height) {
  requireStoryRecord(draft.project(), id);
  if (!std::isfinite(height) || height <= 0)
    throw StoryRefusal(tr("A ceiling height must be a positive number (mm)."));
  editStories(draft, [&](Json& list) {
    Json& s = *entryOf(list, id);
    // A ceiling that is missing or not an object is started afresh; an existing one keeps its
    // other fields.
    if (!s.contains("ceiling") || !s["ceiling"].is_object()) s["ceiling"] = Json::object();
    setNumber(s["ceiling"], "height", height);
  });
}

// No value removes the field altogether; a value must be finite and above 0.
void setStoryPost(Draft& draft, std::string_view id, std::optional<double> post) {
  requireStoryRecord(draft.project(), id);
  if (post && (!std::isfinite(*post) || *post <= 0))
    throw StoryRefusal(tr("A post length must be a positive number (mm)."));
  editStories(draft, [&](Json& list) {
    Json& s = *entryOf(list, id);
    if (post)
      setNumber(s, "post", *post);
    else
      s.erase("post");
  });
}

// A post length already set is offered too, in its sorted place: 2850 gives 2805, 2850, 2905,
// 3005. One that equals a standard length is not listed twice.
std::vector<double> postChoices(const Json& story) {
  std::vector<double> choices = {2805, 2905, 3005};
  auto it = story.find("post");
  if (it != story.end() && it->is_number() &&
      std::find(choices.begin(), choices.end(), it->get<double>()) == choices.end()) {
    choices.push_back(it->get<double>());
    std::sort(choices.begin(), choices.end());
  }
  return choices;
}

// ---- deleting a story ----

std::vector<std::string> elementsOnStory(const Project& project, std::string_view id) {
  // Counts only elements that name the story themselves; deleteStory goes on to gather openings
  // and dependents.
  std::vector<std::string> ids;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "story") == id) ids.push_back(textField(el, "id"));
  });
  return ids;
}

std::string deleteStoryConfirmText(const Project& project, std::string_view id) {
  const std::size_t n = elementsOnStory(project, id).size();
  // Empty when no element stands on the story, so there is nothing to ask about.
  if (n == 0) return {};
  return fill(tr(n == 1 ? "Delete this story and its {n} element? (Undo with Ctrl+Z)"
                        : "Delete this story and its {n} elements? (Undo with Ctrl+Z)"),
              {{"n", std::to_string(n)}});
}

StoryDeletion deleteStory(Draft& draft, std::string_view id, const FeatureRegistry& registry) {
  const Json& story = requireStoryRecord(draft.project(), id);
  if (storiesByLevel(draft.project()).size() <= 1)
    throw StoryRefusal(tr("A project needs at least one story."));
  StoryDeletion result;
  result.name = storyName(story);
  const double linkedFl = storyElevation(story);
  // The searches below run over this copy, so the edits made to the draft on the way do not
  // disturb them.
  const Project before = draft.project();

  // Tops linked to this story keep their height above their own floor.
  before.forEachElement([&](const Json& el) {
    auto top = el.find("top");
    if (top == el.end() || !top->is_object() || textField(*top, "mode") != "story" ||
        textField(*top, "story") != id)
      return;
    const Json* own = findStory(before, textField(el, "story"));
    // Elements on the story itself need no new top, as they are about to be removed.
    if (!own || storyId(*own) == id) return;
    // With the linked story at 3000, an offset of -200 and the element's own floor at 0, the
    // height becomes 2800, so the top stays where it was. At least 1 is kept, since the link may
    // give a top at or under the element's own floor.
    const double height =
        std::max(1.0, std::round(linkedFl + numberField(*top, "offset", 0) - storyElevation(*own)));
    const std::string elId = textField(el, "id");
    draft.editElement(elId, [&](Json& e) {
      Json& t = e["top"];
      t["mode"] = "height";
      t["height"] = mmValue(height);
      t["offset"] = 0;
      t.erase("story");
    });
    result.fixed.push_back(elId);
  });

  // The story's elements, the openings of its walls and whatever the features say goes along.
  std::unordered_set<std::string> doomed;
  // The set lets each id in once, while result.removed keeps the order in which they were found.
  // Elements without an id are passed over.
  auto take = [&](const std::string& elId) {
    if (!elId.empty() && doomed.insert(elId).second) result.removed.push_back(elId);
  };
  for (const std::string& elId : elementsOnStory(before, id)) take(elId);
  // Needs the story's walls to be in the set already. It catches openings whose own story field
  // does not name this story.
  before.forEachElement([&](const Json& el) {
    const std::string kind = textField(el, "kind");
    if ((kind == "door" || kind == "window") && doomed.count(textField(el, "wall")))
      take(textField(el, "id"));
  });
  for (const std::string& elId : registry.dependents(before, result.removed)) take(elId);

  for (const std::string& elId : result.removed) draft.removeElement(elId);
  // An element may have had its top fixed above and then turned out to be a dependent; it is
  // reported as removed only.
  std::erase_if(result.fixed, [&](const std::string& elId) { return doomed.count(elId) > 0; });
  editStories(draft, [&](Json& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Json& s) { return s.is_object() && storyId(s) == id; }),
               list.end());
  });
  // The story below now reaches up to the next one left: deleting 3000 from 0, 3000 and 6000 gives
  // the lowest a height of 6000. Names are not renumbered, so 1F and 3F stay as they are.
  recomputeHeights(draft);
  return result;
}

// ---- the current story ----

std::string storyToShow(const Project& project, std::string_view current,
                        std::optional<double> oldElevation) {
  if (findStory(project, current)) return std::string(current);
  const auto sorted = storiesByLevel(project);
  if (sorted.empty()) return {};
  // With no old level to compare, the first story in list order is taken, not the lowest. The
  // sorted list is not empty, so this loop finds one, and the search below runs only with a level.
  if (!oldElevation) {
    const Json& list = stories(project);
    for (const Json& s : list)
      if (s.is_object() && !storyId(s).empty()) return storyId(s);
  }
  // On a tie the lower story wins, since the list is sorted and the first minimum counts: an old
  // level of 3000 between 0 and 6000 gives the story at 0.
  const auto nearest =
      std::min_element(sorted.begin(), sorted.end(), [&](const Json* a, const Json* b) {
        return std::abs(storyElevation(*a) - *oldElevation) <
               std::abs(storyElevation(*b) - *oldElevation);
      });
  return storyId(**nearest);
}

}  // namespace harv
