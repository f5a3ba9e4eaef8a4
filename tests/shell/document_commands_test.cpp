/*
 * Runs saving, opening, start-up, firm setup and settings recovery against real files in temporary
 * folders, with the dialogs replaced by scripted answers. A fixture builds the host first, then
 * the settings, project files and commands on top of it, next to the store that holds the project.
 * A test sets the next answers, calls a command, and then checks its result, the store's state and
 * message, the files on disk or the recorded questions. The settings recovery tests build their
 * own host and settings store, since the files must be in place before loading.
 */
#include "workspace/shell/document_commands.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/host.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"

namespace fs = std::filesystem;
using harv::Json;

namespace {

// Binary mode keeps line ends as they are, so the result can be compared byte for byte with
// serialised text. A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The Workspace's file commands over a real Host in a temporary home; the user's answers to
// dialogs and questions are scripted.
struct Workspace {
  // Members are destroyed in reverse order: the commands go before the objects they were built on,
  // and the folder is removed last.
  QTemporaryDir dir;
  fs::path root{dir.path().toStdString()};
  std::unique_ptr<harv::host::Host> host;
  harv::Store store;
  std::unique_ptr<harv::SettingsStore> settings;
  std::unique_ptr<harv::ProjectFiles> files;
  std::unique_ptr<harv::DocumentCommands> commands;

  std::optional<std::string> nextSavePath;    // what the Save dialog answers
  std::optional<std::string> nextOpenPath;    // what the Open dialog answers
  std::string answer = "cancel";              // the save question's answer
  bool confirmAnswer = false;
  // asked mixes two sources in call order: save questions as "action / name" and Save dialogs as
  // "save dialog: " plus the proposed name. later holds the delays in milliseconds as text.
  std::vector<std::string> asked, confirmed, later;
  std::vector<std::function<void()>> pending;  // what `later` was asked to run
  int startDialogs = 0;

  explicit Workspace(std::optional<std::string> startupFile = std::nullopt) {
    harv::installDocumentPasses();
    fs::create_directories(root / "Harvelo");
    host = std::make_unique<harv::host::Host>(harv::host::HostOptions{root / "Harvelo", startupFile, "1.0"});
    harv::host::WindowServices w;
    // The callbacks read the answer fields through this when they are called, so a test can change
    // an answer between two commands. It also means a Workspace must stay where it was built.
    w.saveDialog = [this](const harv::host::SaveDialogRequest& r) {
      asked.push_back("save dialog: " + r.proposed);
      return nextSavePath;
    };
    w.openDialog = [this](const harv::host::OpenDialogRequest&) { return nextOpenPath; };
    host->setWindowServices(w);
    settings = std::make_unique<harv::SettingsStore>(*host, harv::SettingsStore::Ui{});
    settings->load();
    files = std::make_unique<harv::ProjectFiles>(*host, settings.get());
    harv::Prompts p;
    p.askSaveChanges = [this](const std::string& action, const std::string& name) {
      asked.push_back(action + " / " + name);
      return answer;
    };
    p.confirm = [this](const std::string& text) {
      confirmed.push_back(text);
      return confirmAnswer;
    };
    // Nothing is run or timed here; a test runs the pending functions itself when it wants the
    // delayed effect.
    p.later = [this](int ms, std::function<void()> fn) {
      later.push_back(std::to_string(ms));
      pending.push_back(std::move(fn));
    };
    p.showStartDialog = [this] { ++startDialogs; };
    commands = std::make_unique<harv::DocumentCommands>(store, *files, *settings, *host, p);
  }

  void edit() {
    // The random number makes repeated edits differ in content, so a test can rely just on the
    // "Edited " part of the name.
    store.apply("Rename", [](harv::Draft& d) { d.set("name", Json("Edited " + std::to_string(std::rand()))); });
  }
  std::string path(const std::string& name) const { return (root / name).string(); }
};

}  // namespace

