#pragma once
// Room names: the names offered while typing a room's name, the Japanese name that goes with
// an English one (data/room-names.json), and when renaming a room also renames it in Japanese.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harv {

// One suggested name, English · Japanese.
struct RoomNameSuggestion {
  std::string en;
  std::string ja;
  friend bool operator==(const RoomNameSuggestion&, const RoomNameSuggestion&) = default;
};

// The Japanese name of an English room name: the whole name (surrounding blanks dropped, runs
// of blanks taken as one, case ignored) must be one of the table's names; a partial match is
// none. Names marked in the table may end in a number ("Bedroom 2", "WC2"), which is carried
// over to the Japanese name without a blank ("寝室2"), as a split room's "Room 2" is "部屋2".
// Nothing when the table has no name for it.
std::optional<std::string> autoJapaneseName(std::string_view english);

// The suggested names for what has been typed so far, in the list's order: first the names
// whose English or Japanese name starts with `prefix` (case ignored), then those with a later
// word starting with it ("bed" offers "Bedroom" and then "Master bedroom"). All of them for
// an empty prefix.
std::vector<RoomNameSuggestion> roomNameSuggestions(std::string_view prefix);

// The Japanese name a room takes when its English name changes from `oldEn` to `newEn`: the
// new name's automatic Japanese name, when there is one and the old Japanese name is empty,
// "部屋", "土間" or the automatic name of the old English name (so a Japanese name the user
// typed stays). Nothing when the Japanese name stays as it is.
std::optional<std::string> japaneseNameAfterRename(std::string_view oldEn, std::string_view oldJa,
                                                   std::string_view newEn);

}  // namespace harv
