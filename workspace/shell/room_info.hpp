#pragma once
// The room part of the Info Box: the names in English and Japanese (renaming in English renames
// in Japanese too while the Japanese name is the automatic one), the number, the floor type
// (floor, doma 土間, void 吹抜) with the doma's finish, thickness and top (following the
// foundation stem or typed), the finish texts, the ceiling mode and height, a void's ceiling,
// the ceiling build-up and the outline (fixed or following the walls). Fields show the first
// selected room; each change is one undo step on every selected room.
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace harv {

class Store;

// Undo labels of the room's Info Box.
inline constexpr std::string_view kLabelRoomName = "Room name";
inline constexpr std::string_view kLabelRoomNumber = "Room number";
inline constexpr std::string_view kLabelFloorType = "Floor type";
inline constexpr std::string_view kLabelDoma = "Doma";
inline constexpr std::string_view kLabelDomaTop = "Doma top";
inline constexpr std::string_view kLabelRoomFinish = "Room finish";
inline constexpr std::string_view kLabelCeiling = "Ceiling";
inline constexpr std::string_view kLabelRoomOutline = "Room outline";

// The Info Box parts' edits: one undo step applying `change` to each of `ids` (a refusal is
// flashed), and a number typed into `field` handed to `use` (or, when it is not a number,
// `refresh` to show the value again).
void editEach(Store& store, std::string_view label, const std::vector<std::string>& ids,
              const std::function<void(Json&)>& change);
void useTyped(Store& store, const QLineEdit& field, const std::function<void(double)>& use,
              const std::function<void()>& refresh);

class RoomInfo : public QWidget {
 public:
  explicit RoomInfo(Store& store, QWidget* parent = nullptr);
  ~RoomInfo() override;

  // The ids of the rooms in the selection.
  std::vector<std::string> roomIds() const;
  void refresh();

 private:
  void edit(std::string_view label, const std::function<void(Json&)>& change);
  void typed(QLineEdit* field, const std::function<void(double)>& use);
  void text(QLineEdit* field, std::string_view label, const std::function<void(Json&, const std::string&)>& set);

  Store& store_;
  int subscription_ = 0;
  QFormLayout* form_;
  QLineEdit *name_, *nameJa_, *number_, *domaFinish_, *domaThickness_, *domaTop_, *floorFinish_, *wallFinish_,
      *ceilingFinish_, *ceilingHeight_;
  QComboBox *floorType_, *ceilingMode_, *voidCeiling_, *ceilingBuildUp_;
  QPushButton *domaStem_, *domaUnlink_, *ceilingStory_, *outlineFixed_, *outlineAuto_;
  QWidget *domaTopRow_, *chRow_, *outlineRow_;
};

}  // namespace harv
