#pragma once
// The "Set up your firm" dialog of the first start.
#include <QDialog>

#include "workspace/doc/json.hpp"

class QLineEdit;
class QPlainTextEdit;
class QLabel;

namespace harv {

class FirmDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FirmDialog(QWidget* parent = nullptr);
  // The answers as settings fields: userName and the firm record's fields.
  Json fields() const;
  // Shows a problem under the fields (the dialog stays open).
  void showProblem(const QString& text);

 private:
  QLineEdit *user_, *name_, *tagline_, *registration_, *architect_, *officeGrade_, *officeBy_, *officeNo_, *manager_;
  QPlainTextEdit* lines_;
  QLabel* problem_;
};

}  // namespace harv
