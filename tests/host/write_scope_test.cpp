/*
 * Checks which files the host's commands may write, by calling them by name on a Host set up over
 * a temporary home. A path outside the data folder passes two gates: allow_paths takes it by its
 * file name and form, and the fs_ commands then look for it in the scope that call filled. Paths
 * in the data folder need no such call. The scope belongs to a Host, so allow_paths and the write
 * it permits must go to the same object. Refusals are read as text through hostError, where an
 * empty string means success.
 */
#include "host/write_scope.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/host/fixtures.hpp"

namespace {

using harv::Json;
using namespace harv::host::test;

// The refused path follows this prefix directly. A later test searches for its first words to tell
// this refusal from the one for files outside the scope.
const std::string kRefused =
    "Harvelo only writes documents (.harv, .pdf, .dxf, .jww, .svg, .png, .csv) outside its own "
    "folder: ";

struct PathCase {
  std::string
      path;  // relative ones are used as written, the others are put in the temporary folder
  bool accepted;
};

// The ending decides, in any letter case, after one .tmp and then one .bak are taken off. So
// house.harv.bak.tmp becomes house.harv.bak, then house.harv, and passes.
TEST(AllowPaths, AcceptsDocumentsAndRefusesEverythingElseNamingThePath) {
  TempHome home;
  const fs::path docs = home.root() / "docs";
  fs::create_directories(docs);
  // Joined as plain text, so "./", ".." and the backslash reach the host as spelled here and the
  // error can be compared with the same string.
  const std::string d = docs.string() + "/";
  const std::vector<PathCase> cases = {
      {d + "House.HARV", true},
      {d + "house.harv.tmp", true},      // the project's temporary file
      {d + "house.bak.harv", true},      // its backup
      {d + "house.harv.bak.tmp", true},  // .tmp, then .bak removed
      {d + "sheet.pdf", true},
      {d + "plan.dxf", true},
      {d + "plan.jww", true},
      {d + "plan.svg", true},
      {d + "view.png", true},
      {d + "estimate.csv.bak", true},
      {d + "./dot.pdf", true},  // "." is harmless
      {d + "setup.exe", false},
      {d + "house.harv.exe", false},
      {d + "house.tmp.bak", false},  // .bak removed leaves .tmp
      {d + "scratch.tmp", false},
      {d + "x/../house.harv", false},                // a ".." component
      {d + "..\\house.harv", false},                 // also with the other separator
      {"docs/house.harv", false},                    // relative
      {d + "sheet.pdf:Zone.Identifier.pdf", false},  // an alternate data stream
  };
  for (const PathCase& c : cases) {
    // A new host per case starts with an empty scope, so a path accepted earlier cannot make a
    // later one writable.
    harv::host::Host host(home.options());
    const std::string error = hostError([&] { host.call("allow_paths", {{"paths", {c.path}}}); });
    if (c.accepted) {
      EXPECT_EQ(error, "") << c.path;
      // Accepted means writable.
      EXPECT_EQ(hostError([&] {
                  host.call("fs_write_text", {{"path", c.path}, {"text", "x"}});
                }),
                "")
          << c.path;
      EXPECT_EQ(readFile(c.path), "x") << c.path;
    } else {
      EXPECT_EQ(error, kRefused + c.path);
      // The free function has to agree with the command on what is refused.
      EXPECT_FALSE(harv::host::isDocumentPath(c.path)) << c.path;
    }
  }
}

// The good path comes first on purpose: a host that added paths while still checking the list
// would leave ok.pdf writable. With two bad paths, the error names the first.
TEST(AllowPaths, OneRefusedPathAllowsNothing) {
  TempHome home;
  harv::host::Host host(home.options());
  const std::string ok = (home.root() / "ok.pdf").string();
  const std::string bad = (home.root() / "run.sh").string();
  const std::string alsoBad = (home.root() / "run.bat").string();
  EXPECT_EQ(hostError([&] {
              host.call("allow_paths", {{"paths", {ok, bad, alsoBad}}});
            }),
            kRefused + bad);
  EXPECT_NE(hostError([&] { host.call("fs_write_text", {{"path", ok}, {"text", "x"}}); }), "");
  EXPECT_FALSE(fs::exists(ok));
}

// The file targets have accepted endings, so what stops them is the scope and not the kind of
// file.
TEST(WriteScope, WritesOutsideTheScopeAreRefusedAndChangeNothing) {
  TempHome home;
  harv::host::Host host(home.options());
  const fs::path outside = home.root() / "elsewhere";
  writeFile(outside / "kept.pdf", "old");
  const std::string kept = (outside / "kept.pdf").string();
  const std::string fresh = (outside / "new.pdf").string();
  // Its folder is not in the scope just because one file is.
  host.call("allow_paths", {{"paths", {(outside / "other.pdf").string()}}});
  const std::vector<std::pair<std::string, Json>> writes = {
      {"fs_write_text", {{"path", kept}, {"text", "new"}}},
      {"fs_write_bytes", {{"path", fresh}, {"base64", "bmV3"}}},
      {"fs_copy", {{"from", kept}, {"to", fresh}}},
      {"fs_rename", {{"from", kept}, {"to", fresh}}},
      {"fs_remove", {{"path", kept}}},
      {"fs_mkdir", {{"path", (outside / "sub").string()}}},
      {"fs_write_text", {{"path", "relative.pdf"}, {"text", "new"}}},
  };
  for (const auto& [command, args] : writes) {
    const std::string error = hostError([&] { host.call(command, args); });
    EXPECT_NE(error, "") << command;
    // Refused for the right reason: the message about document types belongs to allow_paths.
    EXPECT_EQ(error.find("Harvelo only writes documents"), std::string::npos) << error;
  }
  // One look after the loop covers all the commands: a rename or remove would have taken kept.pdf
  // away, and a write would have changed its text.
  EXPECT_EQ(readFile(kept), "old");
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(outside / "sub"));
  EXPECT_EQ(hostError([&] {
              host.call("fs_write_text", {{"path", kept}, {"text", "x"}});
            }),
            "Harvelo does not write " + kept +
                ": it is outside Harvelo's own folder and was not chosen for saving. Choose the "
                "file in a Save "
                "dialog first.");
}

