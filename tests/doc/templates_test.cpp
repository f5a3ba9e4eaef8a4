/*
 * Checks the way from a project to a template and back: the file name, what is stripped, saving
 * into the folder, listing, making a new project and deleting. A helper builds a project holding
 * the things a template drops, and the strip and round-trip tests start from it. TemplateFolder is
 * given the settings list as an argument, and save, remove and sync return the changed list, so a
 * test must carry the newest list into its next call. The tests that touch the disk make their own
 * TempFolder first and hand its path to the TemplateFolder, which keeps them independent of one
 * another.
 */
#include "workspace/doc/templates.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/doc/temp_folder.hpp"
#include "workspace/doc/autosave.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/sample_house.hpp"

namespace fs = std::filesystem;
using harv::Json;
using harv::Project;
using harv::TemplateFolder;

namespace {

// The cases fix the naming rules: outer blanks are trimmed, a blank name falls back to "Template",
// and inner blanks and Japanese text stay. A run of forbidden characters becomes one underscore,
// so the seven between x and y give "x_y", while the two separate slashes in "a/b\c" give two.
TEST(TemplateNames, FileNamesAndProposals) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Office 2025", "Office 2025.harv"},
      {"  padded  ", "padded.harv"},
      {"", "Template.harv"},
      {"   ", "Template.harv"},
      {"a/b\\c", "a_b_c.harv"},
      {"x:*?\"<>|y", "x_y.harv"},
      {"木造 標準", "木造 標準.harv"},
  };
  for (const Case& c : cases) EXPECT_EQ(harv::templateFileName(c.name), c.file) << c.name;

  // A project fresh from emptyProject gets a fixed proposal; one that was given a name gets that
  // name with " template" behind it.
  EXPECT_EQ(harv::proposedTemplateName(harv::emptyProject()), "My template");
  EXPECT_EQ(harv::proposedTemplateName(harv::emptyProject().set("name", Json("Sato house"))),
            "Sato house template");
}

// A project with a bit of everything the template drops: an element, site data, grid axes,
// saved 3D views and a book with an automatic and a hand-made sheet.
Project furnished() {
  // The changed project is the return value of set and putElement, so every step assigns it back
  // to p.
  Project p = harv::emptyProject().set("name", Json("Sato house"));
  p = p.putElement(Json{{"id", "w-1"}, {"kind", "wall"}});
  p = p.set(
      "site",
      Json{{"name", "Sato house"}, {"client", "Sato"}, {"address", "Tokyo"}, {"northAngle", 12}});
  // The grid is copied and just its axes are replaced, so its module is still there for the strip
  // test to compare.
  Json grid = p.get("grid");
  grid["axes"] = Json::array({Json{{"id", "ax-1"}, {"name", "X1"}, {"dir", "x"}, {"pos", 0}}});
  p = p.set("grid", grid);
  p = p.set("views3d", Json::array({Json{{"id", "v-1"}, {"name", "Garden"}}}));
  // The section and the elevation refer to a marker, the plan to a story. Stories survive the
  // strip and elements do not, which is why the plan is the drawing expected to stay.
  Json section = {{"id", "pd-1"}, {"view", {{"kind", "section"}, {"marker", "sec-1"}}}};
  Json plan = {{"id", "pd-2"}, {"view", {{"kind", "plan"}, {"story", "s-1f"}}}};
  Json elevation = {{"id", "pd-3"}, {"view", {{"kind", "elevation"}, {"marker", "el-1"}}}};
  // The sheets differ in the "auto" flag, and both carry a revision, because the strip treats
  // their drawings differently but must clear the revision on both.
  p = p.set("layouts",
            Json::array({
                Json{{"id", "lo-1"}, {"auto", true}, {"revision", "B"}, {"drawings", {plan}}},
                Json{{"id", "lo-2"}, {"revision", "C"}, {"drawings", {section, plan, elevation}}},
            }));
  return p;
}

