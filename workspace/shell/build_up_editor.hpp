#pragma once
// The build-up editor: the layers of one build-up, outside → inside (or top → bottom), each
// with its material, thickness and role, framed layers with their studs; the ventilated
// cavity; the total thickness and the U-value (ISO 6946) read out as the layers change.
// Nothing reaches the project until "Save", which adds or replaces the build-up as one undo
// step; a refusal is flashed and the editor keeps what was typed.
#include <QWidget>
#include <string>

#include "workspace/doc/json.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace harv {

class Store;

// Undo label of saving the editor.
inline constexpr std::string_view kLabelSaveBuildUp = "Save build-up";

class BuildUpEditor : public QWidget {
 public:
  // Layer table columns.
  enum Column { kMaterial, kThickness, kRole, kFramed, kStud, kSpacing, kExtra, kTimber, kColumns };

  explicit BuildUpEditor(Store& store, QWidget* parent = nullptr);

  // Edits a copy of the project's build-up `id`.
  void edit(const std::string& id);
  // A new build-up of `use`: "New {use} build-up" with one core layer of 12.5 plasterboard
  // (walls), 9.5 ceiling plasterboard (ceilings) or plywood (other uses).
  void editNew(const std::string& use);
  // The build-up as edited so far.
  const Json& buildUp() const { return bu_; }

  // "Add layer inside": plasterboard 12.5, finish, after the last layer.
  void addLayer();
  // Moves layer `index` by `delta` places (−1 outwards, +1 inwards); the reference layer
  // stays the same layer.
  void moveLayer(int index, int delta);
  void removeLayer(int index);
  // Adds or replaces the build-up in the project (one undo step); false when refused.
  bool save();

 private:
  void showLayers();
  void showRow(int row);
  void showReadouts();
  void cellEdited(QTableWidgetItem* item);
  Json& layer(int row);
  int layerCount() const;

  Store& store_;
  Json bu_ = Json::object();
  QLineEdit* name_;
  QTableWidget* table_;
  QComboBox* ventilated_;
  QLabel *total_, *u_, *exceeds_;
  QPushButton *add_, *up_, *down_, *remove_, *save_;
};

// A build-up editor in a window of its own over `parent`, deleted when closed.
BuildUpEditor* openBuildUpEditor(Store& store, QWidget* parent);

}  // namespace harv
