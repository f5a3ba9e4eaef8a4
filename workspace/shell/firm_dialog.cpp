/*
 * Builds a form of text inputs and hands the typed text back as one JSON object. The constructor
 * creates the widgets and ties Save and Skip to the dialog's accept and reject; fields() then
 * reads the inputs, and showProblem() fills the red label below them. Nothing is validated or
 * stored here.
 */
#include "workspace/shell/firm_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workspace/doc/i18n.hpp"

namespace harv {
namespace {
// In the dialog's members a plain tr would mean QObject::tr, so this wrapper reaches the project's
// own translation.
QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
}  // namespace

FirmDialog::FirmDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("firm-setup");
  setWindowTitle(t("Set up your firm"));
  // The widgets start without a parent; the dialog's layout hands them to the dialog, which
  // deletes them.
  auto* form = new QFormLayout;
  user_ = new QLineEdit;
  name_ = new QLineEdit;
  tagline_ = new QLineEdit;
  lines_ = new QPlainTextEdit;
  lines_->setFixedHeight(80);
  registration_ = new QLineEdit;
  architect_ = new QLineEdit;
  officeGrade_ = new QLineEdit;
  officeGrade_->setPlaceholderText("一級 / 二級 / 木造");
  officeBy_ = new QLineEdit;
  officeNo_ = new QLineEdit;
  manager_ = new QLineEdit;
  form->addRow(t("Your name (Modified by)"), user_);
  form->addRow(t("Firm name"), name_);
  form->addRow(t("Tagline"), tagline_);
  form->addRow(t("Address, phone, email, web · one per line"), lines_);
  form->addRow("Registration", registration_);
  form->addRow("Architect", architect_);
  form->addRow("建築士事務所 (一級 / 二級 / 木造)", officeGrade_);
  form->addRow("登録 (知事)", officeBy_);
  form->addRow("登録番号", officeNo_);
  form->addRow("管理建築士", manager_);
  problem_ = new QLabel;
  problem_->setStyleSheet("color: #B00020");
  // The button roles, not their texts, decide which signal fires, so translated labels are
  // harmless.
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(t("Save"), QDialogButtonBox::AcceptRole);
  buttons->addButton(t("Skip for now"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

// Inputs left blank appear as empty strings, not as missing keys.
Json FirmDialog::fields() const {
  auto s = [](const QLineEdit* e) { return e->text().trimmed().toStdString(); };
  Json f = Json::object();
  f["userName"] = s(user_);
  f["name"] = s(name_);
  f["tagline"] = s(tagline_);
  // Kept untrimmed with its line breaks, as each line is an entry.
  f["lines"] = lines_->toPlainText().toStdString();
  f["registration"] = s(registration_);
  f["architect"] = s(architect_);
  f["officeGrade"] = s(officeGrade_);
  f["officeLicenceBy"] = s(officeBy_);
  f["officeLicenceNo"] = s(officeNo_);
  f["managerName"] = s(manager_);
  return f;
}

// An empty text clears the message.
void FirmDialog::showProblem(const QString& text) { problem_->setText(text); }

}  // namespace harv