TEST(DocumentCommands, SaveOpenRoundTripWithBackupAndRecentList) {
  Workspace w;
  w.store.load(harv::emptyProject(), std::nullopt);
  w.edit();
  w.nextSavePath = w.path("House");  // chosen without the extension
  ASSERT_TRUE(w.commands->save(false));
  const fs::path file = w.root / "House.harv";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(w.root / "House.harv.tmp"));
  EXPECT_FALSE(w.store.state().dirty);
  EXPECT_EQ(*w.store.state().filePath, file.string());
  EXPECT_EQ(*w.store.message(), "Saved " + file.string());
  const std::string first = readFile(file);
  EXPECT_EQ(first, harv::serializeProject(w.store.project()));

  // A second save keeps the previous version as the backup.
  w.edit();
  ASSERT_TRUE(w.commands->save(false));
  EXPECT_EQ(readFile(w.root / "House.bak.harv"), first);
  // Two saves to the same path leave one recent entry, not two.
  EXPECT_EQ(w.settings->settings()["recent"].size(), 1u);
  EXPECT_EQ(w.settings->settings()["recent"][0]["path"], file.string());

  // Open it again through the recent list: the same project, clean.
  const std::string saved = readFile(file);
  // An empty project is loaded first so that the comparison below can succeed just through reading
  // the file.
  w.store.load(harv::emptyProject(), std::nullopt);
  ASSERT_TRUE(w.commands->openRecentEntry(file.string()));
  EXPECT_EQ(harv::serializeProject(w.store.project()), saved);
  EXPECT_FALSE(w.store.state().dirty);
  EXPECT_EQ(*w.store.message(), "Opened " + file.string());
}

TEST(DocumentCommands, TheSaveQuestion) {
  Workspace w;
  w.store.load(harv::emptyProject(), std::nullopt);
  EXPECT_TRUE(w.commands->confirmUnsaved("Close Harvelo"));  // clean: nothing asked
  EXPECT_TRUE(w.asked.empty());
  w.edit();
  w.answer = "cancel";
  EXPECT_FALSE(w.commands->confirmUnsaved("Close Harvelo"));
  w.answer = "discard";
  // Discarding lets the action go on but leaves the project dirty: without another edit, the steps
  // below still have something to save.
  EXPECT_TRUE(w.commands->confirmUnsaved("Close Harvelo"));
  w.answer = "save";
  w.nextSavePath = std::nullopt;  // the Save dialog is cancelled
  EXPECT_FALSE(w.commands->confirmUnsaved("Close Harvelo"));
  EXPECT_TRUE(w.store.state().dirty);
  w.nextSavePath = w.path("a.harv");
  EXPECT_TRUE(w.commands->confirmUnsaved("Close Harvelo"));
  EXPECT_FALSE(w.store.state().dirty);
  // The first 16 characters are the action and the separator; the project name after them is
  // random.
  EXPECT_EQ(w.asked.front().substr(0, 16), "Close Harvelo / ");
}

TEST(DocumentCommands, SaveFailuresLeaveTheProjectDirty) {
  Workspace w;
  w.store.load(harv::emptyProject(), std::nullopt);
  w.edit();
  w.nextSavePath = w.path("no-such-folder/x.harv");
  EXPECT_FALSE(w.commands->save(true));
  EXPECT_TRUE(w.store.state().dirty);
  const std::string msg = *w.store.message();
  // rfind with position 0 matches at the start or not at all, so this is a prefix test; the text
  // in the middle is left open.
  EXPECT_EQ(msg.rfind("Could not save: ", 0), 0u) << msg;
  EXPECT_NE(msg.find("Try Save As to another folder."), std::string::npos);
}

