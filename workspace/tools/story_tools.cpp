/*
 * Turns the arguments of a story edit into calls of the building model's story operations and
 * writes the answer sentence. An edit first reads and range-checks its arguments into one struct,
 * then finds or creates the story in the draft, then applies the given settings one after another,
 * each step working on what the earlier ones left. Refusals of the model are rethrown as tool
 * refusals with the same text, and the deletion action goes through the same wrapper.
 */
#include "workspace/tools/story_tools.hpp"

#include <optional>
#include <utility>

#include "workspace/doc/text.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

// The settings of set_story in the order they are applied, with the undo label of each.
const std::pair<const char*, std::string_view> kSettings[] = {
    {"name", kLabelRenameStory},           {"elevation", kLabelStoryLevel},
    {"height", kLabelStoryHeight},         {"post", kLabelPostLength},
    {"ceilingHeight", kLabelStoryCeiling},
};

// A key with the value null counts as given, which readArgs needs to tell post: null (remove it)
// from no post at all.
bool given(const Json& args, const char* key) { return args.is_object() && args.contains(key); }

// Runs a story operation, its refusal becoming the caller's refusal.
template <class Op>
auto storyOp(Op&& op) -> decltype(op()) {
  try {
    return op();
  } catch (const StoryRefusal& e) {
    throw ToolRefusal(e.what());
  }
}

// The values of set_story, all checked before anything changes.
struct StoryArgs {
  std::optional<std::string> name;
  std::optional<double> elevation, height, ceiling;
  bool postGiven = false;
  std::optional<double> post;  // empty with postGiven: remove it
  bool create = false, moveAbove = true;
};

