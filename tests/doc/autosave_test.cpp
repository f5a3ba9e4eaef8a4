/*
 * Checks that unsaved work is written to a data folder, found again after a crash and dropped once
 * it is saved. An autosave goes to a slot derived from the project id and file path, and its saved
 * time is later compared with the time of the project file to decide whether to offer it. Session
 * ties a store, an autosaver and a movable clock to a temporary folder, so that the tests control
 * both times. Other tests write to the folder directly and pass in functions that supply file
 * times, which lets them cover limits and damaged records without real project files.
 */
#include "workspace/doc/autosave.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/doc/temp_folder.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"

namespace fs = std::filesystem;
using harv::AutosaveRecord;
using harv::Json;
using harv::Project;
using harv::Store;

namespace {

// Milliseconds since 1970, the unit used for all times in these tests.
constexpr double kT0 = 1.7e12;  // 2023-11-14

// A run of characters that do not fit a slot name becomes one underscore: in "p a/b..c" the space,
// the slash and the two dots each leave one, giving "p_a_b_c". A project with a path also gets a
// hash of that path, so copies of one project in different files do not share a slot.
TEST(AutosaveSlot, NamesFollowIdAndPath) {
  struct Case {
    const char* id;
    std::optional<std::string> path;
    const char* slot;
  } cases[] = {
      {"p-abc123", std::nullopt, "p-abc123"},
      {"", std::nullopt, "untitled"},
      {"p a/b..c", std::nullopt, "p_a_b_c"},
      {"日本", std::nullopt, "_"},
      // FNV-1a of "c:/users/me/house.harv": separators and letter case do not split a slot.
      {"p-1", "C:\\Users\\Me\\House.harv", "p-1-050d6352"},
      {"p-1", "c:/users/me/house.harv", "p-1-050d6352"},
      // The hash runs over code points, not bytes.
      {"p-1", "/home/me/家.harv", "p-1-3a4906ba"},
      {"", "", "untitled-811c9dc5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(harv::autosaveSlot(c.id, c.path), c.slot) << c.id << " " << c.path.value_or("-");
}

// The fraction may be left out when parsing, but the "T", the final "Z" and a valid month are
// required. Anything else gives an empty result, not a wrong time.
TEST(AutosaveTime, IsoTextRoundTrips) {
  EXPECT_EQ(harv::isoTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(harv::isoTime(1700000000123), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(harv::parseIsoTime("2023-11-14T22:13:20.123Z"), 1700000000123.0);
  EXPECT_EQ(harv::parseIsoTime("2023-11-14T22:13:20Z"), 1700000000000.0);
  for (const char* bad :
       {"", "yesterday", "2023-11-14 22:13:20Z", "2023-13-14T22:13:20Z", "2023-11-14T22:13:20"})
    EXPECT_FALSE(harv::parseIsoTime(bad)) << bad;
}

TEST(AutosaveRecovery, OfferedOnlyWhenNewerThanTheFile) {
  auto record = [](double savedAt, std::optional<std::string> path) {
    return AutosaveRecord{"p-1", "House", harv::isoTime(savedAt), std::move(path), "p-1"};
  };
  // Its file counts as missing in the table, which would normally lead to an offer. The unreadable
  // time must rule it out first.
  const AutosaveRecord bad{"p-1", "House", "not a time", "/p/a.harv", "p-1"};
  struct Case {
    const char* what;
    std::optional<AutosaveRecord> record;
    // Empty when the file does not exist.
    std::optional<double> fileTime;
    // The margin lies between the two sampled gaps: 1.5 s is still treated as the same save, 2.5 s
    // as newer work. A record without a path is offered even when the given file time is later.
    bool offered;
  } cases[] = {
      {"1.5 s newer than the file", record(kT0 + 1500, "/p/a.harv"), kT0, false},
      {"2.5 s newer than the file", record(kT0 + 2500, "/p/a.harv"), kT0, true},
      {"older than the file", record(kT0 - 60000, "/p/a.harv"), kT0, false},
      {"never saved", record(kT0, std::nullopt), kT0 + 1e6, true},
      {"file missing", record(kT0, "/p/a.harv"), std::nullopt, true},
      {"unreadable savedAt", bad, std::nullopt, false},
      {"no record", std::nullopt, kT0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(harv::shouldOfferRecovery(c.record ? &*c.record : nullptr, c.fileTime), c.offered)
        << c.what;
}

// A workspace whose project sits in a file, with the autosave of one data folder and a clock
// the test moves.
struct Session {
  // The order of the members matters: the autosaver is built from the store, the folder and the
  // clock, so these must come before it.
  harv::test::TempFolder home;
  double now = kT0;
  Store store{Store::Options{.initial = harv::emptyProject()}};
  // The clock function holds a pointer to this Session, so a Session must not be copied or moved.
  harv::Autosaver autosaver{store, home.path / "data", [this] { return now; }};
  fs::path file = home.path / "House.harv";

  // The project on disk at `file`, written at the clock's time.
  void saveToFile() {
    // The unnamed stream is closed at the end of this statement. It has to be closed before the
    // file time is set, or the final write would replace that time with the real one.
    std::ofstream(file) << harv::serializeProject(store.project());
    fs::last_write_time(
        file, fs::file_time_type::clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(
                  std::chrono::milliseconds(static_cast<std::int64_t>(now)))));
    // Read before markSaved changes it, because the autosaver needs the earlier path to find the
    // slot used until now.
    const auto before = store.state().filePath;
    autosaver.afterSave(store.project(), file.string(), before);
    store.markSaved(file.string());
  }
  void edit(const std::string& name) {
    store.apply("Rename", [&](harv::Draft& d) { d.set("name", Json(name)); });
  }
  std::optional<harv::Recovery> recovery() { return harv::findRecovery(autosaver.folder()); }
};

TEST(AutosaveRecovery, OfferedAfterACrashNotAfterACleanClose) {
  Session s;
  s.saveToFile();
  s.now += 60000;
  s.edit("Crashed work");
  // The autosave is 60 s newer than the file, well beyond the margin, so the recovery below must
  // offer it.
  ASSERT_TRUE(s.autosaver.autosaveNow());
  EXPECT_FALSE(s.autosaver.status().get().error);
  EXPECT_EQ(s.autosaver.status().get().at, s.now);

  // The next start finds it and opens it as unsaved changes of the same file.
  auto found = s.recovery();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->record.filePath, s.file.string());
  Store next{Store::Options{.initial = harv::emptyProject()}};
  harv::recover(next, *found);
  EXPECT_EQ(next.project().get("name"), "Crashed work");
  EXPECT_EQ(next.state().filePath, s.file.string());
  EXPECT_TRUE(next.state().dirty);
  // Its saved marker matches no step: an edit undone is still unsaved.
  next.apply("Rename", [](harv::Draft& d) { d.set("name", Json("Other")); });
  // Undo returns to the recovered state, which must not pass for a saved one, since the file still
  // holds the older content.
  next.undo();
  EXPECT_TRUE(next.state().dirty);

  // Saving and closing: nothing is offered any more.
  s.now += 1000;
  s.saveToFile();
  s.autosaver.discardOpen();
  EXPECT_FALSE(s.recovery());
  EXPECT_TRUE(s.autosaver.folder().list().empty());
}

TEST(AutosaveNow, WritesOnlyUnsavedNewValuesUnlessForced) {
  // Follows one project through a clean state, a first autosave, a repeat and a forced repeat,
  // using the saved time to tell whether a write took place.
  Session s;
  EXPECT_TRUE(s.autosaver.autosaveNow());  // clean: nothing to do
  EXPECT_TRUE(s.autosaver.folder().list().empty());
  s.edit("A");
  ASSERT_TRUE(s.autosaver.autosaveNow());
  ASSERT_EQ(s.autosaver.folder().list().size(), 1u);
  const std::string first = s.autosaver.folder().list()[0].savedAt;
  s.now += 5000;
  // Five seconds have passed, so a write would show as a new time. An unchanged time means the
  // call was skipped.
  s.autosaver.autosaveNow();  // the very value autosaved last
  EXPECT_EQ(s.autosaver.folder().list()[0].savedAt, first);
  s.autosaver.autosaveNow(std::nullopt, true);
  EXPECT_NE(s.autosaver.folder().list()[0].savedAt, first);

  // The slot before the first save goes with that save.
  s.saveToFile();
  // Before the save the slot was named by the id alone, and with a path it gets another name.
  // Without this removal the old record would be offered as never saved.
  EXPECT_TRUE(s.autosaver.folder().list().empty());
}

TEST(AutosaveNow, KeepsTheNewestEight) {
  Session s;
  harv::AutosaveFolder& folder = s.autosaver.folder();
  std::vector<std::string> ids;
  for (int i = 0; i < 9; ++i) {
    Project p = harv::emptyProject();
    // Each new project has its own id, so the nine writes go to nine slots and do not overwrite
    // one another.
    ids.push_back(p.get("id").get<std::string>());
    s.now += 1000;
    folder.write(p, std::nullopt, harv::isoTime(s.now));
  }
  const auto records = folder.list();
  ASSERT_EQ(records.size(), 8u);
  // The list runs from newest to oldest. The writes are one second apart, so the ninth comes first
  // and the first has been dropped.
  EXPECT_EQ(records.front().projectId, ids.back());
  for (const auto& r : records) EXPECT_NE(r.projectId, ids.front());
  // A slot consists of two files, the project and its record. Both have to go when the slot is
  // dropped.
  EXPECT_FALSE(fs::exists(folder.dir() / (ids.front() + ".harv")));
  EXPECT_FALSE(fs::exists(folder.dir() / (ids.front() + ".meta.json")));
}

TEST(AutosaveNow, FailureIsShownAndClearedByTheNextSuccess) {
  Session s;
  // A plain file with the folder's name keeps the folder from being created, which makes the write
  // fail.
  std::ofstream(s.home.path / "data") << "a file where the data folder should be";
  s.edit("A");
  EXPECT_FALSE(s.autosaver.autosaveNow());
  const auto error = s.autosaver.status().get().error;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("Autosave failed: ", 0), 0u) << *error;
  EXPECT_NE(error->find(". Save your project now (Ctrl+S)."), std::string::npos);
  EXPECT_EQ(harv::backupStatusText(s.autosaver.status().get()), *error);

  // The failed value must not count as autosaved, or this second call with the same content would
  // have nothing to write.
  fs::remove(s.home.path / "data");
  EXPECT_TRUE(s.autosaver.autosaveNow());
  EXPECT_FALSE(s.autosaver.status().get().error);
  EXPECT_EQ(harv::backupStatusText(s.autosaver.status().get()), harv::localClock(s.now));
  // The clock text depends on the local time zone, so only its length is checked.
  EXPECT_EQ(harv::localClock(s.now).size(), 5u);
}

TEST(AutosaveRecovery, LooksAtTheNewestThreeAndSkipsUnreadableOnes) {
  harv::test::TempFolder home;
  harv::AutosaveFolder folder(home.path);
  Project a = harv::emptyProject().set("name", Json("Oldest"));
  Project b = harv::emptyProject().set("name", Json("Damaged"));
  folder.write(a, std::nullopt, harv::isoTime(kT0));
  // Each has a path, so the file time decides whether it is offered. They are 1, 2 and 3 seconds
  // newer than the oldest one.
  for (int i = 1; i <= 3; ++i)
    folder.write(harv::emptyProject(), "/p/" + std::to_string(i) + ".harv",
                 harv::isoTime(kT0 + i * 1000));
  // The three newest have files saved with them: none is offered, the oldest is not looked at.
  auto savedWithFile = [](const std::string&) { return std::optional<double>(kT0 + 10000); };
  // The oldest record has no path and would be offered if it were reached, so an empty result
  // proves the limit of three.
  EXPECT_FALSE(harv::findRecovery(folder, savedWithFile));
  // The menu command takes the first readable one anyway.
  auto latest = harv::latestRecovery(folder, savedWithFile);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->record.filePath, "/p/3.harv");

  // A newest candidate that cannot be parsed is skipped.
  const AutosaveRecord damaged = folder.write(b, std::nullopt, harv::isoTime(kT0 + 5000));
  // Only the project file is damaged. The record beside it still lists the slot as the newest
  // candidate, so the failure appears on reading the content.
  std::ofstream(folder.dir() / (damaged.slot + ".harv")) << "{ not json";
  auto noFile = [](const std::string&) { return std::optional<double>(); };
  auto found = harv::findRecovery(folder, noFile);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->record.filePath, "/p/3.harv");

  // Without candidates the legacy record of older versions is the last fall-back.
  harv::test::TempFolder empty;
  harv::AutosaveFolder none(empty.path);
  const std::string legacy = Json{{"savedAt", harv::isoTime(kT0)}, {"project", a.toJson()}}.dump();
  // The legacy text is supplied by a function and holds only a time and the project, which is why
  // the result has no file path. Text that cannot be parsed gives no recovery.
  auto old = harv::findRecovery(none, noFile, [&] { return std::optional<std::string>(legacy); });
  ASSERT_TRUE(old);
  EXPECT_TRUE(old->legacy);
  EXPECT_FALSE(old->record.filePath);
  EXPECT_EQ(old->project.get("name"), "Oldest");
  EXPECT_FALSE(
      harv::findRecovery(none, noFile, [] { return std::optional<std::string>("{broken"); }));
}

}  // namespace
