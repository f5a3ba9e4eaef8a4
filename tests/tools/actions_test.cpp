// The action catalogue: its order, the list_actions answer and the calling rules of
// run_action, with actions registered here over a project in memory.
#include "workspace/tools/actions.hpp"

#include <gtest/gtest.h>

#include "workspace/doc/json_text.hpp"

using harv::Json;

namespace {

// Sets just these three fields and leaves needs, params and run at their defaults. An action meant
// to be called must get its run function from the caller; the ones passed straight to add below
// are turned down there.
harv::Action action(std::string name, std::string mode, std::string description) {
  harv::Action a;
  a.name = std::move(name);
  a.mode = std::move(mode);
  a.description = std::move(description);
  return a;
}

// GoogleTest builds a new fixture for each test, so the registry, the project and its undo history
// start fresh and a rename in one test cannot reach another.
struct Catalogue : ::testing::Test {
  harv::ActionRegistry registry;
  harv::ProjectSession session{nullptr, nullptr};
  harv::ActionServices services;

  void SetUp() override {
    // Must come before any run: the actions work on the open project. A new one is named "Untitled
    // project", the value the tests later compare with to show that nothing changed.
    session.open("new");
    services.where = "cli";
    // Renames the project; a name equal to the current one changes nothing.
    harv::Action rename = action("project.rename", "edit", "Renames the project (name).");
    rename.params = harv::Schema::object({harv::req("name", harv::Schema::string())});
    rename.run = [](harv::Draft& d, const Json& p, const harv::ActionServices&) {
      // Needs no type check of its own, because runAction holds the params against the schema
      // first: {"name": 7} is refused before this function is called.
      const std::string name = p["name"].get<std::string>();
      d.set("name", Json(name));
      // The text, warnings and data become the answer's first line, its "warnings:" line and its
      // closing JSON line.
      return harv::EditOutcome{{}, "The project is called " + name + ".", {"check the title block"}, Json{{"name", name}}};
    };
    harv::Action stats = action("project.stats", "read", "Counts of the project (elements).");
    stats.run = [](harv::Draft& d, const Json&, const harv::ActionServices&) {
      d.set("name", Json("changed by a read action"));  // thrown away
      // The 3,000 characters of image data must not reach the answer in full; it shows "(3 kB
      // image)" in their place.
      return harv::EditOutcome{{}, "Project statistics.", {}, Json{{"elements", d.project().elementCount()},
                                                                   {"thumb", "data:image/png;base64," + std::string(3000, 'A')}}};
    };
    harv::Action window = action("book.preview", "read", "Shows the book in the window.");
    // The fixture's services say "cli", so runAction refuses this action before its empty outcome
    // could be seen.
    window.needs = "app";
    window.run = [](harv::Draft&, const Json&, const harv::ActionServices&) { return harv::EditOutcome{}; };
    harv::Action refuses = action("structure.fail", "edit", "Always refuses.");
    refuses.run = [](harv::Draft& d, const Json&, const harv::ActionServices&) -> harv::EditOutcome {
      // Changes the draft before refusing, so that a test can tell whether a half made edit is
      // dropped.
      d.set("name", Json("half done"));
      throw harv::ToolRefusal("The frame has no posts yet.");
    };
    // Registered out of catalogue order: the catalogue sorts by group.
    EXPECT_TRUE(registry.add("project", rename));
    EXPECT_TRUE(registry.add("project", stats));
    EXPECT_TRUE(registry.add("book", window));
    EXPECT_TRUE(registry.add("structure", refuses));
    // Names are unique across groups: "project.rename" is taken under project, so adding it under
    // roads answers false and the catalogue stays at four actions.
    EXPECT_FALSE(registry.add("roads", action("project.rename", "read", "a second one")));  // the first wins
  }

  // Folds both forms of refusal, a thrown ToolRefusal and a result with isError set, into one
  // pair. Here args is the whole run_action argument, with name and optional params, not the
  // params alone.
  std::pair<std::string, bool> run(const Json& args) {
    try {
      const harv::ToolResult r = harv::runAction(registry, session, args, services);
      return {r.content[0]["text"].get<std::string>(), r.isError};
    } catch (const harv::ToolRefusal& e) {
      return {e.what(), true};
    }
  }
};

}  // namespace

