#pragma once
// The door and window part of the Info Box: mark, size, sill and head, the product link,
// style, leaf, sliding fit, casing and head line of plain openings, fixed panel, hinge and
// swing, door base, main entrance, maker and product code typed by hand, the catalogue and
// the frame colours. Fields show the first selected opening; each change is one undo step
// on every selected opening of its kind.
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
class CatalogBrowser;

// Undo label of a product applied from the catalogue.
inline constexpr std::string_view kLabelApplyProduct = "Apply product";

class OpeningInfo : public QWidget {
 public:
  explicit OpeningInfo(Store& store, QWidget* parent = nullptr);
  ~OpeningInfo() override;

  // The ids of the doors and windows in the selection (of the first one's kind).
  std::vector<std::string> openingIds() const;
  void refresh();
  // Opens the catalogue on the openings' kind; a product picked there is applied to them.
  CatalogBrowser* openCatalog();

 private:
  // One undo step changing every selected opening; the fit check refuses a change that no
  // longer fits the wall or collides with a stacked opening.
  void edit(std::string_view label, const std::function<void(Json&)>& change, bool checkFit = false);
  void typed(QLineEdit* field, const std::function<void(double)>& use);

  Store& store_;
  int subscription_ = 0;
  QFormLayout* form_;
  QLineEdit *mark_, *width_, *height_, *sill_, *head_, *fixed_, *stile_, *maker_, *code_;
  QComboBox *product_, *style_, *leaf_, *leafFrame_, *slideFit_, *casing_, *hinge_, *swing_, *base_, *outside_,
      *inside_;
  QLabel* slideReadout_;
  QCheckBox *headLine_, *mainEntrance_;
  QPushButton* catalog_;
  CatalogBrowser* browser_ = nullptr;
};

}  // namespace harv