StoryArgs readArgs(const Json& args) {
  StoryArgs a;
  if (given(args, "name")) {
    if (!args["name"].is_string()) throw ToolRefusal("name must be a text, e.g. \"3F\".");
    // Blanks are cut before the name is compared or stored, so " 3F " clashes with an existing
    // "3F".
    a.name = trimmed(args["name"].get<std::string>());
  }
  if (given(args, "elevation"))
    a.elevation = checkLength("elevation", args["elevation"], -100'000, 1'000'000);
  if (given(args, "height")) a.height = checkLength("height", args["height"], 500, 20'000);
  if (given(args, "post")) {
    a.postGiven = true;
    if (!args["post"].is_null()) a.post = checkLength("post", args["post"], 1'000, 10'000);
  }
  if (given(args, "ceilingHeight"))
    a.ceiling = checkLength("ceilingHeight", args["ceilingHeight"], 1'000, 20'000);
  a.create = given(args, "create") && args["create"].is_boolean() && args["create"].get<bool>();
  if (given(args, "moveAbove") && args["moveAbove"].is_boolean())
    a.moveAbove = args["moveAbove"].get<bool>();
  return a;
}

// Story names stay unique, so a name always finds one story.
void requireFreeName(const Project& project, const std::string& name, std::string_view except) {
  // The comparison ignores ASCII case, so "rf" is refused beside "RF". The story in `except` is
  // passed over, which lets a rename change just the case of its own name; a new story has no id
  // yet and passes an empty one.
  for (const Json* s : storiesByLevel(project))
    if (storyId(*s) != except && lowerAscii(storyName(*s)) == lowerAscii(name))
      throw ToolRefusal("Another story is already called \"" + storyName(*s) + "\".");
}

std::string storySummary(const Json& story) {
  return "Story " + storyName(story) + ": FL " + levelNumber(storyElevation(story), true) +
         " from GL, height " + fmtMm(storyHeight(story)) + ", ceiling 天井高 " +
         fmtMm(storyCeiling(story)) + " from FL.";
}

void note(std::vector<std::string>& warnings, std::string message) {
  if (!message.empty()) warnings.push_back(std::move(message));
}

EditOutcome deleteStoryAction(Draft& draft, const Json& params, const ActionServices&) {
  const std::string id = requireStory(draft.project(), params.value("story", Json()));
  // Checked before deleteStory runs, so this refusal leaves the draft as it was.
  if (storiesByLevel(draft.project()).size() <= 1)
    throw ToolRefusal("The last story cannot be deleted.");
  const StoryDeletion gone = storyOp([&] { return deleteStory(draft, id); });
  EditOutcome out;
  // The ids answered are those whose link became fixed; the removed elements are just counted in
  // the summary.
  out.ids = gone.fixed;
  out.summary = "Story " + gone.name + " deleted with " + std::to_string(gone.removed.size()) +
                " element(s); " + std::to_string(gone.fixed.size()) + " link(s) made fixed.";
  return out;
}

}  // namespace

// The lengths are Schema::any and get their range check in readArgs; the ranges in these texts
// repeat the numbers there and must change with them.
Schema setStoryArgs() {
  return Schema::object(
      {opt("id", Schema::string().describe(
                     "the story to change: its id or name (e.g. \"2F\"); not with create")),
       opt("name",
           Schema::string().describe("the story's name (new name, or the name of a new story)")),
       opt("elevation", Schema::any().describe("FL above GL, mm, −100,000…1,000,000")),
       opt("height", Schema::any().describe("floor-to-floor height, mm, 500…20,000")),
       opt("post", Schema::any().describe("管柱 post length, mm, 1,000…10,000; null removes it")),
       opt("ceilingHeight",
           Schema::any().describe("ceiling height 天井高 from FL, mm, 1,000…20,000")),
       opt("create", Schema::boolean().describe(
                         "add a new story (name required; default on top, height 2,800)")),
       opt("moveAbove",
           Schema::boolean().describe(
               "the stories above move with a level or height change (default true)"))});
}

// One setting gives its own label and a second one makes it general: {id, height} yields the
// height label, {height, post} yields "Story settings". id and moveAbove are not in kSettings and
// do not count.
std::string setStoryLabel(const Json& args) {
  if (given(args, "create") && args["create"] == true) return "Add story";
  std::optional<std::string_view> label;
  for (const auto& [key, settingLabel] : kSettings) {
    if (!given(args, key)) continue;
    if (label) return "Story settings";
    label = settingLabel;
  }
  return std::string(label.value_or("Story settings"));
}

EditOutcome setStory(Draft& draft, const Json& args, const NewId& newId) {
  const StoryArgs a = readArgs(args);
  EditOutcome out;
  std::string id;
  if (a.create) {
    if (!a.name || a.name->empty()) throw ToolRefusal("A new story needs a name (e.g. \"3F\").");
    requireFreeName(draft.project(), *a.name, "");
    // The level goes straight into createStory, so the elevation step below belongs to existing
    // stories.
    id = storyOp([&] { return createStory(draft, *a.name, a.elevation, newId); }).id;
  } else {
    id = requireStory(draft.project(), args.value("id", Json()));
    if (a.name) {
      requireFreeName(draft.project(), *a.name, id);
      storyOp([&] { renameStory(draft, id, *a.name); });
    }
    if (a.elevation)
      note(out.warnings,
           storyOp([&] { return setStoryLevel(draft, id, *a.elevation, a.moveAbove); }));
  }
  // New and existing stories share the path from here, so height, post and ceilingHeight also work
  // together with create.
  if (a.height)
    note(out.warnings, storyOp([&] { return setStoryHeight(draft, id, *a.height, a.moveAbove); }));
  // An empty a.post is the request to remove the post, so postGiven is tested and not the
  // optional.
  if (a.postGiven) storyOp([&] { setStoryPost(draft, id, a.post); });
  if (a.ceiling) storyOp([&] { setStoryCeiling(draft, id, *a.ceiling); });
  // Read back from the draft after the last change, so the sentence shows the values the
  // operations left, not the ones asked for.
  out.summary = storySummary(*findStory(draft.project(), id));
  return out;
}

void registerStoryActions(ActionRegistry& registry) {
  Action del;
  del.name = "story.delete";
  del.mode = "edit";
  del.description =
      "Deletes a story (story: its id or name) with every element on it and what depends on them "
      "(the openings "
      "of its walls, …). Walls and columns of other stories whose top is linked to it get a fixed "
      "top height, "
      "the one they had. The last story cannot be deleted.";
  del.params = Schema::object(
      {req("story", Schema::string().describe("id or name of the story, e.g. \"2F\""))});
  del.run = deleteStoryAction;
  registry.add("foundations", std::move(del));
}

}  // namespace harv
