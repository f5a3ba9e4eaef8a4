/*
 * Builds the set of callbacks through which the host shows dialogs and opens things on the
 * desktop. The dialogs are modal: each call returns only when the user has answered, while Qt goes
 * on handling events. A cancelled file dialog gives no value, and a message box gives the text of
 * the button.
 */
#include "host/window_services.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

namespace harv::host {
namespace {

// A filter "Drawing" with the extensions "dxf" and "svg" becomes "Drawing (*.dxf *.svg)"; several
// filters are joined by ";;", as QFileDialog expects. Extensions come without a dot.
QString filterText(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& f : filters) {
    QStringList patterns;
    for (const std::string& e : f.extensions) patterns << "*." + QString::fromStdString(e);
    parts << QString("%1 (%2)").arg(QString::fromStdString(f.name), patterns.join(' '));
  }
  return parts.join(";;");
}

std::optional<std::string> chosen(const QString& path) {
  // QFileDialog returns an empty string when the user cancels.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

WindowServices qtWindowServices(QWidget* window) {
  WindowServices s;
  s.raiseWindow = [window] {
    // Raising and activating do not restore a minimised window, so that comes first.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
  };
  s.openDialog = [window](const OpenDialogRequest& r) {
    return chosen(QFileDialog::getOpenFileName(window, QString::fromStdString(r.title), QString(), filterText(r.filters)));
  };
  s.saveDialog = [window](const SaveDialogRequest& r) {
    return chosen(QFileDialog::getSaveFileName(window, QString::fromStdString(r.title),
                                               QString::fromStdString(r.proposed), filterText(r.filters)));
  };
  s.messageBox = [window](const MessageBoxRequest& r) {
    QMessageBox box(window);
    box.setWindowTitle(QString::fromStdString(r.title));
    box.setText(QString::fromStdString(r.text));
    std::vector<QPushButton*> buttons;
    for (const std::string& b : r.buttons) {
      buttons.push_back(box.addButton(QString::fromStdString(b), QMessageBox::ActionRole));
      if (b == r.defaultButton) box.setDefaultButton(buttons.back());
    }
    // With no buttons requested, this one sits at index 0, which is not below r.buttons.size() =
    // 0, so the answer is "OK".
    if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
    box.exec();
    // Buttons are compared by pointer and the requested text is returned, not the label, which Qt
    // or the platform may alter.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (box.clickedButton() == buttons[i]) return i < r.buttons.size() ? r.buttons[i] : std::string("OK");
    return std::string();
  };
  s.openUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
  // fromLocalFile keeps characters such as "#" and "%" as part of the file name, where parsing the
  // text as an address would give them a meaning.
  s.openPath = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  return s;
}

}  // namespace harv::host
