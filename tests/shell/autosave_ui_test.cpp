/*
 * Drives autosave, crash recovery, templates and the attribute import dialog through a real main
 * window, with no person at the dialogs. The fixture puts a real host in a temporary folder and
 * swaps the save, recovery, confirm and notify dialogs for lambdas that return scripted answers
 * and record what they were asked. A test plants an autosave on disk or in the host's key-value
 * store, or edits the project, then runs start-up or a command and checks the store, the folder
 * and the recorded texts. Answers must be queued before start-up runs, because start-up itself can
 * offer a recovery.
 */
#include "workspace/shell/autosave_ui.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/host.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/attribute_import_dialog.hpp"
#include "workspace/shell/document_commands.hpp"
#include "workspace/shell/main_window.hpp"

namespace fs = std::filesystem;
using harv::Json;

namespace {

// A window over a real Host in a temporary home; the Save dialog answers `savePath`.
struct Window {
  // Members are built in this order and destroyed in reverse: the window goes before the host it
  // refers to, and the temporary folder is removed last.
  QTemporaryDir dir;
  fs::path root{dir.path().toStdString()};
  fs::path data = root / "Harvelo";
  // A member only so that the folder is created during initialisation, before the host below is
  // given its path.
  bool made = fs::create_directories(data);
  harv::host::Host host{{data, std::nullopt, "1.0"}};
  // Empty until a test sets it. The dialog stub reads it when it is called, so it can change after
  // the window is built.
  std::optional<std::string> savePath;
  harv::MainWindow window{host};
  std::vector<harv::RecoveryView> offered;
  std::vector<std::string> answers;  // what the recovery dialog answers, in turn
  std::vector<std::string> notes;

