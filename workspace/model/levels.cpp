/*
 * Derives from each story's floor build-up how far its frame lies below floor level, then moves
 * levels, members and foundations to match. levelsFrom computes the depths and the dodai bottom,
 * and frameLevelLink passes that one result to three steps that edit the draft in turn. Depths
 * count downward from a story's floor, so offsets built from them are negative. The remaining
 * functions read the levels and turn them into signed texts, measured from the ground or the
 * lowest floor according to the project's datum.
 */
#include "workspace/model/levels.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "workspace/doc/i18n.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

// A missing key or a non-object record yields a shared null value, so lookups can be chained
// without checks and the reference stays valid.
const Json& member(const Json& record, const char* key) {
  static const Json none;
  if (!record.is_object()) return none;
  auto it = record.find(key);
  return it != record.end() ? *it : none;
}

bool flOnPly(const Project& project) {
  const Json& levels = project.get("levels");
  return levels.is_object() && textField(levels, "flRef") == "ply";
}

bool frameLinkOn(const Project& project) {
  const Json& frame = project.get("frame");
  return frame.is_object() && flagField(frame, "on");
}

// The project's own height counts only when width and height are both positive; a dodai with h 120
// but no w still gets kDodaiHeight.
double dodaiHeight(const Project& project) {
  const Json& dodai = member(project.get("frame"), "dodai");
  if (!dodai.is_object()) return kDodaiHeight;
  const double h = numberField(dodai, "h", 0);
  return numberField(dodai, "w", 0) > 0 && h > 0 ? h : kDodaiHeight;
}

// Entries that aren't objects are dropped and a missing coordinate reads as 0; anything but an
// array gives an empty polygon.
Polygon polygonOf(const Json& points) {
  Polygon out;
  if (points.is_array())
    for (const Json& p : points)
      if (p.is_object()) out.push_back(Point{numberField(p, "x", 0), numberField(p, "y", 0)});
  return out;
}

// The depth of the layers above the first framed one (top to bottom), without the flooring
// above the ply when `ply`; empty without a framed layer.
std::optional<double> framedDepth(const Json& buildUp, bool ply) {
  // Example: flooring 15, ply 24, then a framed layer. On reaching the frame, above is 39 and
  // flooring is 15, so the result is 39, or 24 when ply is set. With a single layer over the frame
  // flooring is still 0, and both answers agree.
  const Json& layers = member(buildUp, "layers");
  if (!layers.is_array()) return std::nullopt;
  double above = 0, flooring = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].is_object() && layers[i].contains("frame") && layers[i]["frame"].is_object())
      return ply ? above - flooring : above;
    flooring = above;  // every layer above the one just over the frame
    above += numberField(layers[i], "thickness", 0);
  }
  return std::nullopt;
}

// The frame levels from the slabs given (the project's own, or those of a draft's index).
FrameLevels levelsFrom(const Project& project, const std::vector<const Json*>& slabs) {
  FrameLevels out;
  const bool ply = flOnPly(project);
  std::map<std::string, std::pair<double, const Json*>, std::less<>>
      mainSlab;  // story → (area, build-up)
  for (const Json* slab : slabs) {
    // Only slabs whose top is within 1 mm of the floor level can represent a story; raised or
    // sunken ones would give a wrong depth.
    if (std::abs(numberField(*slab, "top", 0)) > 1) continue;
    const Json* buildUp = findById(project, "buildUps", textField(*slab, "buildUp"));
    if (!buildUp) continue;
    const double a = area(polygonOf(member(*slab, "poly")));
    // The largest slab of a story decides its depth, and on equal areas the earlier one stays. The
    // null check lets a first slab of zero area in.
    auto& best = mainSlab[textField(*slab, "story")];
    if (!best.second || a > best.first) best = {a, buildUp};
  }
  const auto sorted = storiesByLevel(project);
  for (const Json* story : sorted) {
    const std::string id = storyId(*story);
    double depth = 0;
    auto it = mainSlab.find(id);
    if (it != mainSlab.end()) {
      if (auto d = framedDepth(*it->second.second, ply))
        depth = *d;
      else
        out.notes.push_back(
            fill(tr("The {story} floor slab has no framed layer: the dodai sits right under FL."),
                 {{"story", storyName(*story)}}));
    }
    // Every story gets an entry: 0 when it has no usable slab or its slab has no framed layer.
    // Only the latter adds a note.
    out.depth[id] = depth;
  }
  // Going down from the lowest floor: elevation 500, depth 39 and a dodai of 105 put the bottom at
  // 356.
  if (!sorted.empty())
    out.dodaiBottom = storyElevation(*sorted.front()) - out.depth[storyId(*sorted.front())] -
                      dodaiHeight(project);
  return out;
}

