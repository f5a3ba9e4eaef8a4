// The project session behind the tools, against the real Host in a temporary folder: the
// window's store (live), a file edited directly and a project in memory.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/tools/app_server.hpp"

namespace fs = std::filesystem;
using harv::Json;

namespace {

// Reads in binary mode so that two versions of a file can be compared byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A label-only edit: a text element at `x`.
harv::EditOutcome addText(harv::Draft& d, const std::string& id, double x) {
  d.putElement(Json{{"id", id}, {"kind", "text"}, {"story", "s-1f"}, {"layer", "l-anno"},
                    {"at", {{"x", x}, {"y", 0}}}, {"text", "note"}});
  // The id and the sentence come back in the tool's answer: for tx-1 it begins "Added text tx-1."
  // followed by "ids: tx-1".
  return harv::EditOutcome{{id}, "Added text " + id + ".", {}, nullptr};
}

// Members are destroyed in reverse order, so app goes before the files, host and store it was
// built from, and the temporary folder is removed last. Keep that order when adding a member.
struct Session : ::testing::Test {
  QTemporaryDir dir;
  fs::path root = fs::path(dir.path().toStdString());
  fs::path data = root / "Harvelo";
  std::unique_ptr<harv::host::Host> host;
  harv::Store store{harv::Store::Options{harv::emptyProject()}};
  std::unique_ptr<harv::ProjectFiles> files;
  std::unique_ptr<harv::AppServer> app;
  // Both point into app and are owned by it; they are set in SetUp and must not be used after app
  // is gone.
  harv::StoreLink* link = nullptr;
  harv::ProjectSession* session = nullptr;

  void SetUp() override {
    fs::create_directories(data);
    host = std::make_unique<harv::host::Host>(harv::host::HostOptions{data, std::nullopt, "1.0"});
    files = std::make_unique<harv::ProjectFiles>(*host, nullptr);
    app = std::make_unique<harv::AppServer>(store, *files, *host);
    link = &app->link;
    session = &app->session;
  }

