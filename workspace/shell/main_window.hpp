#pragma once
// The main window of the Workspace: the File menu, the status line with the flash
// messages, the close guard and the start dialog. The plan canvas takes the centre.
#include <QMainWindow>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workspace/doc/host_commands.hpp"

class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace harv {

class Store;
class SettingsStore;
class ProjectFiles;
class DocumentCommands;
class PlanCanvas;
class ToolboxPanel;
class InfoBox;
class StoryPanel;
class GridDialog;
class AutosaveDriver;
class TemplateCommands;
class Workspace;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The Workspace in a window; `host` serves files, dialogs and events. The window builds its
  // Workspace (the services behind it) as every entry point does, with its dialogs as the
  // settings' questions.
  explicit MainWindow(HostCommands& host, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Loads the settings and opens the first project (start-up file, last project or the
  // start dialog). Call once after the window is shown.
  // `askFirm` false leaves out the first-start firm dialog (tests, scripted starts).
  void startUp(bool sample = false, bool askFirm = true);

  Workspace& workspace() { return *workspace_; }
  Store& store();
  DocumentCommands& commands();
  SettingsStore& settings();
  // The autosave of this window (its timer, the recovery offer).
  AutosaveDriver& autosave() { return *autosave_; }

  // The save question as a dialog; "save", "discard" or "cancel".
  std::string askSaveChanges(const std::string& action, const std::string& name);
  void showStartDialog();

  PlanCanvas& canvas() { return *canvas_; }
  // The interface language ("en" or "ja"), remembered under "orlo-ui-lang"; every text of the
  // window is set again.
  void setLanguage(const std::string& lang);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void buildDocks();
  void refreshPlanBar();
  void retranslate();
  void rebuildFileMenu();
  void refresh();
  // Ctrl+↑ / Ctrl+↓: the story above (+1) or below (−1) becomes current.
  void stepStory(int direction);

  HostCommands& host_;
  // First: everything below reads its services and goes before it does.
  std::unique_ptr<Workspace> workspace_;
  Store* store_ = nullptr;
  SettingsStore* settings_ = nullptr;
  ProjectFiles* files_ = nullptr;
  std::unique_ptr<DocumentCommands> commands_;
  std::unique_ptr<AutosaveDriver> autosave_;
  std::unique_ptr<TemplateCommands> templates_;
  PlanCanvas* canvas_ = nullptr;
  QLabel* hintLine_ = nullptr;
  ToolboxPanel* toolbox_ = nullptr;
  InfoBox* infoBox_ = nullptr;
  StoryPanel* storyPanel_ = nullptr;
  GridDialog* gridDialog_ = nullptr;
  QToolBar* planBar_ = nullptr;
  QComboBox* storyChoice_ = nullptr;
  QComboBox* comboChoice_ = nullptr;
  QComboBox* penSetChoice_ = nullptr;
  std::vector<std::pair<QDockWidget*, const char*>> docks_;
  QMenu* fileMenu_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* storyLabel_ = nullptr;  // "1F · 1FL ±0 (GL+500)"
  QTimer* flashTimer_ = nullptr;
  bool closing_ = false;
  bool asking_ = false;
  int openFileListener_ = 0;
};

}  // namespace harv