// A story without an entry, or an empty story id, counts as depth 0.
double depthOf(const FrameLevels& levels, const std::string& story) {
  auto it = levels.depth.find(story);
  return it == levels.depth.end() ? 0 : it->second;
}

std::vector<const Json*> elementsOfKind(DerivedContext& ctx, std::string_view kind) {
  std::vector<const Json*> out;
  for (const std::string& id : ctx.index().idsOfKind(kind))
    if (const Json* el = ctx.draft.element(id)) out.push_back(el);
  return out;
}

// Step 3: a story's 管柱 post sets the FL of the story above, and the stories above that
// move with it.
void followPosts(Draft& draft, const FrameLevels& levels) {
  const auto sorted = storiesByLevel(draft.project());
  std::vector<std::pair<std::string, double>> placed;
  double shift = 0;
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    const Json& story = *sorted[i];
    const Json& next = *sorted[i + 1];
    // The floor as already moved by the posts below, so changes add up going upward.
    const double fl = storyElevation(story) + shift;
    if (story.contains("post") && story["post"].is_number()) {
      // From this floor down to its frame, up the post, then up to the next floor: 500 - 39 + 2800
      // + 39 = 3300.
      const double target =
          std::round(fl - depthOf(levels, storyId(story)) + story["post"].get<double>() +
                     depthOf(levels, storyId(next)));
      // The shift replaces the former one because target already includes it. If the next story
      // was stored at 3200, shift becomes 100, and stories above without a post below them rise by
      // 100 too.
      shift = target - storyElevation(next);
    }
    placed.emplace_back(storyId(next), storyElevation(next) + shift);
  }
  // Placed only after the loop, since shift is measured against the stored elevations. The lowest
  // story is never in the list.
  placeStories(draft, placed);
}

// Step 4: frame members stand on the frame of their story and stop under the frame above.
void seatFrameMembers(DerivedContext& ctx, const FrameLevels& levels) {
  for (const char* kind : {"wall", "column"})
    for (const Json* el : elementsOfKind(ctx, kind)) {
      if (!flagField(*el, "onFrame")) continue;
      const double bottom = -depthOf(levels, textField(*el, "story"));
      const Json& top = member(*el, "top");
      // Only a top tied to a story is adjusted, using the depth of the story it names, not the
      // member's own; other tops keep their values.
      const bool linked = textField(top, "mode") == "story";
      const double topOffset = linked ? -depthOf(levels, textField(top, "story")) : 0;
      ctx.draft.editElement(textField(*el, "id"), [&](Json& e) {
        setNumber(e, "bottomOffset", bottom);
        if (linked) setNumber(e["top"], "offset", topOffset);
      });
    }
}

// Step 5: the foundation stems that follow the frame and the unlocked doma floors of the
// lowest story take the 土台 bottom.
void followDodai(DerivedContext& ctx, const FrameLevels& levels) {
  const auto sorted = storiesByLevel(ctx.draft.project());
  if (sorted.empty()) return;
  const std::string lowest = storyId(*sorted.front());
  // Relative to the lowest floor: with depth 39 and a dodai of 105 this is -144.
  const double domaTop = levels.dodaiBottom - storyElevation(*sorted.front());
  ctx.draft.edit("foundationProfiles", [&](Json& list) {
    if (!list.is_array()) return;
    for (Json& profile : list) {
      if (!profile.is_object() || !flagField(profile, "followFrame")) continue;
      // Must be read before topFromGL is overwritten. A top going from 300 to 356 gives 56, so a
      // stem of 600 becomes 656. A profile without topFromGL yields 0 and keeps its stem height.
      const double delta =
          levels.dodaiBottom - numberField(profile, "topFromGL", levels.dodaiBottom);
      setNumber(profile, "topFromGL", levels.dodaiBottom);
      // The footing stays where it is: the stem takes the difference.
      if (delta != 0 && profile.contains("stemHeight") && profile["stemHeight"].is_number())
        setNumber(profile, "stemHeight", profile["stemHeight"].get<double>() + delta);
    }
  });
  for (const Json* zone : elementsOfKind(ctx, "zone")) {
    const Json& doma = member(*zone, "doma");
    if (!doma.is_object() || flagField(doma, "topLocked") || textField(*zone, "story") != lowest)
      continue;
    ctx.draft.editElement(textField(*zone, "id"),
                          [&](Json& e) { setNumber(e["doma"], "top", domaTop); });
  }
}

}  // namespace

