#pragma once
// Options › Grid & module: the planning module and snap step, how axes are shown, the grid
// set drawn on, the grid sets, the axes of the active set, and generating axes by count and
// spacing or from the walls.
//
// The dialog edits live (it may stay open beside the plan): every change is one undo step of
// the store and what it answers is flashed. It redraws after every change of the store.
#include <QDialog>
#include <string>

#include "workspace/shell/story_panel.hpp"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace harv {

class Store;

class GridDialog : public QDialog {
 public:
  explicit GridDialog(Store& store, QWidget* parent = nullptr);
  ~GridDialog() override;

  // Asked before Generate replaces the axes of a grid (default: a message box).
  ConfirmFn confirm;

  enum SetColumn { kSetName, kSetX, kSetY, kSetAngle, kSetColumns };
  enum AxisColumn { kAxisName, kAxisDir, kAxisPos, kAxisStory, kAxisColumns };

 private:
  void refresh();
  void refreshSets();
  void refreshAxes();
  void proposeGeneration();
  // The set drawn on when it exists, else the main grid (empty).
  std::string activeSet() const;
  std::string currentAxis() const;
  void setGridValue(std::string_view label, const char* key, Json value);
  void setEdited(QTableWidgetItem* item);
  void axisEdited(QTableWidgetItem* item);
  void generate();

  Store& store_;
  int subscription_ = 0;
  std::string proposedFor_;  // the set and module the generation values were proposed for
  QComboBox *module_, *drawOn_;
  QDoubleSpinBox* snapStep_;
  QCheckBox *show_, *perLevel_, *chains_;
  QTableWidget *sets_, *axes_;
  QLabel* axesOf_;
  QDoubleSpinBox *copyOffset_, *sx_, *sy_;
  QSpinBox *nx_, *ny_;
};

}  // namespace harv
