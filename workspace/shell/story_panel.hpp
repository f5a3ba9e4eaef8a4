#pragma once
// The Story settings panel: the stories from the top down with their levels, heights,
// ceilings and 管柱 post lengths, edited in place; adding and deleting stories; how levels are
// written (datum, FL reference) and the timber-frame level link.
//
// Every edit is one undo step of the store under the label of its story operation; what the
// operation answers is flashed. The panel follows the store: it redraws after every change.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/shell/panel_widgets.hpp"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace harv {

class Store;

class StoryPanel : public QWidget {
 public:
  explicit StoryPanel(Store& store, QWidget* parent = nullptr);
  ~StoryPanel() override;

  // Asked before deleting a story that holds elements (default: a message box).
  ConfirmFn confirm;

  // Table columns.
  enum Column { kName, kLevel, kElevation, kHeight, kCeiling, kPost, kColumns };

 private:
  void refresh();
  void showPost(int row, const Json& story, bool frameOn);
  void cellEdited(QTableWidgetItem* item);
  void postChosen(const std::string& storyId, QComboBox* box);
  void edit(std::string_view label, const std::function<std::string(Draft&)>& op);
  void addAbove();
  void addBelow();
  void deleteCurrent();
  void putOnFrame();

  Store& store_;
  int subscription_ = 0;
  QTableWidget* table_;
  QCheckBox *moveAbove_, *frameOn_;
  QComboBox *datum_, *flRef_;
  QPushButton *addAbove_, *addBelow_, *delete_, *putOnFrame_;
};

}  // namespace harv
