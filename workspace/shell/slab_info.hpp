#pragma once
// The slab part of the Info Box: the build-up (none = a plain slab whose thickness is typed,
// at least 1 mm; with a build-up the thickness is its total and read-only), the top above FL
// (not for mezzanines), the joist direction of framed build-ups ("Auto" = square to the
// longest edge), Make mezzanine / Make floor, and for mezzanines the open edges that take
// railings. Fields show the first selected slab; each change is one undo step on every
// selected slab.
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace harv {

class Store;

// Undo labels of the slab's Info Box.
inline constexpr std::string_view kLabelSlabBuildUp = "Slab build-up";
inline constexpr std::string_view kLabelSlabThickness = "Slab thickness";
inline constexpr std::string_view kLabelSlabTop = "Slab top";
inline constexpr std::string_view kLabelJoistDirection = "Joist direction";

class SlabInfo : public QWidget {
 public:
  explicit SlabInfo(Store& store, QWidget* parent = nullptr);
  ~SlabInfo() override;

  // The ids of the slabs in the selection.
  std::vector<std::string> slabIds() const;
  void refresh();

 private:
  void edit(std::string_view label, const std::function<void(Json&)>& change);
  void typed(QLineEdit* field, const std::function<void(double)>& use);

  Store& store_;
  int subscription_ = 0;
  QFormLayout* form_;
  QComboBox* buildUp_;
  QLineEdit *thickness_, *top_, *joist_;
  QPushButton *joistAuto_, *mezzanine_;
  QCheckBox* railing_;
  QLabel* railingRuns_;
  QWidget* joistRow_;
};

}  // namespace harv