  // The text of a tool's answer, with its error flag.
  std::pair<std::string, bool> call(const std::string& name, const Json& args = Json::object()) {
    // Goes through the server's message handler, so the tool name, arguments and reply take the
    // JSON-RPC form. Tests that use session directly skip this layer. A reply without a result
    // makes at() throw, which fails the test; a missing isError counts as no error.
    const Json reply = app->server.handleMessage(
        Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", name}, {"arguments", args}}}});
    const Json& result = reply.at("result");
    return {result.at("content").at(0).at("text").get<std::string>(), result.value("isError", false)};
  }

  // The stream is a temporary, so it is flushed and closed at the end of its statement. The file
  // is complete on disk before the path is returned.
  fs::path writeProject(const std::string& name) {
    const fs::path p = root / name;
    std::ofstream(p, std::ios::binary) << harv::serializeProject(harv::emptyProject());
    return p;
  }
};

}  // namespace

TEST_F(Session, LiveEditsAreOneClaudeStepInTheWindowAndUndoIsANewStep) {
  // No open_project call comes first: a fresh session works on the window's project.
  harv::ToolResult r = session->edit("Add text", [](harv::Draft& d) { return addText(d, "tx-1", 10); });
  EXPECT_EQ(session->mode(), harv::ProjectSession::Mode::Live);
  EXPECT_EQ(r.content[0]["text"],
            "Added text tx-1.\nids: tx-1\nShown in Harvelo now (one Ctrl+Z step there). Undo with the undo tool.");
  ASSERT_EQ(store.state().past.size(), 1u);
  EXPECT_EQ(store.state().past.back().label, "Claude: Add text");
  EXPECT_EQ(store.message().value_or(""), "Claude: Add text · Ctrl+Z to undo");
  EXPECT_TRUE(store.project().hasElement("tx-1"));

  // The undo tool answers with the bare label, while the window's own history shows it with a
  // prefix.
  EXPECT_EQ(call("undo").first, "Undone: Add text");
  EXPECT_FALSE(store.project().hasElement("tx-1"));
  EXPECT_EQ(store.state().past.back().label, "Claude: Undo Add text");  // a new step, not the app's undo
  EXPECT_EQ(call("redo").first, "Redone: Add text");
  EXPECT_TRUE(store.project().hasElement("tx-1"));
  EXPECT_EQ(call("redo").first, "Nothing to redo.");
  // The edit, the undo and the redo each count as a change; the second redo found nothing and does
  // not.
  EXPECT_EQ(link->changes(), 3);
}

TEST_F(Session, AnEditThatChangesNothingAddsNoStep) {
  harv::ToolResult r = session->edit("Nothing", [](harv::Draft&) { return harv::EditOutcome{{}, "nothing to do", {}, nullptr}; });
  EXPECT_EQ(r.content[0]["text"], "No change: nothing to do");
  EXPECT_TRUE(store.state().past.empty());
  // rfind with position 0 matches only at the start, so these checks compare the beginning of an
  // answer and leave the rest open.
  EXPECT_EQ(call("undo").first.rfind("Nothing to undo (only Claude's own changes", 0), 0u);
}

TEST_F(Session, AFailedEditLeavesSessionAndWindowUntouched) {
  // The text is already in the draft when the exception is thrown, so this shows that a half-done
  // draft is dropped. The refusal itself reaches the caller with its type unchanged.
  EXPECT_THROW(session->edit("Half", [](harv::Draft& d) -> harv::EditOutcome {
    addText(d, "tx-1", 0);
    throw harv::ToolRefusal("no");
  }),
               harv::ToolRefusal);
  EXPECT_FALSE(store.project().hasElement("tx-1"));
  EXPECT_TRUE(store.state().past.empty());
  EXPECT_EQ(session->undo().rfind("Nothing to undo", 0), 0u);
}

TEST_F(Session, OpenProjectTextsAndUndoAfterOpening) {
  // Capitals here and "new" in later tests: the keyword is accepted in either case.
  auto [text, err] = call("open_project", {{"path", "NEW"}});
  EXPECT_FALSE(err);
  EXPECT_EQ(text.rfind("Opened a NEW blank project in memory (stories 1F / 2F, the default build-ups, layers and "
                       "sheets). Nothing is written to disk until save_project {path}. Next: setup_project (guide "
                       "topic \"setup\").\n\nProject: ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("in memory (not saved)"), std::string::npos);
  EXPECT_EQ(call("open_project", {{"path", "sample"}}).first.rfind("Opened the sample house in memory. Nothing is written to disk.", 0), 0u);

  struct Case {
    std::string path, answer;
  } refusals[] = {
      {"/tmp/house.txt", "\"/tmp/house.txt\" is not a .harv file."},
      {(root / "missing.harv").string(), "File not found: " + (root / "missing.harv").string()},
      {"house.harv", "\"house.harv\" is not an absolute path. Give the full path of the .harv file."},
  };
  // Each refusal comes back as an answer with the error flag set. None of them changes the open
  // project: the edit after this loop still lands in memory.
  for (const Case& c : refusals) {
    auto [t, e] = call("open_project", {{"path", c.path}});
    EXPECT_TRUE(e);
    EXPECT_EQ(t, c.answer);
  }
  // The edit in memory goes nowhere near the window.
  session->edit("Add text", [](harv::Draft& d) { return addText(d, "tx-9", 0); });
  EXPECT_FALSE(store.project().hasElement("tx-9"));
  EXPECT_TRUE(session->project().hasElement("tx-9"));
  EXPECT_EQ(session->placeSentence(), "In memory.");
  // Back to the window's project; the history of the memory project is gone.
  EXPECT_EQ(call("open_project").first.rfind("Linked to the project open in Harvelo ((not saved yet)).", 0), 0u);
  // tx-9 was added in memory just before, so a history kept across open_project would have had a
  // step to undo here.
  EXPECT_EQ(session->undo().rfind("Nothing to undo", 0), 0u);
}

TEST_F(Session, FileModeWritesEveryChangeAndBacksUpOnce) {
  const fs::path file = writeProject("House.harv");
  // Read before any edit, as the reference for the backup.
  const std::string original = readAll(file);
  auto [text, err] = call("open_project", {{"path", file.string()}});
  ASSERT_FALSE(err) << text;
  EXPECT_EQ(text.rfind("Opened " + file.string() + ". Each change is saved to this file at once; the version before "
                       "Claude's first change is kept as " + (root / "House.bak.harv").string() +
                       ". (It is not the project open in the Harvelo window.)",
                       0),
            0u);

  session->edit("Add text", [](harv::Draft& d) { return addText(d, "tx-1", 0); });
  EXPECT_EQ(readAll(root / "House.bak.harv"), original);
  EXPECT_NE(readAll(file).find("tx-1"), std::string::npos);
  // A backup made again at this point would contain tx-1 and no longer equal the original.
  session->edit("Add text", [](harv::Draft& d) { return addText(d, "tx-2", 500); });
  EXPECT_EQ(readAll(root / "House.bak.harv"), original);  // the backup is the version before the first change
  const std::string second = readAll(file);
  EXPECT_NE(second.find("tx-2"), std::string::npos);
  EXPECT_EQ(session->placeSentence(), "Saved to " + file.string() + ".");
  EXPECT_TRUE(store.state().past.empty());  // the window's project is another one

  // Undo counts as a change in file mode too: the file is rewritten without tx-2.
  EXPECT_EQ(call("undo").first, "Undone: Add text");
  EXPECT_EQ(readAll(file).find("tx-2"), std::string::npos);
  // No temporary file may stay beside the project once the writes are done.
  EXPECT_FALSE(fs::exists(root / "House.harv.tmp"));
}

TEST_F(Session, TheFileOpenInTheWindowIsFoundByIdentityNotByText) {
  const fs::path file = writeProject("Open.harv");
  // The path given here is what makes this file the window's own; the session has to match other
  // spellings against it.
  store.load(harv::emptyProject(), file.string());
  // The folder must exist for both spellings: it holds the link, and "alias/.." resolves only
  // through a real folder.
  fs::create_directories(root / "alias");
  // The link has another file name than its target, so comparing path texts, even tidied ones,
  // would not find the match.
  fs::create_symlink(file, root / "alias" / "Link.harv");
  // Another spelling of the same file links to the window.
  for (const fs::path& p : {root / "alias" / ".." / "Open.harv", root / "alias" / "Link.harv"}) {
    EXPECT_EQ(call("open_project", {{"path", p.string()}}).first.rfind("This file is open in Harvelo: linked to the app.", 0),
              0u)
        << p;
    EXPECT_EQ(session->mode(), harv::ProjectSession::Mode::Live);
  }
  // Letter case makes another file on Linux: it is not the window's file.
  auto [text, err] = call("open_project", {{"path", (root / "OPEN.harv").string()}});
  EXPECT_TRUE(err);
  EXPECT_EQ(text, "File not found: " + (root / "OPEN.harv").string());
}

TEST_F(Session, SaveProjectInEachMode) {
  call("open_project", {{"path", "new"}});
  struct Case {
    Json args;
    std::string answer;
  } refusals[] = {
      {Json::object(), "This project is in memory and has no file yet. Give a path (…\\name.harv) to save it."},
      {{{"path", (root / "x.pdf").string()}}, "The path must end with .harv."},
  };
  for (const Case& c : refusals) {
    auto [t, e] = call("save_project", c.args);
    EXPECT_TRUE(e);
    EXPECT_EQ(t, c.answer);
  }
  const fs::path target = root / "Saved.harv";
  EXPECT_EQ(call("save_project", {{"path", target.string()}}).first, "Saved " + target.string());
  // parseProject throws on text it cannot read, so this proves that the saved file can be opened
  // again.
  EXPECT_NO_THROW(harv::parseProject(readAll(target)));
  EXPECT_EQ(session->mode(), harv::ProjectSession::Mode::File);  // goes on with the file it saved

  // Live: the window saves its project and says who asked.
  call("open_project");
  const fs::path live = root / "Live.harv";
  EXPECT_EQ(call("save_project", {{"path", live.string()}}).first, "Saved " + live.string());
  // Saving under a new path also makes that path the window's file, and the project no longer
  // counts as changed.
  EXPECT_EQ(store.state().filePath.value_or(""), live.string());
  EXPECT_FALSE(store.state().dirty);
  EXPECT_EQ(store.message().value_or(""), "Saved " + live.string() + " (asked by Claude)");
}

// The edits are numbered 0 to 200. With room for 200 steps the 201st pushes out the step that
// added tx-0, so undoing takes away tx-200 down to tx-1 and then stops.
TEST_F(Session, TwoHundredAndOneEditsKeepTwoHundredUndoable) {
  call("open_project", {{"path", "new"}});
  for (int i = 0; i < 201; ++i)
    session->edit("Add text " + std::to_string(i), [i](harv::Draft& d) { return addText(d, "tx-" + std::to_string(i), i); });
  // The loop below ends at the first answer that does not begin with "Undone: ", which is the one
  // for an empty history.
  int undone = 0;
  while (session->undo().rfind("Undone: ", 0) == 0) ++undone;
  EXPECT_EQ(undone, 200);
  EXPECT_TRUE(session->project().hasElement("tx-0"));  // the oldest step was dropped
  EXPECT_FALSE(session->project().hasElement("tx-1"));
}