TEST(TemplateStrip, DropsTheModelKeepsTheCatalogues) {
  const Project p = furnished();
  const Project t = harv::stripForTemplate(p, "Office");
  EXPECT_EQ(t.get("name"), "Office");
  // rfind with start position 0 can match at the very beginning only, so a result of 0 means the
  // id starts with "tpl-".
  EXPECT_EQ(t.get("id").get<std::string>().rfind("tpl-", 0), 0u);
  EXPECT_EQ(t.elementCount(), 0u);
  // Site data goes back to the value of an empty project; the key is not removed, unlike "views3d"
  // below.
  EXPECT_EQ(t.get("site"), harv::emptyProject().get("site"));
  EXPECT_TRUE(t.get("grid")["axes"].empty());
  EXPECT_EQ(t.get("grid")["module"], p.get("grid")["module"]);
  EXPECT_FALSE(t.has("views3d"));
  for (const char* key :
       {"materials", "buildUps", "fills", "penSets", "layers", "layerCombos", "stories"})
    EXPECT_EQ(t.get(key), p.get(key)) << key;

  const Json& sheets = t.get("layouts");
  // ASSERT ends the test here on a wrong count, so the indexing below never reaches past the end.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_FALSE(sheets[0].contains("revision"));
  // The automatic sheet loses even its plan and is marked pending. The hand-made sheet is filtered
  // instead: of its three drawings pd-2 remains, and it gets no pending mark.
  EXPECT_TRUE(sheets[0]["drawings"].empty());
  EXPECT_EQ(sheets[0]["pending"], true);
  EXPECT_FALSE(sheets[1].contains("revision"));
  ASSERT_EQ(sheets[1]["drawings"].size(), 1u);
  EXPECT_EQ(sheets[1]["drawings"][0]["id"], "pd-2");
  EXPECT_FALSE(sheets[1].contains("pending"));

  // The summary is asked of the unstripped project, since the stripped one no longer holds the
  // things to be counted.
  EXPECT_EQ(harv::templateDrops(p),
            "Dropped: all 1 elements, site data, grid axes, saved 3D views, section and elevation "
            "drawings on the "
            "sheets.");
  const auto keeps = harv::templateKeeps(p);
  EXPECT_NE(std::find(keeps.begin(), keeps.end(), "2 layout sheets"), keeps.end());
}

TEST(Templates, RoundTripThroughTheFolder) {
  harv::test::TempFolder home;
  TemplateFolder folder(home.path);
  const Project p = furnished();
  Json list =
      folder.save(Json::array(), p, "Office", std::string("firm-a"), "2025-01-02T03:04:05.000Z");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["file"], "Office.harv");
  EXPECT_EQ(list[0]["id"].get<std::string>().rfind("tpl-", 0), 0u);
  EXPECT_TRUE(fs::exists(folder.dir() / "Office.harv"));

  const auto entries = folder.list(list);
  // The list has one entry but two come back: the built-in template is put in front and is not
  // part of the settings list.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].builtIn);
  EXPECT_EQ(entries[0].name, "Office standard (built in)");
  EXPECT_EQ(entries[1].name, "Office");

  const Json firms = Json::array({Json{{"id", "firm-a"}}});
  const harv::FromTemplate made = folder.make(list, list[0]["id"], firms);
  // The new project takes neither the template's name nor the source project's id; it gets a
  // neutral name and a fresh id starting with "p-".
  EXPECT_EQ(made.project.get("name"), "Untitled project");
  EXPECT_EQ(made.project.get("id").get<std::string>().rfind("p-", 0), 0u);
  EXPECT_NE(made.project.get("id"), p.get("id"));
  EXPECT_EQ(made.project.elementCount(), 0u);
  EXPECT_EQ(made.project.get("materials"), p.get("materials"));
  EXPECT_EQ(made.project.get("buildUps"), p.get("buildUps"));
  EXPECT_EQ(made.firm, "firm-a");
  // A template whose firm was deleted leaves the active firm alone.
  EXPECT_FALSE(folder.make(list, list[0]["id"], Json::array({Json{{"id", "firm-b"}}})).firm);

  // Saving again under the same name in other letter case replaces it, keeping id and file.
  Json again =
      folder.save(list, harv::emptyProject(), "OFFICE", std::nullopt, "2025-02-02T00:00:00.000Z");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["id"], list[0]["id"]);
  EXPECT_EQ(again[0]["file"], "Office.harv");
  EXPECT_EQ(again[0]["name"], "OFFICE");
  // Saving without a firm removes the key, so the "firm-a" of the first save does not linger in
  // the replaced entry.
  EXPECT_FALSE(again[0].contains("firm"));
  // The file is read back from disk to show that its content was rewritten too, under the
  // unchanged file name.
  EXPECT_EQ(
      harv::parseProject(harv::readFileText(folder.dir() / "Office.harv")).project.get("name"),
      "OFFICE");

  // Delete takes the file and the entry.
  Json gone = folder.remove(again, again[0]["id"]);
  EXPECT_TRUE(gone.empty());
  EXPECT_FALSE(fs::exists(folder.dir() / "Office.harv"));
}

