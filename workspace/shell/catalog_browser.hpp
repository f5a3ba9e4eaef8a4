#pragma once
// The catalogue browser: search the built-in window and door products (and the project's
// own) by words in English or Japanese, full-width or half-width, narrowed to windows or
// doors and a maker; the table shows code, name, size, U-value and the frame colours. Picking
// a product (double-click, Enter or "Use product") hands its id to `picked`.
#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace harv {

class Store;

class CatalogBrowser : public QDialog {
 public:
  CatalogBrowser(Store& store, QWidget* parent = nullptr);

  // Narrows the list to "window" or "door" (empty: both).
  void setCategory(const std::string& category);
  void setQuery(const std::string& query);
  // The product ids listed now, in order.
  std::vector<std::string> listed() const;

  std::function<void(const std::string& productId)> picked;

 private:
  void search();
  void pickCurrent();

  Store& store_;
  QLineEdit* query_;
  QComboBox* category_;
  QLineEdit* maker_;
  QTableWidget* table_;
  QLabel* count_;
};

}  // namespace harv
