/*
 * Drives a Host through call, the way its clients do: a command name and JSON arguments go in, and
 * a JSON answer or a HostError comes out. The tests cover argument checks, file reading, events,
 * added commands and the limits on what may be opened or saved. Window services are plain lambdas
 * that record what they receive, so dialogs and openers run without a window. Each test has its
 * own temporary data folder, and error texts are compared word for word.
 */
#include "host/host.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/host/fixtures.hpp"

namespace {

using harv::Json;
using namespace harv::host::test;

TEST(Host, UnknownCommandsAndMismatchedArgumentsAreRefusedNamingTheField) {
  TempHome home;
  harv::host::Host host(home.options());
  // hostError catches nothing but HostError, so an exception of another type would escape and fail
  // the test instead of matching a text.
  EXPECT_EQ(hostError([&] { host.call("fs_format_disk", Json::object()); }),
            "Unknown host command: fs_format_disk");
  const std::string p = (home.data() / "a.json").string();
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // The rows cover a wrong type, an absent field, a wrong element inside a list, text that does
  // not decode, and arguments that are not an object. The list {p, 1} has one good entry and is
  // still refused as a whole.
  const std::vector<Case> cases = {
      {"fs_write_text",
       {{"path", 3}, {"text", "x"}},
       "Host command \"fs_write_text\" needs the field \"path\" as text."},
      {"fs_write_text",
       {{"path", p}},
       "Host command \"fs_write_text\" needs the field \"text\" as text."},
      {"fs_rename", {{"from", p}}, "Host command \"fs_rename\" needs the field \"to\" as text."},
      {"allow_paths",
       {{"paths", p}},
       "Host command \"allow_paths\" needs the field \"paths\" as a list of texts."},
      {"allow_paths",
       {{"paths", {p, 1}}},
       "Host command \"allow_paths\" needs the field \"paths\" as a list of texts."},
      {"kv_set", {{"key", "orlo-theme"}}, "Host command \"kv_set\" needs the field \"value\"."},
      {"fs_write_bytes",
       {{"path", p}, {"base64", "not base64!"}},
       "Host command \"fs_write_bytes\" needs the field \"base64\" as base64 text."},
      {"dialog_open",
       {{"title", "Open"}, {"filters", {{{"name", "Projects"}}}}},
       "Host command \"dialog_open\" needs the field \"filters\" as a list of {name, extensions}."},
      {"fs_exists", Json::array({p}),
       "Host command \"fs_exists\" needs its arguments as a JSON object."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostError([&] { host.call(c.command, c.args); }), c.error) << c.command;
  // Several rows name this path in a write command, so its absence shows that the arguments were
  // refused before anything was written.
  EXPECT_FALSE(fs::exists(p));
}

TEST(Host, AnswersTheStartupFileVersionAndDataFolder) {
  TempHome home;
  harv::host::HostOptions options = home.options();
  // Null is accepted as arguments by a command that needs no fields, and a start without a project
  // answers null rather than an empty text.
  EXPECT_TRUE(harv::host::Host(options).call("startup_file", nullptr).is_null());
  options.startupFile = "/p/House.HARV";
  // The folder is given with a detour through "sub/.."; app_data_dir must answer the plain path,
  // without the detour or a trailing slash.
  options.dataFolder = home.data() / "sub" / "..";
  harv::host::Host host(options);
  EXPECT_EQ(host.call("startup_file", Json::object()), "/p/House.HARV");
  EXPECT_EQ(host.call("app_version", Json::object()), "9.8.7");
  EXPECT_EQ(host.call("app_data_dir", Json::object()), home.data().string());
}

TEST(Host, ReadsFilesAnywhere) {
  TempHome home;
  harv::host::Host host(home.options());
  const fs::path folder = home.root() / "project";
  writeFile(folder / "b.harv", "{\"name\":\"家\"}\n");
  writeFile(folder / "a" / "x.txt", "");
  EXPECT_EQ(host.call("fs_read_text", {{"path", (folder / "b.harv").string()}}),
            "{\"name\":\"家\"}\n");
  // The listing covers one level, so a/x.txt does not appear. JSON arrays compare in order, so "a"
  // must come before "b.harv".
  EXPECT_EQ(host.call("fs_read_dir", {{"path", folder.string()}}),
            Json::parse(R"([{"name":"a","isFile":false},{"name":"b.harv","isFile":true}])"));
  const Json st = host.call("fs_stat", {{"path", (folder / "b.harv").string()}});
  // The size counts bytes, not characters: the text has 12 ASCII bytes, line break included, and
  // the one kanji takes 3 in UTF-8, which makes 15.
  EXPECT_EQ(st["size"], 15);
  // The time is in milliseconds since 1970. A value in seconds would be about a thousand times
  // smaller and fail this bound.
  EXPECT_GT(st["mtime"].get<std::int64_t>(), 1'600'000'000'000);
  EXPECT_EQ(host.call("fs_exists", {{"path", (folder / "b.harv").string()}}), true);
  EXPECT_EQ(host.call("fs_exists", {{"path", (folder / "c.harv").string()}}), false);
  // A missing file gives an error that starts with "not-found: ", the same for reading and for
  // stat, while fs_exists simply answers false.
  const std::string missing = (folder / "c.harv").string();
  EXPECT_EQ(hostError([&] {
              host.call("fs_read_text", {{"path", missing}});
            }),
            "not-found: There is no file or folder " + missing + ".");
  EXPECT_EQ(hostError([&] {
              host.call("fs_stat", {{"path", missing}});
            }),
            "not-found: There is no file or folder " + missing + ".");
  // /dev/zero exists but has no end, so reading it until the end would never finish; it must be
  // refused for its file type.
  EXPECT_EQ(hostError([&] {
              host.call("fs_read_text", {{"path", "/dev/zero"}});
            }),
            "Could not read /dev/zero: it is not a file.");
  // Text that JSON cannot carry is refused when read, not when the answer is sent.
  for (const std::string bad :
       {"caf\xe9", "caf\xe9s", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    // The five texts break UTF-8 in different ways: a sequence cut off at the end, a lead byte
    // followed by a plain letter, an overlong form, a surrogate (U+D800), and a code point just
    // above the limit (U+110000).
    writeFile(folder / "bad.csv", bad);
    EXPECT_EQ(hostError([&] {
                host.call("fs_read_text", {{"path", (folder / "bad.csv").string()}});
              }),
              "The file " + (folder / "bad.csv").string() + " is not UTF-8 text.");
  }
  // The counterpart of the bad texts: a valid four-byte and a valid two-byte sequence must come
  // back byte for byte.
  writeFile(folder / "good.csv", "\xf0\x9f\x8f\xa0 caf\xc3\xa9");
  EXPECT_EQ(host.call("fs_read_text", {{"path", (folder / "good.csv").string()}}),
            "\xf0\x9f\x8f\xa0 caf\xc3\xa9");
}

TEST(Host, EventsReachTheirListenersUntilTheyUnlisten) {
  TempHome home;
  harv::host::Host host(home.options());
  std::vector<std::string> seen;
  const int a =
      host.listen("open-file", [&](const Json& p) { seen.push_back("a:" + p.get<std::string>()); });
  // Registered between the two recording listeners, so "c" is reached only if the host contains
  // this exception and carries on with the next listener.
  host.listen("open-file", [&](const Json&) { throw std::runtime_error("listener fault"); });
  host.listen("open-file", [&](const Json& p) { seen.push_back("c:" + p.get<std::string>()); });
  host.listen("mcp-request", [&](const Json&) { seen.push_back("mcp"); });
  host.emitEvent("open-file", "/p/1.harv");
  host.unlisten(a);
  host.emitEvent("open-file", "/p/2.harv");
  // The first event reaches "a" and then "c", in the order they were registered. After unlisten(a)
  // the second reaches only "c". The "mcp-request" listener stays silent, as its event is never
  // sent.
  EXPECT_EQ(seen, (std::vector<std::string>{"a:/p/1.harv", "c:/p/1.harv", "c:/p/2.harv"}));
}

TEST(Host, LaterPartsAddCommands) {
  TempHome home;
  harv::host::Host host(home.options());
  host.addCommand("mcp_status", [](const Json& args) { return Json{{"echo", args}}; });
  EXPECT_TRUE(host.hasCommand("mcp_status"));
  EXPECT_EQ(host.call("mcp_status", {{"x", 1}}), Json::parse(R"({"echo":{"x":1}})"));
  // A name that is already taken is refused, so an added command cannot replace a built-in one.
  // This is a std::logic_error, not a HostError, because it is a mistake in the program and not in
  // a caller's arguments.
  EXPECT_THROW(host.addCommand("fs_read_text", [](const Json&) { return Json(); }),
               std::logic_error);
  // An ordinary exception from a handler must reach the caller as a HostError that carries the
  // command's name and the original text.
  host.addCommand("broken", [](const Json&) -> Json { throw std::runtime_error("disk gone"); });
  EXPECT_EQ(hostError([&] { host.call("broken", nullptr); }),
            "Host command \"broken\" failed: disk gone");
}

TEST(Host, OpensOnlyWebAddressesAndFilesItWrote) {
  TempHome home;
  harv::host::Host host(home.options());
  const std::string written = (home.data() / "sheet.pdf").string();
  const std::string notWritten = (home.data() / "other.pdf").string();
  host.call("fs_write_text", {{"path", written}, {"text", "%PDF"}});
  // Written straight to the disk, past the host. Both files lie in the data folder, so the folder
  // alone cannot explain why one opens and the other does not.
  writeFile(notWritten, "%PDF");

  // Without a window the policy still applies, then the command says why it cannot open.
  EXPECT_EQ(hostError([&] {
              host.call("open_url", {{"url", "https://www.gsi.go.jp/"}});
            }),
            "This Harvelo runs without a window and cannot open https://www.gsi.go.jp/.");

  std::vector<std::string> opened;
  // Both openers add to one list, which then holds the targets that really got through, in order.
  host.setWindowServices({.openUrl = [&](const std::string& u) { opened.push_back(u); },
                          .openPath = [&](const std::string& p) { opened.push_back(p); }});
  struct Case {
    const char* command;
    std::string target;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"open_url", "https://www.gsi.go.jp/", true},
      {"open_url", "HTTP://example.com/a?b=1", true},
      {"open_url", "file:///etc/passwd", false},
      {"open_url", "javascript:alert(1)", false},
      {"open_url", "ftp://example.com/x", false},
      {"open_url", "https://", false},
      {"open_url", "/usr/bin/xterm", false},
      {"open_path", written, true},
      {"open_path", notWritten, false},
      {"open_path", "/usr/bin/xterm", false},
  };
  for (const Case& c : cases) {
    // Wrapping one side in std::string compares the texts; two const char* would compare
    // addresses.
    const std::string key = c.command == std::string("open_url") ? "url" : "path";
    const std::string error = hostError([&] { host.call(c.command, {{key, c.target}}); });
    EXPECT_EQ(error.empty(), c.opens) << c.target << ": " << error;
  }
  // An error alone would not prove that nothing was opened. The list shows that the refused
  // targets never reached the window services.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.gsi.go.jp/", "HTTP://example.com/a?b=1",
                                              written}));
  EXPECT_EQ(hostError([&] {
              host.call("open_path", {{"path", notWritten}});
            }),
            "Harvelo opens only files it wrote in this session: " + notWritten);
}

