// Doma levels: the default top from the 土台 (frame link on) or the fixed stem tops, and the
// unlocked doma rooms of the lowest story following it through the store's derived updates.
#include "workspace/model/doma_levels.hpp"

#include <gtest/gtest.h>

#include <string>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/store.hpp"

using harv::Draft;
using harv::Json;
using harv::Project;

namespace {

Json slab(const std::string& buildUp) {
  return Json{{"id", "sl1"},     {"kind", "slab"}, {"story", "s-1f"},       {"layer", "l-slab"},
              {"buildUp", buildUp}, {"top", 0},    {"thickness", 200},
              {"poly", Json::array({{{"x", 0}, {"y", 0}},
                                    {{"x", 9100}, {"y", 0}},
                                    {{"x", 9100}, {"y", 9100}},
                                    {{"x", 0}, {"y", 9100}}})}};
}

Json room(const std::string& id, const std::string& story, bool doma, bool locked = false) {
  Json r{{"id", id},     {"kind", "zone"},  {"story", story},
         {"layer", "l-zone"}, {"name", "Doma"}, {"seed", {{"x", 1000}, {"y", 1000}}}};
  if (doma) r["doma"] = Json{{"top", -300}, {"finish", "m-tile"}, {"thickness", 20}, {"topLocked", locked}};
  return r;
}

// 1F (FL 500) on one slab of `buildUp`; the link on or off; a 土台 `dodai` high.
Project project(bool link, const std::string& buildUp = "bu-fl04", double dodai = 105,
                bool ply = false) {
  Draft d(harv::emptyProject());
  d.set("frame", Json{{"on", link}, {"dodai", {{"w", 105}, {"h", dodai}, {"material", "m-timber"}}}});
  if (ply) d.set("levels", Json{{"flRef", "ply"}});
  d.putElement(slab(buildUp));
  return d.project();
}

double topOf(const Project& p, const std::string& id) {
  return p.element(id)->at("doma").at("top").get<double>();
}

}  // namespace

TEST(DomaLevels, DefaultTop) {
  struct Case {
    const char* what;
    Project p;
    double top;
  };
  const Case cases[] = {
      // tatami 55 + ply 24 above the framed layer, then the 土台
      {"link on, FL-04", project(true), -55 - 24 - 105},
      {"link on, taller dodai", project(true, "bu-fl04", 120), -55 - 24 - 120},
      {"link on, FL-05 tiles", project(true, "bu-fl05"), -20 - 20 - 24 - 105},
      {"link on, FL on the ply", project(true, "bu-fl04", 105, true), -24 - 105},
      {"link off", project(false), -144},
      {"link off, FL on the ply", project(false, "bu-fl04", 105, true), -129},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(harv::defaultDomaTop(c.p), c.top) << c.what;
}

// Rooms z1 (unlocked doma, 1F), z2 (locked doma, 1F), z3 (unlocked doma, 2F), z4 (plain, 1F)
// in a store whose derived updates are the program's.
struct DomaFollow : ::testing::Test {
  std::unique_ptr<harv::Store> store;

  void make(bool link) {
    harv::registerModelUpdates();
    Draft d(project(link));
    d.putElement(room("z1", "s-1f", true));
    d.putElement(room("z2", "s-1f", true, true));
    d.putElement(room("z3", "s-2f", true));
    d.putElement(room("z4", "s-1f", false));
    store = std::make_unique<harv::Store>(harv::Store::Options{d.project()});
  }
  void setBuildUp(const std::string& buildUp) {
    ASSERT_TRUE(store->apply("Change build-up", [&](Draft& d) {
      d.editElement("sl1", [&](Json& s) { s["buildUp"] = buildUp; });
    }));
  }
  const Project& p() const { return store->project(); }
};

TEST_F(DomaFollow, UnlockedDomaOfTheLowestStoryFollowsTheDodai) {
  make(true);
  setBuildUp("bu-fl05");
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -20 - 20 - 24 - 105);
  EXPECT_DOUBLE_EQ(topOf(p(), "z2"), -300);  // locked: the typed level stays
  EXPECT_DOUBLE_EQ(topOf(p(), "z3"), -300);  // not the lowest story
  EXPECT_FALSE(p().element("z4")->contains("doma"));

  setBuildUp("bu-fl04");
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -55 - 24 - 105);
  // The follow-up belongs to the change that caused it: one undo step takes both back.
  ASSERT_TRUE(store->undo());
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -20 - 20 - 24 - 105);
}

TEST_F(DomaFollow, TypedLevelStaysAfterItWasLocked) {
  make(true);
  ASSERT_TRUE(store->apply("Doma top", [](Draft& d) {
    d.editElement("z1", [](Json& r) {
      r["doma"]["top"] = -250;
      r["doma"]["topLocked"] = true;
    });
  }));
  setBuildUp("bu-fl05");
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -250);
  // Unlocked again ("↺ stem top"), it goes back to the dodai with the same change.
  ASSERT_TRUE(store->apply("Doma top", [](Draft& d) {
    d.editElement("z1", [](Json& r) { r["doma"].erase("topLocked"); });
  }));
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -20 - 20 - 24 - 105);
}

TEST_F(DomaFollow, WithoutTheLinkDomaSitsAtTheFixedStemTop) {
  make(false);
  setBuildUp("bu-fl05");
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -144);
  EXPECT_DOUBLE_EQ(topOf(p(), "z2"), -300);
  ASSERT_TRUE(store->apply("FL on the ply", [](Draft& d) { d.set("levels", Json{{"flRef", "ply"}}); }));
  EXPECT_DOUBLE_EQ(topOf(p(), "z1"), -129);
}

TEST(DomaLevels, WritesNothingWhenEveryRoomIsAlreadyThere) {
  Draft start(project(false));
  Json r = room("z1", "s-1f", true);
  r["doma"]["top"] = -144;
  start.putElement(r);
  Draft d(start.project());
  harv::ModelIndex index(d.project());
  harv::DerivedContext ctx(d, index);
  harv::followDomaLevels(ctx);
  EXPECT_TRUE(d.touchedElements().empty());
  EXPECT_TRUE(d.project().sameAs(start.project()));
}