TEST_F(Catalogue, KeepsTheGroupOrderAndListsWithOrWithoutSchemas) {
  std::vector<std::string> names;
  for (const harv::Action* a : registry.all()) names.push_back(a->name);
  EXPECT_EQ(names, (std::vector<std::string>{"structure.fail", "book.preview", "project.rename", "project.stats"}));
  // An unknown group throws, unlike a duplicate name, which answers false.
  EXPECT_THROW(registry.add("nowhere", action("x.y", "read", "")), std::invalid_argument);

  // Few enough: schemas come by themselves, indented by one space.
  const std::string few = harv::listActions(registry, Json{{"query", "PROJECT"}});
  // Searching backwards from position 0 can match at the start alone, so this is a "starts with"
  // test. The same form is used further down.
  EXPECT_EQ(few.rfind("2 action(s). run_action {name, params}; \"edit\" actions are one undo step.\n[\n {", 0), 0u) << few;
  EXPECT_NE(few.find("\"params\""), std::string::npos);
  // Asked without: compact, and the hint says how to get them.
  const std::string none = harv::listActions(registry, Json{{"schemas", false}});
  EXPECT_EQ(none.rfind("4 action(s) (ask with names or a query for their parameter schemas). run_action", 0), 0u);
  EXPECT_EQ(none.find("\"params\""), std::string::npos);
  EXPECT_NE(none.find(R"({"name":"book.preview","mode":"read","needs":"app","description":)"), std::string::npos);
  const std::string named = harv::listActions(registry, Json{{"names", {"project.stats"}}});
  EXPECT_EQ(named.rfind("1 action(s).", 0), 0u);
}

TEST_F(Catalogue, RunActionRefusalsSayWhatToDo) {
  struct Case {
    Json args;
    std::string answer;
  } cases[] = {
      {{{"name", "project.print"}}, "Unknown action \"project.print\". In project: project.rename, project.stats."},
      {{{"name", "print"}}, "Unknown action \"print\". list_actions lists them."},
      {{{"name", "site.print"}}, "Unknown action \"site.print\". list_actions lists them."},
      {{{"name", "book.preview"}}, "book.preview needs the Harvelo app window (connect to the app's server)."},
      {{{"name", "project.rename"}, {"params", {{"name", 7}}}},
       "Invalid params for project.rename:\n✖ Invalid input: expected string, received number\n  → at name\nlist_actions {names: "
       "[\"project.rename\"]} shows the schema."},
      {{{"name", "structure.fail"}}, "The frame has no posts yet."},
  };
  // An unknown name lists the actions of its group when there are some, as for "project.print";
  // "print" and "site.print" have none to offer and get the general hint.
  for (const Case& c : cases) {
    auto [text, error] = run(c.args);
    EXPECT_TRUE(error);
    EXPECT_EQ(text, c.answer);
  }
  EXPECT_EQ(session.project().get("name"), Json("Untitled project"));  // the refused edit left nothing behind
}

TEST_F(Catalogue, EditActionsAreOneUndoStepAndReadActionsChangeNothing) {
  auto [text, error] = run({{"name", "project.rename"}, {"params", {{"name", "Villa"}}}});
  EXPECT_FALSE(error);
  EXPECT_EQ(text, "The project is called Villa.\nwarnings: check the title block\nIn memory. Undo with the undo tool.\n"
                  "{\"name\":\"Villa\"}");
  EXPECT_EQ(session.project().get("name"), Json("Villa"));
  // The same name again leaves the project equal, so the answer opens with "No change." and drops
  // the undo line, but keeps the warnings and data.
  EXPECT_EQ(run({{"name", "project.rename"}, {"params", {{"name", "Villa"}}}}).first,
            "No change. The project is called Villa.\nwarnings: check the title block\n{\"name\":\"Villa\"}");
  // One undo goes straight back to the first name, which shows that the repeated rename added no
  // step.
  EXPECT_EQ(session.undo(), "Undone: project.rename");
  EXPECT_EQ(session.project().get("name"), Json("Untitled project"));

  EXPECT_EQ(run({{"name", "project.stats"}}).first, "Project statistics.\n{\"elements\":0,\"thumb\":\"(3 kB image)\"}");
  EXPECT_EQ(session.project().get("name"), Json("Untitled project"));
  // Redo still works after the read action above, so its discarded draft neither became a step nor
  // cleared the redo history.
  EXPECT_EQ(session.redo(), "Redone: project.rename");
}

TEST(ActionData, LongDataIsCutOnACharacterBoundary) {
  const std::string cut = harv::actionDataText(Json(std::string(500'000, 'x')));
  // The limit of 400,000 bytes applies to the JSON text, opening quote included, and the note is
  // added on top. The note has 23 bytes, as its "…" takes three, so the last 27 bytes are four x's
  // and the note.
  EXPECT_EQ(cut.size(), 400'000 + std::string("… (cut: ask for less)").size());
  EXPECT_EQ(cut.substr(cut.size() - 27), std::string(4, 'x') + "… (cut: ask for less)");
  // \xE5 opens a three-byte character that never follows, so the cut falls among bad bytes. The
  // call must still return text and not throw.
  const std::string wide = harv::actionDataText(Json(std::string(200'000, 'x') + std::string(300'000, '\xE5')));
  EXPECT_EQ(wide.rfind("\"xx", 0), 0u);
}
