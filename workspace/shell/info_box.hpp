#pragma once
// The Info Box: what is selected (kind, id, story, layer, its main measures) or, with nothing
// selected, the active tool and the story. The layer of the selection can be changed here;
// selected walls also show their own fields (WallInfo).
#include <QWidget>
#include <string>

class QLabel;
class QComboBox;

namespace harv {

class Store;
class WallInfo;
class OpeningInfo;
class RoomInfo;
class SlabInfo;

// The Info Box's lines for the current selection, in the interface language (tests read these).
std::string infoBoxText(const Store& store);

class InfoBox : public QWidget {
  Q_OBJECT

 public:
  explicit InfoBox(Store& store, QWidget* parent = nullptr);
  ~InfoBox() override;
  void refresh();

 private:
  Store& store_;
  QLabel* text_ = nullptr;
  QComboBox* layer_ = nullptr;
  WallInfo* wallInfo_ = nullptr;
  OpeningInfo* openingInfo_ = nullptr;
  RoomInfo* roomInfo_ = nullptr;
  SlabInfo* slabInfo_ = nullptr;
  int listener_ = 0;
  bool filling_ = false;
};

}  // namespace harv
