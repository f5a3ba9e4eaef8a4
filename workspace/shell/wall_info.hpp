#pragma once
// The wall part of the Info Box: the build-up, the reference line, the length, the top
// (a fixed height, up to the roof or linked to a story), the height from bottom to top, the
// bottom, whether the wall stands on the timber frame, and its structural role, for the walls
// of the selection. Each change is one undo step under its label; fields show a value only
// when the selected walls share it.
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/model/wall_edits.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace harv {

class Store;
class BuildUpPicker;

// Undo labels of the wall's Info Box.
inline constexpr std::string_view kLabelChangeBuildUp = "Change build-up";
inline constexpr std::string_view kLabelReferenceLine = "Reference line";
inline constexpr std::string_view kLabelWallLength = "Wall length";
inline constexpr std::string_view kLabelWallTop = "Wall top";
inline constexpr std::string_view kLabelWallTopOffset = "Wall top offset";
inline constexpr std::string_view kLabelWallHeight = "Wall height";
inline constexpr std::string_view kLabelTopCutToObjects = "Wall top cut to objects";
inline constexpr std::string_view kLabelTopNotCutToObjects = "Wall top not cut to objects";
inline constexpr std::string_view kLabelWallOnFrame = "Wall on frame";
inline constexpr std::string_view kLabelWallBottom = "Wall bottom";
inline constexpr std::string_view kLabelStructure = "Structure";
inline constexpr std::string_view kLabelChangeLayer = "Change layer";

// The shortest wall the length field makes, mm.
inline constexpr double kMinWallLength = kMinTypedWallLength;

class WallInfo : public QWidget {
 public:
  explicit WallInfo(Store& store, QWidget* parent = nullptr);
  ~WallInfo() override;

  // The ids of the walls in the selection.
  std::vector<std::string> wallIds() const;
  void refresh();
  // Opens the build-up picker on the walls' build-up; picking one changes the walls'.
  BuildUpPicker* openPicker();

 private:
  void editWalls(std::string_view label,
                 const std::function<void(Draft&, const std::vector<std::string>&)>& change);
  void typed(QLineEdit* field, const std::function<void(double)>& use);
  void topChosen();
  void setComputedHeight(double height);

  Store& store_;
  int subscription_ = 0;
  QFormLayout* form_;
  QPushButton* buildUp_;
  QComboBox *ref_, *top_, *onFrame_, *structure_;
  QLineEdit *length_, *offset_, *height_, *computed_, *bottom_;
  QCheckBox* objects_;
  BuildUpPicker* picker_ = nullptr;
};

}  // namespace harv