TEST(Host, APathChosenInTheSaveDialogJoinsTheWriteScope) {
  TempHome home;
  harv::host::Host host(home.options());
  // Lies beside the data folder, not inside it, and no allow_paths call names it.
  const std::string chosen = (home.root() / "Takahashi house").string();  // no extension yet
  EXPECT_EQ(hostError([&] {
              host.call("dialog_save", {{"title", "Save"}, {"filters", Json::array()}});
            }),
            "This Harvelo runs without a window and cannot show dialogs.");
  harv::host::SaveDialogRequest asked;
  host.setWindowServices(
      {.saveDialog = [&](const harv::host::SaveDialogRequest& r) -> std::optional<std::string> {
        // The request is copied out, because the reference need not outlive the call.
        asked = r;
        return chosen;
      }});
  const Json filters = Json::parse(R"([{"name":"Harvelo project","extensions":["harv"]}])");
  EXPECT_EQ(host.call("dialog_save",
                      {{"title", "Save project"}, {"filters", filters}, {"proposed", "/p/x.harv"}}),
            chosen);
  EXPECT_EQ(asked.title, "Save project");
  EXPECT_EQ(asked.proposed, "/p/x.harv");
  // Stops here on any other count, because filters[0] is read next.
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].extensions, std::vector<std::string>{"harv"});
  // hostError is not used here, so a refused write would throw out of the test and fail it.
  host.call("fs_write_text", {{"path", chosen}, {"text", "{}"}});
  EXPECT_EQ(readFile(chosen), "{}");
}

TEST(Host, UpdateCheckNeedsAReleaseFeed) {
  TempHome home;
  harv::host::Host host(home.options());
  // main unsets HARVELO_UPDATE_FEED and this data folder has no update.json yet, so there is no
  // feed to find.
  EXPECT_EQ(hostError([&] { host.call("update_check", nullptr); }),
            "Updates cannot be checked: no release feed is set up.");
  // The host already exists when this file appears, so the command has to look for the feed when
  // it is called, not when the host is built.
  writeFile(home.data() / "update.json", R"({"feed":"http://example.com/feed","publicKey":"abc"})");
  EXPECT_EQ(hostError([&] { host.call("update_check", nullptr); }),
            "Updates cannot be checked: the release feed must be an https address, not "
            "http://example.com/feed.");
}

}  // namespace
