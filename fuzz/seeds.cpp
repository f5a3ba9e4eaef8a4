// Writes the seed projects of the project file target: projects as the program saves them
// (a new project, the sample house, a small house with one element of each core kind) and
// damaged copies of the small house of the kinds met in the field. Run again when the file
// format changes:
//   build-fuzz/fuzz/fuzz_seeds fuzz/corpus/fuzz_project_file
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/doc/store.hpp"

namespace {

using harv::Json;

// One element of each core kind on the first floor: four walls, a door, a window, a slab,
// a room, a column, a beam and a roof.
harv::Project smallHouse() {
  // The result is assigned back to p here and after each putElement below, because the change is
  // in the project these calls return.
  harv::Project p = harv::normaliseLoaded(harv::emptyProject());
  p = p.set("name", Json("Small house 小さな家"));
  const auto pt = [](double x, double y) { return Json{{"x", x}, {"y", y}}; };
  const Json top = Json{{"mode", "story"}};
  const double corners[][2] = {{0, 0}, {7280, 0}, {7280, 5460}, {0, 5460}};
  // Each wall runs from its corner to the next one, and the modulo closes the ring: w1 goes from
  // (0, 0) to (7280, 0), and for i = 3 the end corner is (3 + 1) % 4 = 0, so w4 goes from (0,
  // 5460) back to (0, 0).
  for (int i = 0; i < 4; ++i) {
    const auto& a = corners[i];
    const auto& b = corners[(i + 1) % 4];
    p = p.putElement(Json{{"id", "w" + std::to_string(i + 1)},
                          {"kind", "wall"},
                          {"story", "s-1f"},
                          {"layer", "l-wall-ext"},
                          {"a", pt(a[0], a[1])},
                          {"b", pt(b[0], b[1])},
                          {"buildUp", "bu-ext01"},
                          {"ref", "core"},
                          {"bottomOffset", 0},
                          {"top", top},
                          {"structure", "load-bearing"}});
  }
  // Doors and windows share this builder, which ties each of them to wall w1. The damaged copy
  // that erases w1 depends on that link.
  const auto opening = [&](const char* id, const char* kind, double t, double width, double height, double sill,
                           const char* style, const char* mark) {
    return Json{{"id", id},       {"kind", kind},     {"story", "s-1f"}, {"layer", "l-open"}, {"wall", "w1"},
                {"t", t},         {"width", width},   {"height", height}, {"sill", sill},     {"hinge", "left"},
                {"swing", "in"},  {"style", style},   {"mark", mark}};
  };
  p = p.putElement(opening("d1", "door", 1365, 780, 2000, 0, "single", "AD1"));
  // 4550.5 puts a number with a fraction into the saved text, next to the whole ones.
  p = p.putElement(opening("win1", "window", 4550.5, 1690, 1170, 900, "sliding", "AW1"));
  // The same four corners as the walls, used as the outline of both the slab and the room.
  const Json floor = Json::array({pt(0, 0), pt(7280, 0), pt(7280, 5460), pt(0, 5460)});
  p = p.putElement(Json{{"id", "sl1"},      {"kind", "slab"},   {"story", "s-1f"}, {"layer", "l-slab"},
                        {"poly", floor},    {"top", 0},         {"thickness", 24}, {"buildUp", "bu-fl01"},
                        {"holes", Json::array()}});
  p = p.putElement(Json{{"id", "z1"},
                        {"kind", "zone"},
                        {"story", "s-1f"},
                        {"layer", "l-zone"},
                        {"name", "LDK"},
                        {"nameJa", "居間・食堂・台所"},
                        {"number", "101"},
                        {"seed", pt(3640, 2730)},
                        {"poly", floor},
                        {"finishes", {{"floor", "m-parquet"}, {"wall", "クロス"}, {"ceiling", ""}, {"ceilingHeight", 2400}}}});
  // (3640, 2730) is the middle of the 7280 by 5460 plan and also the seed point of the room. The
  // beam below runs through it along y = 2730.
  p = p.putElement(Json{{"id", "c1"},          {"kind", "column"},  {"story", "s-1f"}, {"layer", "l-struct"},
                        {"at", pt(3640, 2730)}, {"w", 105},         {"d", 105},        {"angle", 0},
                        {"bottomOffset", 0},    {"top", top},       {"material", "m-timber"}});
  p = p.putElement(Json{{"id", "bm1"},        {"kind", "beam"}, {"story", "s-1f"}, {"layer", "l-struct"},
                        {"a", pt(0, 2730)},   {"b", pt(7280, 2730)}, {"w", 105}, {"h", 240},
                        {"top", 2850},        {"material", "m-timber"}});
  // The outline lies 455 outside the wall corners on every side: 0 - 455 = -455, 7280 + 455 = 7735
  // and 5460 + 455 = 5915.
  p = p.putElement(Json{{"id", "r1"},
                        {"kind", "roof"},
                        {"story", "s-1f"},
                        {"layer", "l-roof"},
                        {"poly", Json::array({pt(-455, -455), pt(7735, -455), pt(7735, 5915), pt(-455, 5915)})},
                        {"type", "gable"},
                        {"pitch", 40},
                        {"baseEdge", 0},
                        {"pivot", 2850},
                        {"thickness", 120},
                        {"material", "m-galv"}});
  return p;
}

}  // namespace