  // The lambdas capture this, so the fixture must stay where it was built and outlive every dialog
  // call.
  Window() {
    harv::host::WindowServices w;
    w.saveDialog = [this](const harv::host::SaveDialogRequest&) { return savePath; };
    host.setWindowServices(w);
    harv::AutosaveDriver::Ui& ui = window.autosave().ui();
    ui.askRecovery = [this](const harv::RecoveryView& v) {
      offered.push_back(v);
      // Once the queue is empty the answer is an empty string, which also keeps front() from being
      // called on an empty vector.
      if (answers.empty()) return std::string();
      const std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    ui.confirm = [this](const std::string& text) {
      notes.push_back(text);
      return true;
    };
    // Questions and notices share one list, so its size and its last entry cover both kinds.
    ui.notify = [this](const std::string& text) { notes.push_back(text); };
  }
  // Built anew from the data path, so a test inspects the slots without going through the window's
  // own autosave driver.
  harv::AutosaveFolder folder() const { return harv::AutosaveFolder(data); }
  void edit(const std::string& name) {
    window.store().apply("Rename", [&](harv::Draft& d) { d.set("name", Json(name)); });
  }
  // An autosave left behind by a run that crashed.
  void leaveAutosave(const std::string& name) {
    // No file path goes with this slot, which the recovery view reports as "never saved". The time
    // is fixed in milliseconds so that tests can compute the same clock text with
    // localClock(1.7e12).
    folder().write(harv::sampleHouse().set("name", Json(name)), std::nullopt,
                   harv::isoTime(1.7e12));
  }
};

TEST(AutosaveUi, FileMenuCarriesTheNewCommands) {
  Window w;
  w.window.startUp(true, false);
  QStringList entries;
  for (QAction* a : w.window.menuBar()->findChildren<QMenu*>().value(0)->actions())
    entries << a->text();
  for (const char* text :
       {"New from template…", "Save as template…", "Import attributes…", "Recover autosave…"})
    EXPECT_TRUE(entries.contains(text)) << text;
  // QTimer counts in milliseconds, so this is two minutes.
  EXPECT_EQ(w.window.autosave().timer().interval(), 120000);
  EXPECT_TRUE(w.window.autosave().timer().isActive());
}

TEST(AutosaveUi, FocusLossAutosavesAndSavingEndsTheSlot) {
  Window w;
  w.window.startUp(true, false);
  QLabel* status = w.window.findChild<QLabel*>("autosaveStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "");

  // One event object serves both sends: sendEvent delivers it before returning and does not take
  // ownership, so the folder can be read straight afterwards.
  QEvent deactivate(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(&w.window, &deactivate);
  EXPECT_TRUE(w.folder().list().empty()) << "a clean project is not autosaved";

  w.edit("Unsaved");
  QCoreApplication::sendEvent(&w.window, &deactivate);
  const auto records = w.folder().list();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Unsaved");
  EXPECT_FALSE(records[0].filePath);
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(status->text()).hasMatch())
      << status->text().toStdString();

  // Must be set before save runs, since the project has no path yet and the stub hands this one
  // out.
  w.savePath = (w.root / "House.harv").string();
  ASSERT_TRUE(w.window.commands().save(false));
  EXPECT_TRUE(w.folder().list().empty()) << "the slot written before the first save goes with it";
}

TEST(AutosaveUi, StartUpOffersTheAutosaveOfACrash) {
  Window w;
  w.leaveAutosave("Lost work");
  w.answers = {"recover"};
  w.window.startUp(false, false);
  ASSERT_EQ(w.offered.size(), 1u);
  const harv::RecoveryView& v = w.offered[0];
  EXPECT_EQ(v.title, "Recover unsaved work from " + harv::localClock(1.7e12) + "?");
  EXPECT_EQ(v.lead, "Harvelo closed before this work was saved.");
  EXPECT_EQ(v.name, "Lost work");
  EXPECT_EQ(v.filePath, "never saved");
  EXPECT_EQ(v.elements, static_cast<int>(harv::sampleHouse().elementCount()));
  // Keeps the equality above from passing with zero on both sides.
  EXPECT_GT(v.elements, 0);
  EXPECT_EQ(v.note,
            "Recover opens the autosave as unsaved changes; Save (Ctrl+S) then writes it to a file "
            "you choose.");

  harv::Store& store = w.window.store();
  EXPECT_EQ(store.project().get("name"), "Lost work");
  EXPECT_EQ(store.project().elementCount(), harv::sampleHouse().elementCount());
  EXPECT_TRUE(store.state().dirty);
  EXPECT_EQ(store.message(), "Recovered unsaved work from " + harv::localClock(1.7e12) +
                                 ". Save it to keep it (Ctrl+S).");
}

TEST(AutosaveUi, DiscardAsksFirstThenDeletesTheSlot) {
  Window w;
  w.leaveAutosave("Lost work");
  // Replaces the fixture's confirm, which always agrees. The text is recorded before the size is
  // tested: the first question makes the size 1 and returns false, the second makes it 2 and
  // returns true.
  w.window.autosave().ui().confirm = [&](const std::string& text) {
    w.notes.push_back(text);
    return w.notes.size() > 1;  // the first time the user thinks again
  };
  // Two answers are needed because refusing the confirmation brings the recovery dialog back.
  w.answers = {"discard", "discard"};
  w.window.startUp(true, false);
  EXPECT_EQ(w.offered.size(), 2u);
  ASSERT_EQ(w.notes.size(), 2u);
  EXPECT_EQ(w.notes[0], "Delete this autosave? The work in it will be lost.");
  EXPECT_TRUE(w.folder().list().empty());
  EXPECT_EQ(w.window.store().project().get("name"), "Sample house");  // the normal start goes on

  // The menu command then has nothing to offer.
  w.window.autosave().recoverCommand();
  EXPECT_EQ(w.notes.back(), "No autosave found.");
}

TEST(AutosaveUi, MenuCommandOffersTheNewestReadableAutosave) {
  Window w;
  w.window.startUp(true, false);
  // Written with a file that is newer: not offered at start-up, but the menu shows it.
  const std::string file = (w.root / "Kept.harv").string();
  // The file is created now, while the slot below is dated 1.7e12 ms, in November 2023. The file
  // is therefore the newer of the two and findRecovery returns nothing.
  std::ofstream(file) << "{}";
  harv::AutosaveRecord r =
      w.folder().write(harv::emptyProject().set("name", Json("Kept")), file, harv::isoTime(1.7e12));
  EXPECT_FALSE(harv::findRecovery(w.folder()));
  w.answers = {"recover"};
  w.window.autosave().recoverCommand();
  ASSERT_EQ(w.offered.size(), 1u);
  EXPECT_EQ(w.offered[0].filePath, file);
  EXPECT_NE(w.offered[0].note.find("(the previous version is kept as .bak.harv)"),
            std::string::npos);
  // The recovered project keeps the path of its file but counts as unsaved, so the file itself has
  // not been brought up to date yet.
  EXPECT_EQ(w.window.store().state().filePath, file);
  EXPECT_TRUE(w.window.store().state().dirty);
}

TEST(AutosaveUi, LegacyAutosaveIsOfferedAndRemoved) {
  Window w;
  const Json legacy = {
      {"savedAt", harv::isoTime(1.7e12)},
      {"project", harv::emptyProject().set("name", Json("From the old version")).toJson()}};
  // This form of autosave lives in the host's key-value store, not in the autosave folder, so it
  // is planted through a host call before start-up.
  w.host.call("kv_set", Json{{"key", "orlo-autosave"}, {"value", legacy}});
  w.answers = {"recover"};
  w.window.startUp(true, false);
  EXPECT_EQ(w.window.store().project().get("name"), "From the old version");
  // A null answer shows the entry was removed once its project had been recovered, so it cannot be
  // offered again.
  EXPECT_TRUE(w.host.call("kv_get", Json{{"key", "orlo-autosave"}}).is_null());
}

TEST(TemplatesUi, SaveListUseAndDeleteFromTheWindow) {
  Window w;
  w.window.startUp(true, false);
  // Shares the window's store and settings, so its results can be read from the window.
  harv::TemplateCommands templates(w.window.store(), w.window.settings(), w.window.commands(),
                                   w.data);
  ASSERT_TRUE(templates.saveAsTemplate("Office"));
  EXPECT_EQ(w.window.store().message(), "Template saved: Office");

  harv::TemplatesDialog dialog(templates);
  // The built-in template comes first, then the one just saved.
  ASSERT_EQ(dialog.list().count(), 2);
  EXPECT_EQ(dialog.list().item(0)->text(), "Office standard (built in)");
  // The newline in the prefix pins the name as the whole first line of the entry.
  EXPECT_TRUE(dialog.list().item(1)->text().startsWith("Office\n"));
  // Copied out now because the id is used again after the template is deleted and the list
  // refreshed.
  const std::string id = dialog.list().item(1)->data(Qt::UserRole).toString().toStdString();

  ASSERT_TRUE(templates.newFromTemplate(id));
  harv::Store& store = w.window.store();
  EXPECT_EQ(store.project().get("name"), "Untitled project");
  EXPECT_EQ(store.project().elementCount(), 0u);
  EXPECT_FALSE(store.state().filePath);
  EXPECT_EQ(store.message(), "New project from template Office. Save it to name the file.");

  ASSERT_TRUE(templates.newFromTemplate("builtin"));
  EXPECT_EQ(store.message(), "New project from template. Save it to name the file.");
  EXPECT_GT(store.project().get("materials").size(), 0u);

  std::string asked;
  // The comma expression stores the question in asked and then returns true, so the user agrees.
  EXPECT_TRUE(templates.deleteTemplate(id, [&](const std::string& q) { return asked = q, true; }));
  EXPECT_EQ(asked, "Delete the template “Office”?");
  // Even a confirmed delete is refused for the built-in template.
  EXPECT_FALSE(templates.deleteTemplate("builtin", [](const std::string&) { return true; }));
  dialog.refresh();
  EXPECT_EQ(dialog.list().count(), 1);
  EXPECT_FALSE(templates.newFromTemplate(id));
  EXPECT_EQ(store.message(), "Could not use the template: This template is no longer in the list.");
}

TEST(AttributeImportDialog, CountsConflictsAndOneChoiceForAll) {
  const harv::Project mine = harv::emptyProject();
  // These are copies, so the edits below leave mine untouched. They give theirs one changed
  // material, one changed build-up and one new material: two conflicts and one addition.
  Json materials = mine.get("materials"), buildUps = mine.get("buildUps");
  materials[0]["lambda"] = 9;
  buildUps[0]["name"] = "Changed";
  materials.push_back(Json{{"id", "m-new"}, {"name", "New"}});
  const harv::Project theirs = mine.set("materials", materials).set("buildUps", buildUps);

  harv::AttributeImportDialog dialog(mine, theirs, "Other.harv");
  EXPECT_EQ(dialog.windowTitle(), "Import attributes from Other.harv");
  auto* box = dialog.findChild<QCheckBox*>("category-materials");
  ASSERT_NE(box, nullptr);
  // The total is the size after push_back, so it includes the new material.
  EXPECT_TRUE(box->text().endsWith(QString("1 new / %1").arg(materials.size())))
      << box->text().toStdString();
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("category-penSets")->isChecked());
  EXPECT_EQ(dialog.categories(), (std::set<std::string>{"materials", "buildUps", "fills"}));

  ASSERT_EQ(dialog.conflicts().rowCount(), 2);
  // Chooses the array by the first letter of the list name, so it works for "materials" and
  // "buildUps" only.
  auto key = [&](const char* list, int i) {
    return harv::conflictKey(list,
                             (list[0] == 'm' ? materials : buildUps)[i]["id"].get<std::string>());
  };
  // Before any choice is made, a conflict resolves to the project's own entry.
  EXPECT_EQ(dialog.resolutions().at(key("materials", 0)), harv::Resolution::Mine);
  dialog.resolveAll(harv::Resolution::Both);
  EXPECT_EQ(dialog.resolutions().at(key("materials", 0)), harv::Resolution::Both);
  EXPECT_EQ(dialog.resolutions().at(key("buildUps", 0)), harv::Resolution::Both);

  // Unticking build-ups drops their conflict; the material keeps its choice.
  dialog.findChild<QCheckBox*>("category-buildUps")->setChecked(false);
  ASSERT_EQ(dialog.conflicts().rowCount(), 1);
  EXPECT_EQ(dialog.resolutions().at(key("materials", 0)), harv::Resolution::Both);
}

}  // namespace