TEST(DocumentCommands, StartUpSequence) {
  {  // No start-up file and no recent projects: a new project and the start dialog.
    Workspace w;
    w.commands->startUp();
    EXPECT_EQ(w.startDialogs, 1);
    EXPECT_EQ(w.store.project().get("name"), "Untitled project");
  }
  QTemporaryDir other;
  // This folder belongs to the test, so the file outlives the Workspace of each block below.
  const std::string file = other.path().toStdString() + "/Start.harv";
  harv::Project p = harv::emptyProject().set("name", Json("From the command line"));
  // The unnamed stream closes at the end of the statement, so the text is written out before
  // anything reads it.
  std::ofstream(file) << harv::serializeProject(p);
  {  // The start-up file opens.
    Workspace w(file);
    w.commands->startUp();
    EXPECT_EQ(w.store.project().get("name"), "From the command line");
    EXPECT_EQ(*w.store.state().filePath, file);
    EXPECT_EQ(w.startDialogs, 0);
  }
  {  // The last project reopens; a broken one says so.
    Workspace w;
    w.settings->addRecent(file, "From the command line", "p-1");
    w.commands->startUp();
    EXPECT_EQ(*w.store.message(), "Opened From the command line (last project)");
    // The newer entry is the one tried, although Start.harv still exists. The failure message
    // gives the path, where success gives the project name.
    w.settings->addRecent(w.path("gone.harv"), "Gone", "p-2");
    w.commands->startUp();
    EXPECT_EQ(*w.store.message(), "The last project could not be opened (" + w.path("gone.harv") + ").");
  }
}

TEST(DocumentCommands, RecentEntryThatFailsCanBeRemoved) {
  Workspace w;
  w.settings->addRecent(w.path("gone.harv"), "Gone", "p-2");
  w.confirmAnswer = true;
  // The result tells whether the project opened, so it stays false even when the user agrees to
  // remove the entry.
  EXPECT_FALSE(w.commands->openRecentEntry(w.path("gone.harv")));
  ASSERT_EQ(w.confirmed.size(), 1u);
  EXPECT_EQ(w.confirmed[0].rfind("Could not open " + w.path("gone.harv") + ": ", 0), 0u);
  EXPECT_NE(w.confirmed[0].find("\n\nRemove it from the Recent list?"), std::string::npos);
  EXPECT_TRUE(w.settings->settings()["recent"].empty());
}

TEST(DocumentCommands, ARepairedFileSaysSoAfterOpening) {
  Workspace w;
  Json record = Json::parse(harv::serializeProject(harv::emptyProject()));
  // The window refers to the wall w-missing, which the empty project does not have, so opening has
  // to drop it.
  record["elements"]["o1"] = Json::parse(
      R"({"id":"o1","kind":"window","story":"s-1f","layer":"l-open","wall":"w-missing","t":500,"width":780,
          "height":1170,"sill":900,"hinge":"left","swing":"in","style":"casement","mark":"W1"})");
  const std::string file = w.path("Damaged.harv");
  std::ofstream(file) << record.dump(2);
  ASSERT_TRUE(w.commands->openPath(file));
  EXPECT_FALSE(w.store.project().hasElement("o1"));
  EXPECT_FALSE(w.store.state().dirty);
  // The repair notice is put off by 600 ms. Until it runs, the message is the usual "Opened" one;
  // afterwards the notice takes its place.
  EXPECT_EQ(w.later, std::vector<std::string>{"600"});
  EXPECT_EQ(*w.store.message(), "Opened " + file);
  for (auto& fn : w.pending) fn();
  EXPECT_EQ(w.store.message()->rfind("Damaged.harv was damaged and has been repaired (1): ", 0), 0u) << *w.store.message();
}

TEST(DocumentCommands, SecondStartOpensTheForwardedFileAfterTheQuestion) {
  Workspace w;
  // The file lies outside the Workspace's folder, so the bare name given to secondStart has to be
  // joined to the folder passed with it.
  QTemporaryDir cwd;
  const std::string file = cwd.path().toStdString() + "/Forwarded.harv";
  std::ofstream(file) << harv::serializeProject(harv::emptyProject().set("name", Json("Forwarded")));
  w.store.load(harv::emptyProject(), std::nullopt);
  // The fixture does not connect this event, so the test links the host to the commands itself.
  w.host->listen("open-file", [&](const Json& path) { w.commands->openFileEvent(path.get<std::string>()); });
  w.edit();
  w.answer = "discard";
  w.host->secondStart({"harvelo", "Forwarded.harv"}, cwd.path().toStdString());
  EXPECT_EQ(w.store.project().get("name"), "Forwarded");
  EXPECT_EQ(w.asked.back().rfind("Open Forwarded.harv / Edited ", 0), 0u) << w.asked.back();
}

#include "workspace/shell/firm_setup.hpp"

