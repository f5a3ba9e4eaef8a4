#include "workspace/model/room_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace harv {
namespace {

TEST(RoomNames, AutomaticJapaneseNames) {
  struct Case {
    const char* en;
    std::optional<std::string> ja;
  };
  const Case cases[] = {
      {"LDK", "LDK"},
      {"ldk", "LDK"},
      {"Living room", "居間"},
      {"  LIVING   ROOM ", "居間"},  // blanks around and inside, any case
      {"Lounge", "居間"},
      {"Living dining", "LD"},
      {"Main bedroom", "主寝室"},
      {"Bedroom", "寝室"},
      {"Bedroom 2", "寝室2"},   // the number goes over, as "Room 2" / 部屋2
      {"bedroom3", "寝室3"},
      {"Kid's room 2", "子供室2"},
      {"Children's room", "子供室"},
      {"Room", "洋室"},
      {"Room 12", "洋室12"},
      {"W.C.", "便所"},
      {"WC 2", "便所2"},
      {"Restroom 1", "便所1"},
      {"Walk-in closet", "WIC"},
      {"CL", "物入"},
      {"Hall", "ホール"},
      {"Hallway", "廊下"},
      {"Entrance porch", "ポーチ"},
      {"Attic storage", "小屋裏収納"},
      {"Boiler room", "機械室"},
      {"Doma", "土間"},
      // No number after names the table does not mark.
      {"Kitchen 2", std::nullopt},
      {"Study 1", std::nullopt},
      // Whole names only.
      {"Bedroom closet", std::nullopt},
      {"Big kitchen", std::nullopt},
      {"Kitchenette", std::nullopt},
      {"Bed", std::nullopt},
      {"2", std::nullopt},
      {"", std::nullopt},
      {"寝室", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(autoJapaneseName(c.en), c.ja) << "\"" << c.en << "\"";
}

std::vector<std::string> englishOf(const std::vector<RoomNameSuggestion>& list) {
  std::vector<std::string> out;
  for (const RoomNameSuggestion& s : list) out.push_back(s.en);
  return out;
}

TEST(RoomNames, SuggestionsWhileTyping) {
  EXPECT_EQ(roomNameSuggestions("").size(), 26u);
  EXPECT_EQ(roomNameSuggestions("").front(), (RoomNameSuggestion{"LDK", "LDK"}));
  // Names starting with the prefix first, then names with a later word starting with it.
  EXPECT_EQ(englishOf(roomNameSuggestions("BED")), (std::vector<std::string>{"Bedroom", "Master bedroom"}));
  EXPECT_EQ(englishOf(roomNameSuggestions("ro")),
            (std::vector<std::string>{"Kids room", "Tatami room", "Western room"}));
  EXPECT_EQ(roomNameSuggestions("和"), (std::vector<RoomNameSuggestion>{{"Tatami room", "和室"}}));
  EXPECT_TRUE(roomNameSuggestions("xyz").empty());
}

TEST(RoomNames, RenamingReplacesOnlyAutomaticJapaneseNames) {
  struct Case {
    const char *oldEn, *oldJa, *newEn;
    std::optional<std::string> ja;
  };
  const Case cases[] = {
      {"Room", "部屋", "Bedroom", "寝室"},         // the new room's name
      {"Doma", "土間", "Entrance", "玄関"},
      {"Foo", "", "Kitchen", "台所"},              // empty
      {"Bedroom", "寝室", "Study", "書斎"},        // the old automatic name
      {"bedroom 2", "寝室2", "Kids room 2", "子供室2"},
      {"Bedroom", "ベッドルーム", "Study", std::nullopt},  // typed by the user: kept
      {"Room", "部屋", "Atelier", std::nullopt},   // no automatic name for the new one
      {"Bedroom", "寝室", "bedroom", std::nullopt},  // same name: nothing changes
  };
  for (const Case& c : cases)
    EXPECT_EQ(japaneseNameAfterRename(c.oldEn, c.oldJa, c.newEn), c.ja) << c.oldEn << " → " << c.newEn;
}

}  // namespace
}  // namespace harv
