#pragma once
// The window's side of autosave and templates: the autosave driver (timer, focus loss, hiding,
// closing, the status bar's time), the recovery dialog at start-up and behind "Recover
// autosave…", and the templates dialog (save as template, new from template, delete).
#include <QDialog>
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/autosave.hpp"
#include "workspace/doc/templates.hpp"

class QLabel;
class QListWidget;
class QTimer;

namespace harv {

class DocumentCommands;
class HostCommands;
class SettingsStore;
class Store;

// What the recovery dialog shows.
struct RecoveryView {
  std::string title;                    // "Recover unsaved work from {time}?"
  std::string lead;                     // "Harvelo closed before this work was saved."
  std::string name, savedAt, filePath;  // savedAt as local "YYYY-MM-DD HH:MM"; "never saved"
  int elements = 0;
  std::string note;
};
RecoveryView recoveryView(const Recovery& recovery);

// The dialog itself, with the buttons "Discard" and "Recover" (object names "discard",
// "recover").
class RecoveryDialog : public QDialog {
 public:
  RecoveryDialog(const RecoveryView& view, QWidget* parent = nullptr);
};

class AutosaveDriver : public QObject {
 public:
  struct Ui {
    // The recovery question: "recover", "discard" or "" (closed). Default: the dialog.
    std::function<std::string(const RecoveryView&)> askRecovery;
    // OK / Cancel; default: a message box.
    std::function<bool(const std::string& text)> confirm;
    // A message ("No autosave found."); default: a message box.
    std::function<void(const std::string& text)> notify;
    // The busy indicator (a text, then "" when done).
    std::function<void(const std::string& text)> busy;
    // After a recovery (the window fits the view).
    std::function<void()> recovered;
  };

  // Drives the Workspace's `autosaver` (which must outlive it): watches `window` for focus
  // loss and hiding, autosaves every 120,000 ms, and shows the last autosave time (or the
  // error) in `status`.
  AutosaveDriver(QWidget& window, Store& store, HostCommands& host, Autosaver& autosaver,
                 QLabel* status = nullptr);
  ~AutosaveDriver() override;

  Ui& ui() { return ui_; }
  Autosaver& autosaver() { return autosaver_; }
  QTimer& timer() { return *timer_; }

  // The window closes: a last autosave before the save question ...
  void closing();
  // ... and after it (saved or "Don't save"), the open project's slots go.
  void closed();

  // At start-up: offers a found recovery; true when it was recovered.
  bool offerAtStartUp();
  // "Recover autosave…".
  void recoverCommand();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The dialog for a recovery; true when recovered.
  bool offer(const Recovery& recovery);
  std::optional<std::string> readLegacy() const;
  void removeLegacy();
  void showStatus();

  QWidget& window_;
  Store& store_;
  HostCommands& host_;
  Autosaver& autosaver_;
  QTimer* timer_ = nullptr;
  QLabel* status_ = nullptr;
  int statusListener_ = 0;
  Ui ui_;
};

// The template operations of the File menu over the settings' `templates` list.
class TemplateCommands {
 public:
  TemplateCommands(Store& store, SettingsStore& settings, DocumentCommands& commands,
                   std::filesystem::path dataFolder);

  // The list in step with the folder (the settings are updated when it changed).
  std::vector<TemplateEntry> list();
  // "Template saved: {name}" / "Could not save the template: {error}" (flashed).
  bool saveAsTemplate(const std::string& name);
  // After the save question; "New project from template {name}. Save it to name the file." /
  // "Could not use the template: {error}" (flashed).
  bool newFromTemplate(const std::string& id);
  // A user template after "Delete the template “{name}”?".
  bool deleteTemplate(const std::string& id,
                      const std::function<bool(const std::string&)>& confirm);

  TemplateFolder& folder() { return folder_; }

 private:
  Store& store_;
  SettingsStore& settings_;
  DocumentCommands& commands_;
  TemplateFolder folder_;
};

// "Save as template…": the name (proposed), what is kept and what is dropped.
class SaveTemplateDialog : public QDialog {
 public:
  SaveTemplateDialog(const Project& project, QWidget* parent = nullptr);
  std::string name() const;
};

// "New from template…": the list with New and Delete.
class TemplatesDialog : public QDialog {
 public:
  TemplatesDialog(TemplateCommands& commands, QWidget* parent = nullptr);
  QListWidget& list() { return *list_; }
  void refresh();

 private:
  TemplateCommands& commands_;
  QListWidget* list_ = nullptr;
};

}  // namespace harv
