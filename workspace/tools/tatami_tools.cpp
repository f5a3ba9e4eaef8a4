/*
 * Sets or removes the mat record of rooms and answers how many mats each room takes. The room ids
 * and the given fields are checked first, then the records are edited in the draft, and a second
 * pass reads the edited rooms back to lay the mats and describe them. The mat counts are worked
 * out from the room outline for the answer and are not written into the record.
 */
#include "workspace/tools/tatami_tools.hpp"

#include <string>
#include <vector>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/tatami.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

// The keys setRoomTatami copies into a record. checkedFields writes the same four, so a new field
// has to be added in both places.
constexpr const char* kFields[] = {"size", "layout", "turn", "heri"};

// Shows the rejected value as JSON, so a text keeps its quotes and differs from a number in the
// message.
std::string got(const Json& v) { return " (got " + writeJson(v, 0) + ")"; }

// The tatami fields given in `params`, checked, as they go into the record.
Json checkedFields(const Json& params) {
  // Just the keys present in `params` land here; the missing ones are what lets a room keep its
  // current values.
  Json fields = Json::object();
  if (auto it = params.find("size"); it != params.end()) {
    // The type is tested first because get_ref throws a JSON type error, not a refusal, on a value
    // that is not a string.
    if (!it->is_string() || !knownTatamiSize(it->get_ref<const std::string&>()))
      refuse("size must be edoma, kyoma, chukyoma, danchima or fit" + got(*it) + ".");
    fields["size"] = *it;
  }
  if (auto it = params.find("layout"); it != params.end()) {
    // No type test is needed: a number or null simply compares unequal to both texts and is
    // refused.
    if (*it != "shugi" && *it != "fushugi")
      refuse("layout must be shugi (祝儀敷き) or fushugi (不祝儀敷き)" + got(*it) + ".");
    fields["layout"] = *it;
  }
  if (auto it = params.find("turn"); it != params.end()) {
    if (!it->is_boolean()) refuse("turn must be true or false" + got(*it) + ".");
    fields["turn"] = *it;
  }
  if (auto it = params.find("heri"); it != params.end()) {
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
      refuse("heri must be a border colour (text), or \"none\" for mats without borders (縁なし)" +
             got(*it) + ".");
    fields["heri"] = *it;
  }
  return fields;
}

// Returns a reference into the project, so the caller takes what it needs before it edits the
// draft.
const Json& requireRoom(const Project& project, const Json& id) {
  const std::string roomId = id.is_string() ? id.get<std::string>() : std::string();
  const Json& el = requireElement(project, roomId);
  const std::string kind = textField(el, "kind");
  if (kind != "zone") refuse(roomId + " is a " + kind + ", not a room.");
  return el;
}

// What a room's answer says of its mats, and the same as data.
std::string describeRoom(const Project& project, const Json& room, Json& data,
                         std::vector<std::string>& warnings) {
  const std::string id = textField(room, "id");
  const Tatami t = readTatami(room).value_or(Tatami{});
  std::string text = id + " " + t.size + " " + t.layout + (t.turn ? " turned" : "");
  data = Json{{"id", id}, {"tatami", room["tatami"]}};
  if (room.contains("doma") && room["doma"].is_object()) {
    warnings.push_back(id + " is a doma room: no mats are laid on a doma floor.");
    return text;
  }
  if (flagField(room, "void")) {
    warnings.push_back(id + " is a void (吹抜): no mats are laid.");
    return text;
  }
  const auto rooms = storyRooms(project, textField(room, "story"));  // keeps the shape alive
  const RoomShape* shape = rooms->room(id);
  if (!shape || !shape->outline) return text + ", no outline yet (close the walls around it)";
  const TatamiLayout layout = layTatami(shape->outline->outer, t);
  if (layout.mats.empty()) return text + ", too small for mats";
  // The counts are added after the early returns, so a doma, a void, an open or a too small room
  // answers with id and tatami alone.
  data["count"] = layout.count;
  data["countText"] = layout.countText;
  data["full"] = layout.fullMats;
  data["half"] = layout.halfMats;
  data["laid"] = layout.laid;
  data["quantity"] = layout.quantity;
  // Six full mats and one half read "(6 full, 1 half)"; with no half mats the second part is left
  // out.
  text += ", " + layout.countText + " (" + std::to_string(layout.fullMats) + " full" +
          (layout.halfMats ? ", " + std::to_string(layout.halfMats) + " half" : std::string()) +
          ")";
  // layTatami may lay another layout than the record asks for. The record keeps the wish, and the
  // text and `laid` tell the result.
  if (layout.laid != t.layout) text += ", no shugi layout fits: laid in rows";
  return text;
}

}  // namespace