// The id "builtin" works with an empty list and a folder nothing was saved to.
TEST(Templates, BuiltInOfficeStandardComesFromTheSampleHouse) {
  harv::test::TempFolder home;
  const harv::FromTemplate made =
      TemplateFolder(home.path).make(Json::array(), "builtin", Json::array());
  const Project sample = harv::sampleHouse();
  // Without elements in the sample house, the zero count on the next line would prove nothing
  // about the strip.
  ASSERT_GT(sample.elementCount(), 0u);
  EXPECT_EQ(made.project.elementCount(), 0u);
  EXPECT_EQ(made.project.get("name"), "Untitled project");
  EXPECT_EQ(made.project.get("stories"), sample.get("stories"));
  EXPECT_TRUE(made.project.get("grid")["axes"].empty());
  EXPECT_FALSE(made.firm);
}

TEST(Templates, ListFollowsTheFolder) {
  harv::test::TempFolder home;
  TemplateFolder folder(home.path);
  Json list = folder.save(Json::array(), harv::emptyProject(), "Zeta", std::nullopt,
                          "2025-01-01T00:00:00.000Z");
  list = folder.save(list, harv::emptyProject(), "alpha", std::nullopt, "2025-01-01T00:00:00.000Z");
  // A file copied in by hand appears; an entry whose file was deleted goes.
  fs::copy_file(folder.dir() / "Zeta.harv", folder.dir() / "Copied in.harv");
  fs::remove(folder.dir() / "alpha.harv");
  // The list still names Zeta and alpha at this point; sync brings it in line with the files on
  // disk.
  const Json synced = folder.sync(list);
  const auto entries = folder.list(synced);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // The copied file was saved as "Zeta", yet its entry reads "Copied in", so the name comes from
  // the file name. It also stands before Zeta, though it was added later.
  EXPECT_EQ(names, (std::vector<std::string>{"Office standard (built in)", "Copied in", "Zeta"}));
}

TEST(Templates, ErrorsNameTheProblem) {
  harv::test::TempFolder home;
  TemplateFolder folder(home.path);
  // Returns the message of the TemplateError, or an empty text when make succeeds, so a missing
  // error fails the comparison. Other exception types are not caught and fail the test.
  auto errorOf = [&](const Json& list, const std::string& id) -> std::string {
    try {
      folder.make(list, id, Json::array());
    } catch (const harv::TemplateError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(errorOf(Json::array(), "tpl-gone"), "This template is no longer in the list.");
  const Json missing = Json::array({Json{{"id", "tpl-1"}, {"name", "Old"}, {"file", "Old.harv"}}});
  EXPECT_EQ(errorOf(missing, "tpl-1"), "Template file \"Old.harv\" is missing.");

  // Settings are user-editable: an entry may never lead outside the templates folder.
  std::ofstream(home.path / "outside.harv") << harv::serializeProject(harv::emptyProject());
  // The list covers a step to the parent, an absolute path, subfolders with either slash, a bare
  // ".." and an empty name. The backslash is refused too, although POSIX systems allow it inside a
  // file name.
  const std::vector<std::string> outside = {"../outside.harv",
                                            (home.path / "outside.harv").string(),
                                            "sub/x.harv",
                                            "sub\\x.harv",
                                            "..",
                                            ""};
  for (const std::string& file : outside) {
    const Json list = Json::array({Json{{"id", "tpl-1"}, {"name", "Bad"}, {"file", file}}});
    const std::string error = errorOf(list, "tpl-1");
    EXPECT_NE(error.find("is not a file of the templates folder"), std::string::npos)
        << file << ": " << error;
    EXPECT_THROW(folder.fileOf(list[0]), harv::TemplateError) << file;
    // Deleting it leaves the outside file alone, and the list forgets it.
    EXPECT_TRUE(folder.remove(list, "tpl-1").empty());
    EXPECT_TRUE(folder.sync(list).empty());
    EXPECT_TRUE(fs::exists(home.path / "outside.harv"));
  }
}

}  // namespace