// Exit status 2 means a wrong call. The seeds are written in a fixed order into the folder named
// by the single argument, and files of the same name are overwritten.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds <folder>\n";
    return 2;
  }
  // Comes before the first project is built, so that normaliseLoaded and the serialising below run
  // with the passes installed, as in the fuzz target that reads these seeds.
  harv::installDocumentPasses();
  const std::string folder = argv[1];
  // Binary mode keeps each "\n" a single byte on Windows too, so the seeds have the same bytes on
  // every platform. The folder must exist already, as ofstream creates none.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
  };
  write("new-project.harv", harv::serializeProject(harv::normaliseLoaded(harv::emptyProject())));
  write("sample-house.harv", harv::serializeProject(harv::sampleHouse()));
  const harv::Project house = smallHouse();
  write("small-house.harv", harv::serializeProject(house));

  // The damaged copies start from the house without its catalogues, so they stay small.
  Json small = house.toJson();
  // The lists stay in the file as empty arrays. That is a different case from missing-fills.harv,
  // where the key itself is gone.
  for (const char* list : {"layers", "layerCombos", "penSets", "fills", "materials", "buildUps"})
    small[list] = Json::array();
  // The common text for the seeds damaged at byte level: the byte order mark, the cut and the
  // invalid UTF-8. The others are edited as JSON through the helper below.
  const std::string compact = harv::writeJson(small) + "\n";
  // Every call edits its own copy of the small house, so one kind of damage never carries over
  // into the next seed.
  const auto damaged = [&](const std::string& name, const std::function<void(Json&)>& edit) {
    Json j = small;
    edit(j);
    write(name, harv::writeJson(j) + "\n");
  };
  write("compact-house.harv", compact);
  write("bom.harv", "\xEF\xBB\xBF" + compact);
  // Half of the text ends inside the JSON, with its outer object still open.
  write("truncated.harv", compact.substr(0, compact.size() / 2));
  damaged("schema-2.harv", [](Json& j) { j["schema"] = 2; });
  damaged("schema-0.harv", [](Json& j) { j["schema"] = 0; });
  // The list is filled first and assigned after the loop, since replacing "elements" while
  // iterating over it would invalidate the iteration. The ids survive inside the elements, but the
  // keys are lost.
  damaged("elements-as-list.harv", [](Json& j) {
    Json list = Json::array();
    for (auto& [id, el] : j["elements"].items()) list.push_back(el);
    j["elements"] = list;
  });
  damaged("missing-fills.harv", [](Json& j) { j.erase("fills"); });
  // Covers plain digits, digits with spaces around them and digits with a plus sign, in a story as
  // well as in elements.
  damaged("numbers-as-text.harv", [](Json& j) {
    j["stories"][0]["elevation"] = "500";
    j["elements"]["w1"]["b"]["x"] = " 7280 ";
    j["elements"]["d1"]["width"] = "780";
    j["elements"]["c1"]["w"] = "+105";
  });
  // Both d1 and win1 still name w1 as their wall after this.
  damaged("door-without-wall.harv", [](Json& j) { j["elements"].erase("w1"); });
  // The key in the map stays "w2" while the element calls itself "w9".
  damaged("id-mismatch.harv", [](Json& j) { j["elements"]["w2"]["id"] = "w9"; });
  damaged("unknown-story.harv", [](Json& j) { j["elements"]["c1"]["story"] = "s-9f"; });
  damaged("room-without-finishes.harv", [](Json& j) { j["elements"]["z1"].erase("finishes"); });
  // Several faults in one file: a missing id, text in place of a record, a negative module, a
  // story of height 0, a bare number among the stories and an element that is only a string.
  damaged("damaged-settings.harv", [](Json& j) {
    j.erase("id");
    j["site"] = "somewhere";
    j["grid"] = Json{{"module", -1}};
    j["stories"] = Json::array({Json{{"id", "s-1f"}, {"height", 0}}, 42});
    j["elements"]["x"] = "not an element";
  });
  // A name with bytes that are not UTF-8 (a file edited in another encoding).
  write("invalid-utf8.harv", [&] {
    // The swap is made in the finished text, so the bad bytes do not pass through the JSON writer.
    // It needs the name to appear there unescaped: if find() returned npos, replace() would throw
    // std::out_of_range. 0xFF and 0xFE never occur in UTF-8, and 0x8F cannot begin a character.
    std::string t = compact;
    const std::string name = "Small house 小さな家";
    t.replace(t.find(name), name.size(), "Small house \x8f\xac\xff\xfe");
    return t;
  }());
  return 0;
}