TEST(FirmSetup, AskedOnceSavedOrSkipped) {
  Workspace w;
  EXPECT_TRUE(harv::shouldAskFirmSetup(*w.settings));
  EXPECT_THROW(harv::saveFirmSetup(*w.settings, Json{{"name", "  "}}), std::invalid_argument);
  EXPECT_EQ(harv::saveFirmSetup(*w.settings, Json{{"name", "Kita Design"}, {"userName", "Sato"}, {"tagline", "t"}}),
            "Kita Design is now in the title block.");
  const Json& s = w.settings->settings();
  EXPECT_EQ(s["userName"], "Sato");
  EXPECT_EQ(s["firms"].size(), 1u);
  EXPECT_EQ(s["activeFirm"], s["firms"][0]["id"]);
  EXPECT_EQ(s["firms"][0]["name"], "Kita Design");
  EXPECT_FALSE(harv::shouldAskFirmSetup(*w.settings));
  // The saved settings file holds the firm (saved at once, not after the debounce).
  std::ifstream in(w.root / "Harvelo" / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Kita Design"), std::string::npos);

  // A second Workspace has its own settings folder, so the firm saved above does not affect it.
  Workspace skipper;
  harv::skipFirmSetup(*skipper.settings);
  EXPECT_FALSE(harv::shouldAskFirmSetup(*skipper.settings));
}

TEST(Settings, ADamagedFileIsSetAsideAndTheLastGoodCopyOffered) {
  // Both answers to the restore question are tried, each in a new folder: yes gives the one firm
  // of the backup, no gives no firms.
  for (const bool restore : {true, false}) {
    QTemporaryDir dir;
    const fs::path data = fs::path(dir.path().toStdString()) / "Harvelo";
    fs::create_directories(data);
    std::ofstream(data / "settings.json") << R"({"firms":[{"id":"firm-1","name":"Kita)";  // cut short
    std::ofstream(data / "settings.bak.json") << R"({"firms":[{"id":"firm-1","name":"Kita Design"}],"userName":"Sato"})";
    harv::host::Host host({data, std::nullopt, "1.0"});
    std::vector<std::string> questions;
    harv::SettingsStore::Ui ui;
    ui.confirm = [&](const std::string& q) {
      questions.push_back(q);
      return restore;
    };
    harv::SettingsStore settings(host, ui);
    settings.load();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind("Harvelo could not read its settings file. The damaged file was kept as settings.corrupt-", 0), 0u);
    EXPECT_NE(questions[0].find("Restore the last good copy (firm: Kita Design)?"), std::string::npos) << questions[0];
    EXPECT_EQ(settings.settings()["firms"].size(), restore ? 1u : 0u);
    // The damaged text is kept aside, and the chosen settings are saved at once.
    int corrupt = 0;
    // The rest of the name is not fixed, so the folder is searched for the prefix, and exactly one
    // such file is expected.
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().filename().string().rfind("settings.corrupt-", 0) == 0) {
        ++corrupt;
        EXPECT_EQ(readFile(e.path()), R"({"firms":[{"id":"firm-1","name":"Kita)");
      }
    EXPECT_EQ(corrupt, 1);
    EXPECT_EQ(Json::parse(readFile(data / "settings.json"))["firms"].size(), restore ? 1u : 0u);
  }
}

TEST(Settings, AnUnreadableFileIsNeverOverwritten) {
  QTemporaryDir dir;
  const fs::path data = fs::path(dir.path().toStdString()) / "Harvelo";
  fs::create_directories(data / "settings.json");  // a folder where the file should be: it cannot be read
  harv::host::Host host({data, std::nullopt, "1.0"});
  std::vector<std::string> notes;
  harv::SettingsStore::Ui ui;
  ui.notify = [&](const std::string& t) { notes.push_back(t); };
  harv::SettingsStore settings(host, ui);
  settings.load();
  EXPECT_FALSE(settings.saveable());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("Settings could not be read (", 0), 0u) << notes[0];
  // The change is made on purpose while saving is off: the folder has to stay and no backup may
  // appear.
  settings.update(Json{{"userName", "x"}}, true);
  EXPECT_TRUE(fs::is_directory(data / "settings.json"));
  EXPECT_FALSE(fs::exists(data / "settings.bak.json"));
}
