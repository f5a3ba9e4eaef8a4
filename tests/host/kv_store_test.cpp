/*
 * Checks that stored values survive a restart and that an unreadable storage file does not stop
 * the program. Values go in through host commands or directly through KvStore, and a second Host
 * or KvStore on the same folder then reads them back. Damaged files are written before the store
 * opens them.
 */
#include "host/kv_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/host/fixtures.hpp"

namespace {

using harv::Json;
using namespace harv::host::test;

TEST(KvStore, RemembersAcrossRuns) {
  TempHome home;
  {
    // The inner scope destroys this host before the next one opens the same folder, as a restart
    // would.
    harv::host::Host host(home.options());
    host.call("kv_set", {{"key", "orlo-theme"}, {"value", "dark"}});
    host.call("kv_set",
              {{"key", "harvelo.update.firstSeen"}, {"value", {{"1.2.0", 1700000000000}}}});
    // A text that happens to hold JSON; it is stored and then removed.
    host.call("kv_set", {{"key", "orlo-snap"}, {"value", R"({"grid":true})"}});
    host.call("kv_remove", {{"key", "orlo-snap"}});
    // Removing a key that was never set must do nothing; an exception here would fail the test.
    host.call("kv_remove", {{"key", "never-set"}});
  }
  harv::host::Host next(home.options());
  EXPECT_EQ(next.call("kv_get", {{"key", "orlo-theme"}}), "dark");
  EXPECT_EQ(next.call("kv_get", {{"key", "harvelo.update.firstSeen"}}),
            Json({{"1.2.0", 1700000000000}}));
  EXPECT_TRUE(next.call("kv_get", {{"key", "orlo-snap"}}).is_null());
  EXPECT_TRUE(next.call("kv_get", {{"key", "orlo-ui-lang"}}).is_null());
  // Compares the whole file, so a removed key left behind, even as null, would show.
  EXPECT_EQ(
      Json::parse(readFile(home.data() / "storage.json")),
      Json::parse(R"({"orlo-theme":"dark","harvelo.update.firstSeen":{"1.2.0":1700000000000}})"));
}

TEST(KvStore, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
  TempHome home;
  // Cut off inside a string, as after an interrupted write.
  writeFile(home.data() / "storage.json", "{\"orlo-theme\": \"da");
  harv::host::KvStore store(home.data() / "storage.json");
  EXPECT_TRUE(store.get("orlo-theme").is_null());
  store.set("orlo-theme", "light");
  int asides = 0;
  for (const auto& e : fs::directory_iterator(home.data())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("storage.corrupt-")) {
      ++asides;
      // The copy set aside keeps the damaged bytes unchanged, so their content is not lost when
      // the store writes a new file.
      EXPECT_EQ(readFile(e.path()), "{\"orlo-theme\": \"da");
    }
  }
  EXPECT_EQ(asides, 1);
  // The first store is still alive here, so set must have written the file before it returned.
  EXPECT_EQ(harv::host::KvStore(home.data() / "storage.json").get("orlo-theme"), "light");
}

TEST(KvStore, AValueNestedTooDeepIsDamageNotACrash) {
  // Copying or writing such a value would recurse once per level and overflow the stack.
  TempHome home;
  // The brackets balance, so this is well-formed JSON and only its depth of 300,000 can be the
  // reason to reject it.
  const std::string deep = "{\"orlo-snap\": " + std::string(300'000, '[') + std::string(300'000, ']') + "}";
  writeFile(home.data() / "storage.json", deep);
  harv::host::KvStore store(home.data() / "storage.json");
  EXPECT_TRUE(store.get("orlo-snap").is_null());
  store.set("orlo-theme", "dark");
  EXPECT_EQ(harv::host::KvStore(home.data() / "storage.json").get("orlo-theme"), "dark");
}

}  // namespace