EditOutcome setRoomTatami(Draft& draft, const Json& params) {
  std::vector<std::string> ids;
  // Every id is checked before the first edit, so one wrong id refuses the whole call with no room
  // changed.
  for (const Json& id : params.at("ids"))
    ids.push_back(textField(requireRoom(draft.project(), id), "id"));
  const Json fields = checkedFields(params);
  const bool remove = flagField(params, "remove");
  // remove: false beside fields is fine; true with a field is refused, since it would ask for both
  // at once.
  if (remove && !fields.empty())
    refuse("Give remove: true alone, or the tatami fields (size, layout, turn, heri) to set.");

  EditOutcome out;
  if (remove) {
    std::vector<std::string> removed, without;
    for (const std::string& id : ids) {
      // The result of editElement sorts the rooms; erasing a missing key leaves a room as it was.
      const bool had = draft.editElement(id, [](Json& room) { room.erase("tatami"); });
      (had ? removed : without).push_back(id);
    }
    out.ids = removed;
    out.summary = removed.empty() ? "No tatami to remove on " + joined(without, ", ") + "."
                                  : "Removed the tatami of " + joined(removed, ", ") + ".";
    out.data = Json{{"removed", removed}};
    return out;
  }

  for (const std::string& id : ids)
    if (draft.editElement(id, [&](Json& room) {
          // An existing record is the base and the given fields go over it. With {turn: true}, a
          // kyoma room stays kyoma, while a room without a record becomes edoma, shugi, turned.
          Json record = room.contains("tatami") && room["tatami"].is_object()
                            ? room["tatami"]
                            : Json{{"size", "edoma"}, {"layout", "shugi"}, {"turn", false}};
          for (const char* key : kFields)
            if (fields.contains(key)) record[key] = fields[key];
          room["tatami"] = std::move(record);
        }))
      out.ids.push_back(id);

  std::vector<std::string> parts;
  Json rooms = Json::array();
  // Goes over all ids asked for, also those editElement did not report, so the answer may describe
  // more rooms than out.ids holds.
  for (const std::string& id : ids) {
    Json data;
    parts.push_back(describeRoom(draft.project(), *draft.element(id), data, out.warnings));
    rooms.push_back(std::move(data));
  }
  out.summary =
      "Tatami on " + std::to_string(ids.size()) + " room(s): " + joined(parts, "; ") + ".";
  out.data = Json{{"rooms", std::move(rooms)}};
  return out;
}

void addTatamiActions(ActionRegistry& registry) {
  Action tatami;
  tatami.name = "rooms.tatami";
  tatami.mode = "edit";
  tatami.description =
      "Tatami 畳敷き: lays mats in rooms (ids). size edoma 880×1760 (default), kyoma 955×1910, "
      "chukyoma 910×1820, "
      "danchima 850×1700 or fit (made to measure); layout shugi 祝儀敷き (default; no four corners "
      "meet) or "
      "fushugi 不祝儀敷き (rows); turn true runs the mats across the room's longest edge; heri the "
      "border colour "
      "(\"none\" = 縁なし). Fields not given keep the room's current ones. remove true takes the "
      "tatami away. "
      "Answers each room's mat count when its outline is known.";
  // The fields are Schema::any, so a wrong value reaches checkedFields and gets its refusal text
  // with the value shown.
  tatami.params = Schema::object(
      {req("ids", Schema::array(Schema::string()).minItems(1).describe("room (zone) ids")),
       opt("size", Schema::any().describe("edoma, kyoma, chukyoma, danchima or fit")),
       opt("layout", Schema::any().describe("shugi or fushugi")),
       opt("turn", Schema::any().describe("true: mats across the longest edge")),
       opt("heri", Schema::any().describe("border colour, or \"none\"")),
       opt("remove", Schema::boolean().describe("true removes the tatami"))});
  // The services are not passed on because no new ids are made here.
  tatami.run = [](Draft& d, const Json& params, const ActionServices&) {
    return setRoomTatami(d, params);
  };
  registry.add("floors", std::move(tatami));
}

}  // namespace harv