// Anything other than the exact text "GL", including a missing setting, means the lowest floor.
LevelDatum levelDatum(const Project& project) {
  const Json& levels = project.get("levels");
  if (levels.is_object()) {
    auto it = levels.find("displayDatum");
    if (it != levels.end() && it->is_string() && it->get<std::string>() == "GL")
      return LevelDatum::Ground;
  }
  return LevelDatum::LowestFloor;
}

std::string levelNumber(double mm, bool ascii) {
  if (!std::isfinite(mm)) return "?";
  const double rounded = std::round(mm);
  // Tested after rounding, so -0.4 also shows as ±0 rather than as a signed zero.
  if (rounded == 0) return "±0";
  // Digits from the right, a comma before every group of three that has more in front.
  std::string digits = std::to_string(static_cast<unsigned long long>(std::abs(rounded)));
  // The position is signed so that it can drop below zero and end the loop. For 1234567 commas go
  // in at 4 and then 1, giving 1,234,567; three digits start at 0 and get none.
  for (auto pos = static_cast<std::ptrdiff_t>(digits.size()) - 3; pos > 0; pos -= 3)
    digits.insert(static_cast<std::size_t>(pos), 1, ',');
  const char* sign = rounded > 0 ? "+" : (ascii ? "-" : "\u2212");
  return sign + digits;
}

// "2F" becomes "2FL", while "Loft" becomes "Loft FL".
std::string levelName(std::string_view storyName) {
  const std::string name(storyName);
  if (!name.empty() && name.back() == 'F') return name + "L";
  return name + " FL";
}

double lowestFloorLevel(const Project& project) {
  const auto sorted = storiesByLevel(project);
  return sorted.empty() ? 0 : storyElevation(*sorted.front());
}

std::string storyLabel(const Project& project, const Json& story, bool secondary) {
  const double fl = storyElevation(story);
  if (levelDatum(project) == LevelDatum::Ground)
    return fill(tr("FL {level} from GL"), {{"level", levelNumber(fl)}});
  // With the lowest floor at 500, a story "2F" at 3300 reads "2FL +2,800", and secondary appends "
  // (GL+3,300)". The ground datum returns earlier and ignores secondary.
  std::string label =
      levelName(storyName(story)) + " " + levelNumber(fl - lowestFloorLevel(project));
  if (secondary) label += " (GL" + levelNumber(fl) + ")";
  return label;
}

// An unknown story id gives an empty text.
std::string statusBarText(const Project& project, std::string_view storyId) {
  const Json* story = findStory(project, storyId);
  if (!story) return {};
  return storyName(*story) + " · " + storyLabel(project, *story);
}

// The offset is relative to the story's floor under either datum; the ground datum only drops the
// story name, "FL+50" instead of "2FL+50".
std::string storyLevelText(const Project& project, const Json& story, double offset, bool ascii) {
  if (levelDatum(project) == LevelDatum::Ground) return floorOffsetText(offset, ascii);
  return levelName(storyName(story)) + levelNumber(offset, ascii);
}

std::string floorOffsetText(double offset, bool ascii) { return "FL" + levelNumber(offset, ascii); }

std::string groundLevelText(double height, bool ascii) { return "GL" + levelNumber(height, ascii); }

FrameLevels frameLevels(const Project& project) {
  std::vector<const Json*> slabs;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") == "slab") slabs.push_back(&el);
  });
  return levelsFrom(project, slabs);
}

// With the link on, this is the same height followDodai gives the doma floors, or 0 without
// stories; otherwise a fixed value chosen by whether FL lies on the ply.
double stemTopBelowFloor(const Project& project) {
  if (frameLinkOn(project)) {
    const auto sorted = storiesByLevel(project);
    return sorted.empty() ? 0 : frameLevels(project).dodaiBottom - storyElevation(*sorted.front());
  }
  return flOnPly(project) ? kUnlinkedStemTopPly : kUnlinkedStemTop;
}

void frameLevelLink(DerivedContext& ctx) {
  if (!frameLinkOn(ctx.draft.project())) return;
  // Depths follow the slabs, not the levels, and the lowest story never moves: one reading
  // serves every step.
  const FrameLevels levels = levelsFrom(ctx.draft.project(), elementsOfKind(ctx, "slab"));
  followPosts(ctx.draft, levels);
  seatFrameMembers(ctx, levels);
  followDodai(ctx, levels);
}

}  // namespace harv