TEST(WriteScope, TheDataFolderIsWritableButNotAPathThatOnlyPassesThroughIt) {
  TempHome home;
  harv::host::Host host(home.options());
  const fs::path autosave = home.data() / "autosave";
  host.call("fs_mkdir", {{"path", autosave.string()}});
  host.call("fs_write_text", {{"path", (autosave / "a.harv").string()}, {"text", "{}\n"}});
  // The .json names are not on the document list, yet they work here: inside the data folder the
  // ending does not matter. The text of a.harv travels through b.json to c.json, which proves both
  // steps.
  host.call("fs_copy",
            {{"from", (autosave / "a.harv").string()}, {"to", (autosave / "b.json").string()}});
  host.call("fs_rename",
            {{"from", (autosave / "b.json").string()}, {"to", (autosave / "c.json").string()}});
  host.call("fs_remove", {{"path", (autosave / "a.harv").string()}});
  EXPECT_EQ(readFile(autosave / "c.json"), "{}\n");
  EXPECT_FALSE(fs::exists(autosave / "a.harv"));

  // Textually under the data folder, really beside it.
  const std::string escaped = (home.data() / ".." / "x.json").string();
  EXPECT_NE(hostError([&] { host.call("fs_write_text", {{"path", escaped}, {"text", "x"}}); }), "");
  EXPECT_FALSE(fs::exists(home.root() / "x.json"));
  // Asks the scope itself, so the refusal above is not just a failure of the file system.
  EXPECT_FALSE(harv::host::WriteScope(home.data()).insideDataFolder(escaped));
  // A link inside the folder that leads out of it.
  fs::create_directories(home.root() / "outside");
  fs::create_directory_symlink(home.root() / "outside", home.data() / "link");
  // This path starts with the data folder and has no "..", so comparing text would let it through.
  // Only resolving the link shows where the file would land.
  const std::string viaLink = (home.data() / "link" / "y.json").string();
  EXPECT_NE(hostError([&] { host.call("fs_write_text", {{"path", viaLink}, {"text", "x"}}); }), "");
  EXPECT_FALSE(fs::exists(home.root() / "outside" / "y.json"));
}

TEST(WriteScope, ALinkPlantedAtAScopedFileIsNotFollowed) {
  TempHome home;
  harv::host::Host host(home.options());
  const fs::path victim = home.root() / "victim.txt";
  writeFile(victim, "keep");
  const fs::path folder = home.root() / "out";
  writeFile(folder / "source.pdf", "pdf");
  const fs::path link = folder / "sheet.pdf";
  fs::create_symlink(victim, link);
  // allow_paths takes the link by its .pdf name, so the check has to come at the time of writing.
  // The source is in the scope as well, which leaves the link at the target as the only reason for
  // copy and rename to fail.
  host.call("allow_paths", {{"paths", {link.string(), (folder / "source.pdf").string()}}});
  const std::vector<std::pair<std::string, Json>> writes = {
      {"fs_write_text", {{"path", link.string()}, {"text", "evil"}}},
      {"fs_write_bytes", {{"path", link.string()}, {"base64", "ZXZpbA=="}}},
      {"fs_copy", {{"from", (folder / "source.pdf").string()}, {"to", link.string()}}},
      {"fs_rename", {{"from", (folder / "source.pdf").string()}, {"to", link.string()}}},
  };
  for (const auto& [command, args] : writes) {
    EXPECT_EQ(hostError([&] { host.call(command, args); }),
              "Harvelo does not write through the symbolic link " + link.string() +
                  ". Save to the file it points to instead.")
        << command;
  }
  EXPECT_EQ(readFile(victim), "keep");
  // A plain rename would replace the link and leave victim.txt alone, so the victim's text is not
  // enough: the link and the source must also still be there.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(folder / "source.pdf"), "pdf");
}

TEST(WriteScope, ReplacingAFileLeavesNoTemporaryFileAndKeepsItsMode) {
  TempHome home;
  harv::host::Host host(home.options());
  const fs::path file = home.root() / "docs" / "house.harv";
  writeFile(file, "v1");
  // Narrower than a new file gets under the usual umask, so a replacement file that did not take
  // over the old mode would show.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  host.call("allow_paths", {{"paths", {file.string()}}});
  host.call("fs_write_text", {{"path", file.string()}, {"text", "v2"}});
  EXPECT_EQ(readFile(file), "v2");
  // The mask keeps the nine permission bits and drops set-id and sticky.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> names;
  // Listing the whole folder finds a leftover whatever its name.
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"house.harv"});
}

}  // namespace
