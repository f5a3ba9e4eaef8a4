#pragma once
// The build-up picker: a searchable list of the project's build-ups grouped by use (walls,
// slabs / floors, roofs, ceilings). Each row shows a section of the layers, the code, the
// title, the total thickness, the U-value judged against the climate region's limit and how
// many elements use the build-up. ↑↓ move, Enter picks, Esc closes; "Edit…" and "New…" open
// the build-up editor.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace harv {

class Store;

// U with 3 decimals, "n/a" when nothing of the build-up is counted.
QString uText(std::optional<double> u);
// Green when the limit is met, red otherwise.
QColor uColour(bool meets);
// A section through the layers, outside (or top) on the left, each layer as wide as its
// share of the total thickness; framed layers are hatched.
QPixmap buildUpThumbnail(const Project& project, const Json& buildUp, QSize size);

class BuildUpPicker : public QWidget {
 public:
  // Table columns of a build-up row.
  enum Column { kThumb, kCode, kTitle, kTotal, kU, kUsedBy, kColumns };

  explicit BuildUpPicker(Store& store, QWidget* parent = nullptr);
  ~BuildUpPicker() override;

  // The uses whose groups are listed ("wall", "slab", "roof", "ceiling"; all by default).
  void setUses(std::vector<std::string> uses);
  // Highlights this build-up (and clears the search).
  void setCurrent(const std::string& id);
  void setQuery(const QString& query);
  // The highlighted build-up; empty when none.
  std::string highlighted() const;
  // The build-ups listed now, in order.
  std::vector<std::string> shownIds() const;
  // The row of a listed build-up (nullptr when it is not listed) and the header of a use's group.
  QTreeWidgetItem* row(const std::string& id) const;
  QTreeWidgetItem* groupHeader(const std::string& use) const;

  // Called with the chosen build-up (Enter, double-click).
  std::function<void(const std::string& id)> picked;
  // "Edit…" on the highlighted build-up and "New…" of the highlighted use; by default both open
  // the build-up editor in a window of its own.
  std::function<void(const std::string& id)> editRequested;
  std::function<void(const std::string& use)> newRequested;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refill();
  void moveHighlight(int delta);
  void pick();
  std::vector<QTreeWidgetItem*> rows() const;

  Store& store_;
  int subscription_ = 0;
  std::vector<std::string> uses_;
  QLineEdit* search_;
  QTreeWidget* list_;
  QWidget* noMatch_;
  QLabel* noMatchText_;
  QPushButton *clear_, *edit_, *new_;
};

}  // namespace harv
