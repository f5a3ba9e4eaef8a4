/*
 * Adds, outlines, splits and lists rooms, which are stored as elements of kind "zone". A room has
 * a seed point and may have a poly: with poly its outline is fixed, without it the outline is
 * found from the walls and separators around the seed. The edits build their records as local
 * copies, make their refusals before the first putElement, and answer the touched ids with a
 * summary. Adding and listing are registered as tools, while outlining and splitting are
 * registered as actions. The schedule only reads the project.
 */
#include "workspace/tools/room_tools.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/ceilings.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/kind_templates.hpp"

namespace harv {
namespace {

constexpr const char* kNoClosedSpace =
    "No closed room here. Close the walls first, or draw the room as a polygon (Room tool › "
    "Geometry › Polygon).";
constexpr const char* kNoOutline = "This room has no outline (close the walls around it).";

// Null is treated like a missing key, so optional arguments sent as null keep their defaults. The
// pointer leads into args.
const Json* arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

// Falls back to the id when the story has no record, so a message always has something to show.
std::string storyLabel(const Project& project, const std::string& story) {
  const Json* record = findStory(project, story);
  return record ? storyName(*record) : story;
}

Json polygonRecord(const Polygon& poly) {
  Json pts = Json::array();
  for (const Point& p : poly) pts.push_back(pointRecord(p));
  return pts;
}

// "<name> (<nameJa>)", or the name alone without a Japanese name.
std::string roomNames(const Json& room) {
  const std::string ja = textField(room, "nameJa");
  return textField(room, "name") + (ja.empty() ? "" : " (" + ja + ")");
}

// Overwrites only the finishes that are given; the others keep what the room already holds, which
// is why addRoom calls this after the template has filled in its defaults.
void setFinishes(Json& room, const Json& args) {
  // Indexing creates a null entry when the key is missing, and anything that is not an object is
  // replaced, so the assignments below have an object to write to.
  Json& finishes = room["finishes"];
  if (!finishes.is_object()) finishes = Json::object();
  for (const char* key : {"floor", "wall", "ceiling"})
    if (const Json* v = arg(args, key)) {
      if (!v->is_string()) refuse(std::string(key) + " must be a finish name (text).");
      finishes[key] = *v;
    }
  // The height is handled before the mode, so a mode given explicitly has the last word:
  // ceilingHeight 2,600 alone stores mode own, while together with ceilingMode story it stores
  // 2,600 and story.
  if (const Json* v = arg(args, "ceilingHeight")) {
    finishes["ceilingHeight"] = mmValue(checkLength("ceilingHeight", *v, 1'000, 20'000));
    finishes["ceilingMode"] = "own";
  }
  if (const Json* v = arg(args, "ceilingMode")) {
    // A value that is not text becomes the empty string and meets the same refusal as an unknown
    // word.
    const std::string mode = v->is_string() ? v->get<std::string>() : std::string();
    if (mode != "story" && mode != "own" && mode != "open")
      refuse("ceilingMode must be story, own or open.");
    finishes["ceilingMode"] = mode;
  }
}

// ---- rooms.outline ----

EditOutcome setOutline(Draft& draft, const Json& params, const ActionServices&) {
  // The element is copied into room below and changed there, so a refusal leaves the stored room
  // as it was.
  const std::string id = textField(params, "id");
  Json room = requireElement(draft.project(), id);
  if (textField(room, "kind") != "zone") refuse(id + " is not a room.");
  const std::string mode = textField(params, "mode");
  EditOutcome out;
  out.ids = {id};
  if (mode == "fixed") {
    const RoomShape* shape = roomShape(draft.project(), id);
    if (!shape) refuse(kNoOutline);
    const Polygon poly = roundedOutline(shape->outline->outer);
    room["poly"] = polygonRecord(poly);
    // Rounding can shift the corners, so the seed is tested against the outline as it will be
    // stored. A seed that is missing, unreadable or not strictly inside is replaced by one that
    // is.
    const auto seed = readPoint(room.value("seed", Json()));
    if (!seed || locatePoint(poly, *seed) != Location::inside) room["seed"] = pointRecord(seedInside(poly));
    out.summary = "Room " + textField(room, "number") + " " + roomNames(room) + " keeps its outline: " +
                  sqmText(area(poly)) + " m², " + std::to_string(poly.size()) + " corners.";
  } else if (mode == "auto") {
    // The poly is removed from the copy only. The walls must prove to close around the seed before
    // the copy is stored; otherwise the room would lose its fixed outline and have none to follow.
    room.erase("poly");
    const auto r = readRoom(room);
    if (!r || !autoOutline(draft.project(), r->story, r->seed))
      refuse("The walls do not close a room around its seed point.");
    out.summary = "The room follows the walls and room separators again.";
  } else {
    refuse("mode must be fixed or auto.");
  }
  draft.putElement(std::move(room));
  return out;
}


// ---- rooms.split ----

// Pieces a split must leave on both sides of its line (mm²).
constexpr double kMinSplitPiece = 10'000;

// Cuts the room's outline along the line, leaves one piece to the room, gives one to a new room
// and stores a separator between them. If the line makes more than two pieces, the remaining ones
// get no room here.
EditOutcome splitRoom(Draft& draft, const Json& params, const ActionServices& services) {
  const Project& project = draft.project();
  const std::string id = textField(params, "id");
  const Json* found = id.empty() ? nullptr : project.element(id);
  if (!found || textField(*found, "kind") != "zone") refuse("Select a room first.");
  Json room = *found;
  const std::vector<Point> line = pointList(params.value("line", Json()));
  if (line.size() < 2) refuse("Draw the split line across the room.");
  const RoomShape* shape = roomShape(project, id);
  if (!shape) refuse(kNoOutline);

  Shapes cut, pieces;
  // subtract works on areas, so the line is first turned into strips. A line that stops short of
  // the far wall leaves the outline connected, and the count of pieces below then refuses it.
  for (Polygon& strip : separatorStrips(line)) cut.push_back(Shape{std::move(strip)});
  // Small remains are dropped before the pieces are counted: cutting off a corner of 90 × 90 mm
  // leaves 8,100 mm², below the limit of 10,000, so it does not count as a split.
  for (Shape& p : subtract(Shapes{*shape->outline}, cut))
    if (area(p) > kMinSplitPiece) pieces.push_back(std::move(p));
  if (pieces.size() < 2) refuse("The line must cross the room from wall to wall (or to another separator).");
  // Sorting by size, largest first, lets the choices below work by index alone.
  std::sort(pieces.begin(), pieces.end(), [](const Shape& a, const Shape& b) { return area(a) > area(b); });

  const auto record = readRoom(room);
  std::size_t keep = 0;
  while (keep < pieces.size() && !holdsPoint(pieces[keep], record->seed)) ++keep;
  // No piece holds the seed when the line runs over it or when it lay in a piece that was dropped.
  // The room then keeps the largest piece, and its seed moves there so that its outline can still
  // be found.
  if (keep == pieces.size()) {
    keep = 0;
    room["seed"] = pointRecord(seedInside(pieces[0].outer));
  }
  // The largest piece the room does not keep. With pieces of 12, 8 and 3 m², a seed in the 8 gives
  // keep 1 and other 0; a seed in the 12 gives keep 0 and other 1.
  const std::size_t other = keep == 0 ? 1 : 0;
  const std::string story = textField(room, "story");

  Json sepGiven{{"pts", Json::array()}};
  for (const Point& p : line) sepGiven["pts"].push_back(pointRecord(p));
  Json separator{{"id", services.newId("rs")}, {"kind", "roomsep"}, {"story", story}};
  // The template's values are merged over the id, kind and story; the points are then set again,
  // so the separator keeps the line exactly as it was drawn.
  separator.update(kindTemplate("roomsep")->make(project, story, sepGiven));
  separator["pts"] = sepGiven["pts"];

  Json fresh{{"id", services.newId("z")}, {"kind", "zone"}, {"story", story}};
  if (room.contains("layer")) fresh["layer"] = room["layer"];
  fresh["name"] = "Room 2";
  fresh["nameJa"] = "部屋2";
  fresh["number"] = nextRoomNumber(project, story);
  // The seed has to lie in the other piece: a room without poly is found from its seed, and this
  // one must be found on the far side of the new separator.
  fresh["seed"] = pointRecord(seedInside(pieces[other].outer));
  for (const char* key : {"finishes", "level"})
    if (room.contains(key)) fresh[key] = room[key];
  // A fixed outline does not follow separators, so both rooms must get their piece as a poly.
  // Rooms that follow the walls need none, since the stored separator divides the space between
  // their seeds.
  if (shape->fixed) {
    room["poly"] = polygonRecord(roundedOutline(pieces[keep].outer));
    fresh["poly"] = polygonRecord(roundedOutline(pieces[other].outer));
  }

  EditOutcome out;
  // The ids and the summary are read here because the three records are moved into the draft below
  // and must not be read afterwards.
  out.ids = {id, textField(fresh, "id"), textField(separator, "id")};
  out.summary = "Split room " + textField(room, "number") + " " + roomNames(room) + ": " +
                sqmText(area(pieces[keep])) + " m² stay with it; new room " + textField(fresh, "number") +
                " Room 2 (部屋2) " + sqmText(area(pieces[other])) + " m²; separator " +
                textField(separator, "id") + ".";
  draft.putElement(std::move(room));
  draft.putElement(std::move(separator));
  draft.putElement(std::move(fresh));
  return out;
}

}  // namespace

// ---- add_room ----

Schema addRoomArgs() {
  return Schema::object(
      {req("story", Schema::string().describe("story id or name")),
       req("name", Schema::string().describe("the room's name, e.g. \"LDK\", \"Bedroom\"")),
       opt("seed", Schema::point().describe("a point inside the walls (the room follows them)")),
       opt("polygon", Schema::array(Schema::point()).describe("instead of seed: a fixed outline of ≥ 3 points")),
       opt("nameJa", Schema::string().describe("Japanese name, e.g. 寝室")),
       opt("number", Schema::string().describe("default: the highest room number + 1 (101 for the first)")),
       opt("floor", Schema::string().describe("floor finish (default Parquet)")),
       opt("wall", Schema::string().describe("wall finish (default Wallpaper)")),
       opt("ceiling", Schema::string().describe("ceiling finish (default Wallpaper)")),
       opt("ceilingHeight", Schema::any().describe("1,000…20,000 (default 2,400); alone it sets mode own")),
       opt("ceilingMode", Schema::enumOf({"story", "own", "open"})),
       opt("void", Schema::boolean().describe("吹抜: a void without floor"))});
}

// Places a room either by seed, where it follows the walls, or by polygon, where the outline is
// fixed. When both are given, the polygon decides the outline and the given seed is stored with
// it.
EditOutcome addRoom(Draft& draft, const Json& args, const NewId& newId) {
  const Project& project = draft.project();
  const std::string name = textField(args, "name");
  if (name.empty()) refuse("A room needs a name.");
  const std::string story = requireStory(project, args.value("story", Json()));
  const Json* seedArg = arg(args, "seed");
  const Json* polygonArg = arg(args, "polygon");
  if (!seedArg && !polygonArg) refuse("A room needs seed (a point inside the walls) or poly.");

  Json given{{"name", name}};
  std::optional<Polygon> poly;
  Point seed;
  if (seedArg) {
    seed = checkPoint("seed", *seedArg);
  }
  if (polygonArg) {
    // The polygon is clipped first and rounded last, so the seed, the stored poly and the fallback
    // area all come from the same final corners.
    poly = roundedOutline(clipToEnclosedSpace(project, story, checkPolygon("polygon", *polygonArg)));
    if (!seedArg) seed = seedInside(*poly);
    given["poly"] = polygonRecord(*poly);
  } else {
    // Without a closed space there is nothing to occupy, so this is refused before asking which
    // room the space belongs to.
    if (!autoOutline(project, story, seed)) refuse(kNoClosedSpace);
    if (const Json* owner = roomInSpace(project, story, seed))
      refuse("This space already has a room: " + textField(*owner, "name") + " (" + textField(*owner, "id") + ").");
  }
  given["seed"] = pointRecord(seed);

  Json room{{"id", ""}, {"kind", "zone"}, {"story", story}};
  // The template supplies the defaults from what was given; merging given once more makes sure
  // that the checked name, seed and poly stand unchanged over anything the template wrote.
  room.update(kindTemplate("zone")->make(project, story, given));
  room.update(given);
  room["nameJa"] = textField(args, "nameJa");
  // The next free number: counting the rooms would repeat a number after a deletion.
  const std::string number = textField(args, "number");
  room["number"] = number.empty() ? nextRoomNumber(project) : number;
  setFinishes(room, args);
  if (const Json* v = arg(args, "void")) {
    if (!v->is_boolean()) refuse("void must be true or false.");
    // Only true is written; false adds no key to the room.
    if (v->get<bool>()) room["void"] = true;
  }
  // The id stays blank until the checks above have passed, so a refused call uses up no id.
  room["id"] = newId("z");
  const std::string id = textField(room, "id");

  EditOutcome out;
  out.ids = {id};
  const std::string head = "Added room " + textField(room, "number") + " " + roomNames(room) + " on " +
                           storyLabel(project, story);
  // The room must be in the draft before it is measured, because roomShape looks it up by id. It
  // is passed without a move since ceilingProblem still reads it below.
  draft.putElement(room);
  const RoomShape* shape = roomShape(draft.project(), id);
  // The measured shape comes first, then the area of the given polygon, and 0 when neither is
  // there.
  out.summary = head + ": " + sqmText(shape ? shape->area : (poly ? area(*poly) : 0)) + " m² net.";
  // A ceiling problem is only reported as a warning; the room stays added.
  if (auto problem = ceilingProblem(draft.project(), room)) out.warnings.push_back(*problem);
  return out;
}

// ---- room_schedule ----

std::string roomSchedule(const Project& project, const Json&) {
  // Rows follow the order of storiesByLevel and, within a story, the order in which storyRooms
  // lists its shapes.
  std::vector<std::vector<std::string>> rows;
  double total = 0;
  for (const Json* storyRecord : storiesByLevel(project)) {
    const std::string story = storyId(*storyRecord);
    const auto shapes = storyRooms(project, story);
    for (const RoomShape& shape : shapes->rooms) {
      const Json* room = project.element(shape.id);
      if (!room) continue;
      // value answers a temporary; binding it to a const reference keeps it alive to the end of
      // this pass, so the finish cells below can read it.
      const Json& finishes = room->value("finishes", Json());
      const RoomCeiling ch = roomCeiling(project, *room);
      const bool isVoid = flagField(*room, "void");
      // Voids get a row but are left out of the total: rooms of 20 and 15 m² with a void of 6 m²
      // make three rows and a total of 35 m².
      if (!isVoid) total += shape.area;
      // A sloped ceiling shows its lowest and highest height as a range, a flat one its single
      // height. A room without an outline shows a word in place of its area.
      rows.push_back({storyName(*storyRecord), textField(*room, "number"), textField(*room, "name"),
                      textField(*room, "nameJa"), textField(finishes, "floor"), textField(finishes, "wall"),
                      textField(finishes, "ceiling"),
                      ch.sloped() ? fmtMm(ch.lowest) + "–" + fmtMm(ch.highest) : fmtMm(ch.height),
                      shape.outline ? sqmText(shape.area) : (isVoid ? "void" : "no outline")});
    }
  }
  if (rows.empty()) return "No rooms. Add them with add_room {story, seed, name}.";
  return std::to_string(rows.size()) + " room(s).\n" +
         pipeTable({"Story", "No.", "Name", "名称", "Floor", "Wall", "Ceiling", "CH", "m²"}, rows) +
         "\nTotal (rooms without voids): " + sqmText(total) + " m² · " + tsuboText(total) + ".";
}

void registerAddRoomTool(ToolRegistry& tools, ProjectSession& session) {
  Tool t{"add_room",
         "Adds a room (zone) on a story: seed = a point inside a space closed by walls and room separators "
         "(the room follows the walls), or polygon (≥ 3 points, kept as a fixed outline, clipped to the "
         "space inside the walls). name is required; nameJa, number (default the highest + 1, 101 for the "
         "first), finishes floor Parquet, wall / ceiling Wallpaper, ceilingHeight 1,000–20,000 (alone it "
         "sets ceilingMode own), ceilingMode story | own | open, void. A space that already has a room is "
         "refused. One undo step.",
         addRoomArgs(), Json::parse(R"({"story": "1F", "seed": {"x": 4550, "y": 3640}, "name": "LDK", "nameJa": "LDK"})"),
         {}};
  // The session is held by reference and must outlive the registry. addRoom runs inside
  // session.edit, which supplies the Draft it changes, and ids come from the session's own newId.
  t.run = [&session](const Json& args) {
    return session.edit("Add room", [&](Draft& d) { return addRoom(d, args, session.newId); });
  };
  tools.add(std::move(t));
}

void registerRoomScheduleTool(ToolRegistry& tools, ProjectSession& session) {
  Tool t{"room_schedule",
         "The room schedule: story, no., name, 名称, floor, wall, ceiling finishes, CH (mm) and net area m² "
         "of every room, and the total of the rooms that are not voids in m² and 坪.",
         Schema::object({}), Json::object(), {}};
  // Works on the session's project directly, without a Draft, since nothing is changed.
  t.run = [&session](const Json& args) { return ToolResult::text(roomSchedule(session.project(), args)); };
  tools.add(std::move(t));
}

// ---- room actions ----

void addRoomActions(ActionRegistry& registry) {
  Action outline;
  outline.name = "rooms.outline";
  outline.mode = "edit";
  outline.description =
      "A room's outline: mode fixed stores its current outline (from the walls and room separators) as "
      "poly, rounded to 0.01 mm, so it no longer follows the walls; mode auto removes poly so it follows "
      "them again (the walls must close a room around its seed).";
  // The schema can ask for a text and one of two words, but not that the id belongs to a room or
  // that an outline exists; setOutline checks those itself.
  outline.params = Schema::object({req("id", Schema::string().describe("room (zone) id")),
                                   req("mode", Schema::enumOf({"fixed", "auto"}))});
  outline.run = setOutline;
  registry.add("floors", std::move(outline));

  Action split;
  split.name = "rooms.split";
  split.mode = "edit";
  split.description =
      "Splits a room along a line drawn across it from wall to wall (or to a separator): id, line (≥ 2 "
      "points). A room separator is added along the line; the piece holding the seed stays with the room, "
      "a new room \"Room 2\" (部屋2) with the next free number of the story, the same finishes and level "
      "takes the next-largest piece. Fixed outlines are split too.";
  // The minimum of two points is only described here; splitRoom enforces it, along with the rule
  // that the line must really divide the room.
  split.params = Schema::object({req("id", Schema::string().describe("room (zone) id")),
                                 req("line", Schema::array(Schema::point()).describe("the split line, ≥ 2 points"))});
  split.run = splitRoom;
  registry.add("floors", std::move(split));
}

}  // namespace harv
