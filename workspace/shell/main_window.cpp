/*
 * Puts the project store, its commands and its autosave behind one window and keeps the window in
 * step with them. Menus, the plan bar and the start dialog call the commands or set a StateChange
 * on the store; the store notifies, and refresh() reads the state back into the labels, the title
 * and the choice boxes. The constructor makes the Workspace first, then the canvas, then the
 * docks, because later parts take references to earlier ones. startUp() then loads the settings
 * and opens a project. Closing with unsaved changes takes two passes through closeEvent(), linked
 * by closing_.
 */
#include "workspace/shell/main_window.hpp"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QToolBar>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "workspace/doc/i18n.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/shell/connection_panel.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/document_commands.hpp"
#include "workspace/shell/attribute_import_dialog.hpp"
#include "workspace/shell/autosave_ui.hpp"
#include "workspace/shell/firm_dialog.hpp"
#include "workspace/shell/firm_setup.hpp"
#include "workspace/shell/arrow_tool.hpp"
#include "workspace/shell/grid_dialog.hpp"
#include "workspace/shell/info_box.hpp"
#include "workspace/shell/plan_canvas.hpp"
#include "workspace/shell/story_panel.hpp"
#include "workspace/shell/toolbox_panel.hpp"
#include "workspace/tools/app_server.hpp"
#include "workspace/tools/workspace.hpp"

namespace harv {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString t(std::string_view s) { return q(harv::tr(s)); }

}  // namespace

MainWindow::MainWindow(HostCommands& host, QWidget* parent) : QMainWindow(parent), host_(host) {
  setObjectName("main");
  setWindowTitle("Harvelo");
  resize(1280, 820);

  SettingsStore::Ui ui;
  ui.confirm = [this](const std::string& text) {
    return QMessageBox::question(this, "Harvelo", q(text), QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
  };
  ui.notify = [this](const std::string& text) { QMessageBox::information(this, "Harvelo", q(text)); };
  // The window is the timer's context object, so a delayed call that is still waiting when the
  // window is destroyed doesn't run.
  ui.later = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
  Workspace::Options options;
  options.front = Workspace::Front::Window;
  options.ui = ui;
  // `options` is moved away here, but `ui` was copied into it, so ui.confirm and ui.later can
  // still be used for the prompts below.
  workspace_ = std::make_unique<Workspace>(host_, std::move(options));
  store_ = &workspace_->store();
  settings_ = &workspace_->settings();
  files_ = &workspace_->files();

  Prompts prompts;
  // confirmUnsaved() and the commands get their answer through this prompt as one of three words,
  // so the strings returned by askSaveChanges() are a contract with DocumentCommands.
  prompts.askSaveChanges = [this](const std::string& action, const std::string& name) {
    return askSaveChanges(action, name);
  };
  prompts.confirm = ui.confirm;
  prompts.later = ui.later;
  prompts.busy = [this](const std::string& text) {
    // An empty text ends the busy state. Qt keeps override cursors on a stack, so each call with a
    // text needs one later call with an empty text, or the wait cursor stays.
    if (text.empty()) {
      QApplication::restoreOverrideCursor();
      statusBar()->clearMessage();
    } else {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      statusBar()->showMessage(q(text));
    }
  };
  // The zero timer lets the command that asked for the dialog return first; showStartDialog() runs
  // its own event loop and would otherwise hold that command on the stack until the dialog closes.
  prompts.showStartDialog = [this] { QTimer::singleShot(0, this, [this] { showStartDialog(); }); };
  commands_ = std::make_unique<DocumentCommands>(*store_, *files_, *settings_, host_, prompts);

  // The plan with the hint line under it.
  auto* centre = new QWidget(this);
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->setContentsMargins(0, 0, 0, 0);
  centreLayout->setSpacing(0);
  // Made before buildDocks(), which hands canvas_->tools() to the toolbox.
  canvas_ = new PlanCanvas(*store_, centre);
  hintLine_ = new QLabel(centre);
  hintLine_->setObjectName("hintLine");
  hintLine_->setStyleSheet("padding: 3px 8px; background: #F4F6F8; color: #333; border-top: 1px solid #DDE1E6;");
  hintLine_->setWordWrap(true);
  centreLayout->addWidget(canvas_, 1);
  centreLayout->addWidget(hintLine_);
  setCentralWidget(centre);
  // From here on the canvas pushes its hint; the line below fetches the hint that stood before the
  // connection was made.
  connect(canvas_, &PlanCanvas::hintChanged, hintLine_, &QLabel::setText);
  hintLine_->setText(canvas_->hint());
  buildDocks();
  message_ = new QLabel(this);
  message_->setObjectName("flash");
  statusBar()->addWidget(message_, 1);
  storyLabel_ = new QLabel(this);
  storyLabel_->setObjectName("storyLabel");
  statusBar()->addPermanentWidget(storyLabel_);
  {
    // Autosave into the data folder; its time (or its error) stands in the status bar.
    auto* backup = new QLabel(this);
    backup->setObjectName("autosaveStatus");
    statusBar()->addPermanentWidget(backup);
    // The driver writes its status into `backup`, a label in the status bar that the window owns.
    // It also borrows the busy prompt, so a recovery shows the same wait cursor as the commands.
    autosave_ = std::make_unique<AutosaveDriver>(*this, *store_, host_, workspace_->autosaver(), backup);
    autosave_->ui().busy = prompts.busy;
    autosave_->ui().recovered = [this] { canvas_->fit(); };
    templates_ = std::make_unique<TemplateCommands>(*store_, *settings_, *commands_, workspace_->dataFolder());
  }
  flashTimer_ = new QTimer(this);
  // A flash message is checked for its end four times a second, so it can stay up to about 250 ms
  // too long. The window is refreshed only when expireMessage() reports that one has ended.
  flashTimer_->setInterval(250);
  connect(flashTimer_, &QTimer::timeout, this, [this] {
    if (store_->expireMessage()) refresh();
  });
  flashTimer_->start();

  buildMenus();
  // Subscribed after the labels, the plan bar and commands_ exist, because refresh() uses them
  // without null checks.
  store_->subscribe([this] { refresh(); });
  // A payload that isn't a string is ignored. The returned id is kept for the destructor, since
  // the callback captures this window.
  openFileListener_ = host_.listen("open-file", [this](const Json& payload) {
    if (payload.is_string()) commands_->openFileEvent(payload.get<std::string>());
  });
  refresh();
}

MainWindow::~MainWindow() {
  if (openFileListener_) host_.unlisten(openFileListener_);
  // The panels and the canvas listen to the store: they go before it does (Qt would delete
  // them only after the members).
  delete gridDialog_;
  // A dock owns the panel set into it, so deleting the dock deletes the panel as well. The docks
  // go before the centre because the toolbox was built on the canvas's tools.
  for (auto& [dock, name] : docks_) delete dock;
  delete centralWidget();
}

Store& MainWindow::store() { return *store_; }
DocumentCommands& MainWindow::commands() { return *commands_; }
SettingsStore& MainWindow::settings() { return *settings_; }

// The order matters: the settings come first, since the language, the firm question and the recent
// list are read from them, and the tool server comes last.
void MainWindow::startUp(bool sample, bool askFirm) {
  settings_->load();
  if (settings_->settings().contains("uiLang")) setUiLang(settings_->settings()["uiLang"].get<std::string>());
  if (askFirm && shouldAskFirmSetup(*settings_)) {
    // The dialog lives outside the loop, so what was typed is still there when a refused entry
    // brings it up again.
    FirmDialog dialog(this);
    for (;;) {
      // Dismissing the dialog is passed to skipFirmSetup() rather than just dropped, and the start
      // goes on without the firm's fields.
      if (dialog.exec() != QDialog::Accepted) {
        skipFirmSetup(*settings_);
        break;
      }
      try {
        store_->flash(saveFirmSetup(*settings_, dialog.fields()));
        break;
      } catch (const std::invalid_argument& e) {
        // saveFirmSetup() refuses bad fields with invalid_argument. The text is shown in the
        // dialog and the loop asks again; other exceptions are not caught here.
        dialog.showProblem(q(e.what()));
      }
    }
  }
  // The recovery offer is made while the arguments are worked out, so it is answered before the
  // commands choose what to open, and its result tells them about it.
  commands_->startUp(autosave_->offerAtStartUp(), sample);
  // The constructor filled this menu before load() ran above; filling it again picks up the recent
  // projects.
  rebuildFileMenu();
  // Last: AI applications may now reach the open project.
  workspace_->serveTools([this](const std::string& text) {
    if (text.empty())
      statusBar()->clearMessage();
    else
      statusBar()->showMessage(q(text));
  });
}

void MainWindow::buildDocks() {
  // Makes one dock and remembers it with its untranslated name, which retranslate() passes through
  // t() again. Only the pointer to the name is kept, so it must be a string literal or otherwise
  // outlive the window.
  auto dock = [this](const char* name, const char* objectName, QWidget* content, Qt::DockWidgetArea area) {
    auto* d = new QDockWidget(t(name), this);
    d->setObjectName(objectName);
    d->setWidget(content);
    d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    addDockWidget(area, d);
    docks_.emplace_back(d, name);
    return d;
  };
  toolbox_ = new ToolboxPanel(*store_, canvas_->tools(), this);
  dock("Toolbox", "toolboxDock", toolbox_, Qt::LeftDockWidgetArea);
  infoBox_ = new InfoBox(*store_, this);
  dock("Info Box", "infoBoxDock", infoBox_, Qt::RightDockWidgetArea);
  storyPanel_ = new StoryPanel(*store_, this);
  dock("Story settings", "storyDock", storyPanel_, Qt::RightDockWidgetArea);

  planBar_ = addToolBar(t("Plan"));
  planBar_->setObjectName("planBar");
  storyChoice_ = new QComboBox(planBar_);
  storyChoice_->setObjectName("storyChoice");
  // `activated` fires when the user picks an entry, not when the code changes the index, so
  // refilling the box never writes to the store. The focus then goes back to the canvas, so that
  // the next keys reach the plan and not the box.
  connect(storyChoice_, &QComboBox::activated, this, [this](int i) {
    StateChange change;
    change.story = storyChoice_->itemData(i).toString().toStdString();
    store_->set(change);
    canvas_->setFocus();
  });
  comboChoice_ = new QComboBox(planBar_);
  comboChoice_->setObjectName("comboChoice");
  connect(comboChoice_, &QComboBox::activated, this, [this](int i) {
    store_->viewCombo(comboChoice_->itemData(i).toString().toStdString());
    canvas_->setFocus();
  });
  penSetChoice_ = new QComboBox(planBar_);
  penSetChoice_->setObjectName("penSetChoice");
  // Like the story choice, this sets one field of a StateChange; the fields left empty stay as
  // they are in the store.
  connect(penSetChoice_, &QComboBox::activated, this, [this](int i) {
    StateChange change;
    change.penSet = penSetChoice_->itemData(i).toString().toStdString();
    store_->set(change);
    canvas_->setFocus();
  });
  planBar_->addWidget(storyChoice_);
  planBar_->addSeparator();
  planBar_->addWidget(comboChoice_);
  planBar_->addWidget(penSetChoice_);
}

// Refills the three boxes from the state at each refresh, so stories, combinations and pen sets
// that were added, renamed or removed show up without messages of their own.
void MainWindow::refreshPlanBar() {
  const StoreState& st = store_->state();
  auto fillChoice = [](QComboBox* box, const std::vector<std::pair<std::string, std::string>>& items,
                       const std::string& current) {
    // clear(), addItem() and setCurrentIndex() all change the current index; the blocker keeps
    // those steps from reaching listeners while the list is half filled.
    QSignalBlocker block(box);
    box->clear();
    for (const auto& [id, label] : items) {
      // The label is for reading and the id travels as item data, so the handlers work in any
      // interface language and with two entries of the same name.
      box->addItem(q(label), q(id));
      if (id == current) box->setCurrentIndex(box->count() - 1);
    }
  };
  std::vector<std::pair<std::string, std::string>> storyItems;
  const auto byLevel = storiesByLevel(st.project);
  // Walked backwards, so the list runs opposite to storiesByLevel(): its last story stands at the
  // top.
  for (auto it = byLevel.rbegin(); it != byLevel.rend(); ++it) storyItems.emplace_back(storyId(**it), storyName(**it));
  fillChoice(storyChoice_, storyItems, st.story);
  std::vector<std::pair<std::string, std::string>> combos, penSets;
  // A project without this list, or with something other than an array there, just gives an empty
  // box.
  if (const Json& list = st.project.get("layerCombos"); list.is_array())
    for (const Json& c : list) combos.emplace_back(c.value("id", ""), harv::tr(c.value("name", "")));
  fillChoice(comboChoice_, combos, st.combo);
  if (const Json& list = st.project.get("penSets"); list.is_array())
    for (const Json& c : list) penSets.emplace_back(c.value("id", ""), harv::tr(c.value("name", "")));
  fillChoice(penSetChoice_, penSets, st.penSet);
}

void MainWindow::setLanguage(const std::string& lang) {
  // Choosing the current language again returns here, so the menus and the story panel aren't
  // rebuilt for nothing.
  if (lang == uiLang()) return;
  setUiLang(lang);
  workspace_->storage().set("orlo-ui-lang", lang);
  retranslate();
}

// Must not run inside a handler of one of the menus, because it deletes them all; the language
// actions therefore call setLanguage() from a timer.
void MainWindow::retranslate() {
  // The menus are made again; the old ones must go with their shortcuts.
  for (QAction* a : menuBar()->actions()) delete a->menu();
  menuBar()->clear();
  buildMenus();
  for (auto& [dock, name] : docks_) dock->setWindowTitle(t(name));
  planBar_->setWindowTitle(t("Plan"));
  toolbox_->retranslate();
  infoBox_->refresh();
  // The story panel is rebuilt in the new language.
  for (auto& [dock, name] : docks_)
    if (dock->widget() == storyPanel_) {
      // The old panel is deleted once control is back in the event loop, after the new one has
      // taken its place in the dock. The dock is found by its content, so the order of docks_
      // doesn't matter.
      storyPanel_->deleteLater();
      storyPanel_ = new StoryPanel(*store_, this);
      dock->setWidget(storyPanel_);
    }
  hintLine_->setText(canvas_->hint());
  refresh();
}

void MainWindow::buildMenus() {
  fileMenu_ = menuBar()->addMenu(t("File"));
  // The menu is filled again each time it opens, so the recent list is current; the call below
  // also fills it at once, because its shortcuts must work before it is first opened.
  connect(fileMenu_, &QMenu::aboutToShow, this, [this] { rebuildFileMenu(); });
  rebuildFileMenu();
  QMenu* edit = menuBar()->addMenu(t("Edit"));
  QAction* undo = edit->addAction(t("Undo"), this, [this] { store_->undo(); });
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = edit->addAction(t("Redo"), this, [this] { store_->redo(); });
  redo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
  QMenu* view = menuBar()->addMenu(t("View"));
  QAction* above = view->addAction(t("Story above"), this, [this] { stepStory(+1); });
  above->setShortcut(QKeySequence("Ctrl+Up"));
  QAction* below = view->addAction(t("Story below"), this, [this] { stepStory(-1); });
  below->setShortcut(QKeySequence("Ctrl+Down"));
  view->addSeparator();
  // Ctrl+- and Ctrl+= belong to the plan's wall tools (adjust, intersect); + and − on the
  // canvas zoom.
  view->addAction(t("Zoom in"), this,
                  [this] { canvas_->zoomAt(QPointF(canvas_->width() / 2.0, canvas_->height() / 2.0), 1.25); });
  // The factor is the inverse of the one for zooming in, 1 / 1.25 = 0.8, so a step out cancels a
  // step in: 1.25 × 0.8 = 1.
  view->addAction(t("Zoom out"), this,
                  [this] { canvas_->zoomAt(QPointF(canvas_->width() / 2.0, canvas_->height() / 2.0), 1 / 1.25); });
  view->addAction(t("Fit the story"), QKeySequence("Ctrl+0"), this, [this] { canvas_->fit(); });
  view->addSeparator();
  // Switches of the view state; the snaps say what they did.
  auto toggle = [&](const char* name, bool StoreState::*now, std::optional<bool> StateChange::*change,
                    const char* onText, const char* offText, int key) {
    QAction* a = view->addAction(t(name), this, [this, change, onText, offText](bool on) {
      StateChange c;
      // `change` points to the one optional field this switch owns. The others stay empty, so
      // turning on the grid snap, for example, doesn't touch the object snap.
      c.*change = on;
      store_->set(c);
      // A null onText makes a switch silent, as for the module lines; offText is read only when
      // onText is given.
      if (onText) store_->flash(harv::tr(on ? onText : offText));
    });
    a->setCheckable(true);
    // setChecked() doesn't emit triggered(), so showing the state here writes nothing back to the
    // store.
    a->setChecked(store_->state().*now);
    if (key) a->setShortcut(QKeySequence(key));
  };
  toggle("Module lines", &StoreState::showModule, &StateChange::showModule, nullptr, nullptr, 0);
  toggle("Grid snap", &StoreState::snap, &StateChange::snap, "Grid snap on", "Grid snap off", Qt::Key_F9);
  toggle("Object snap", &StoreState::snapObj, &StateChange::snapObj, "Object snap on", "Object snap off", Qt::Key_F10);
  QMenu* options = menuBar()->addMenu(t("Options"));
  options->addAction(t("Grid & module…"), this, [this] {
    // Made on first use and then kept. It is shown without blocking, so the plan stays usable
    // beside it, and raise() brings it forward when it is already open.
    if (!gridDialog_) gridDialog_ = new GridDialog(*store_, this);
    gridDialog_->show();
    gridDialog_->raise();
  });
  QMenu* language = options->addMenu(t("Language"));
  auto* languages = new QActionGroup(language);
  for (const auto& [code, name] : {std::pair<std::string, const char*>{"en", "English"}, {"ja", "日本語"}}) {
    QAction* a = language->addAction(QString::fromUtf8(name));
    a->setObjectName(q("lang-" + code));
    a->setCheckable(true);
    a->setChecked(uiLang() == code);
    languages->addAction(a);
    // The lambda outlives this loop and its list of pairs, so it needs a copy of the code and not
    // a reference into the list.
    const std::string lang = code;
    // setLanguage() deletes the menu this action belongs to. The zero timer waits until the
    // action's own signal has been handled, so nothing is destroyed while it is still in use.
    connect(a, &QAction::triggered, this, [this, lang] { QTimer::singleShot(0, this, [this, lang] { setLanguage(lang); }); });
  }
  QMenu* tools = menuBar()->addMenu(t("Tools"));
  tools->addAction(t("AI connection (MCP)…"), this, [this] {
    ConnectionPanel panel(host_, &workspace_->tools().server, &workspace_->tools().link, this);
    panel.exec();
  });
}

void MainWindow::rebuildFileMenu() {
  // clear() also deletes the menu's own actions, and their shortcuts with them; otherwise each
  // refill would add a second Ctrl+S and Qt would treat the key as ambiguous.
  fileMenu_->clear();
  fileMenu_->addAction(t("New project"), QKeySequence::New, this, [this] { commands_->newProject(); });
  fileMenu_->addAction(t("Open…"), QKeySequence::Open, this, [this] { commands_->open(); });
  fileMenu_->addAction(t("Open sample house (Sample client)"), this, [this] { commands_->openSample(); });
  fileMenu_->addAction(t("Start screen…"), this, [this] { showStartDialog(); });
  const Json& recent = settings_->settings()["recent"];
  if (!recent.empty()) {
    fileMenu_->addSeparator();
    int n = 0;
    for (const Json& r : recent) {
      const std::string path = r["path"].get<std::string>();
      // Entries are numbered from 1 with the bare file name; the tooltip holds the full path,
      // which tells apart files of the same name in different folders.
      fileMenu_->addAction(QString("%1 %2").arg(++n).arg(q(fileNameOf(path))), this,
                           [this, path] { commands_->openRecentEntry(path); })
          ->setToolTip(q(path));
    }
  }
  fileMenu_->addSeparator();
  fileMenu_->addAction(t("Save"), QKeySequence::Save, this, [this] { commands_->save(false); });
  fileMenu_->addAction(t("Save as…"), QKeySequence("Ctrl+Shift+S"), this, [this] { commands_->save(true); });
  fileMenu_->addSeparator();
  fileMenu_->addAction(t("New from template…"), this, [this] { TemplatesDialog(*templates_, this).exec(); });
  fileMenu_->addAction(t("Save as template…"), this, [this] {
    SaveTemplateDialog dialog(store_->project(), this);
    if (dialog.exec() == QDialog::Accepted) templates_->saveAsTemplate(dialog.name());
  });
  fileMenu_->addAction(t("Import attributes…"), this, [this] { importAttributesCommand(this, *store_, *files_); });
  fileMenu_->addAction(t("Recover autosave…"), this, [this] {
    // The question about unsaved changes comes first; if it is cancelled, the recovery doesn't
    // start and the open project stays.
    if (commands_->confirmUnsaved(harv::tr("Recover autosave…"))) autosave_->recoverCommand();
  });
}

void MainWindow::stepStory(int direction) {
  const std::string& current = store_->state().story;
  const Json* next = direction > 0 ? storyAbove(store_->project(), current) : storyBelow(store_->project(), current);
  // Null means there is no story further that way, so the key does nothing on the top or bottom
  // story.
  if (!next) return;
  StateChange change;
  change.story = storyId(*next);
  store_->set(change);
}

// Runs on each store notification, when a flash message ends and after a change of language. It
// only reads, except for the repair just below.
void MainWindow::refresh() {
  // A story deleted elsewhere (the tools, an undo) leaves the plan on the nearest one.
  if (!findStory(store_->project(), store_->state().story) && !stories(store_->project()).empty()) {
    StateChange change;
    // storyToShow() has to give a story that exists: set() notifies and leads back here, and the
    // nested call does the actual refresh. A project with no stories skips this branch, so it
    // can't go round for ever.
    change.story = storyToShow(store_->project(), store_->state().story, std::nullopt);
    store_->set(change);  // notifies again, with a story that exists
    return;
  }
  storyLabel_->setText(q(statusBarText(store_->project(), store_->state().story)));
  const auto msg = store_->message();
  message_->setText(msg ? q(*msg) : QString());
  setWindowModified(store_->state().dirty);
  // Qt replaces "[*]" with the platform's mark for a changed document while windowModified is set,
  // and hides it otherwise.
  setWindowTitle(q(commands_->displayName()) + "[*] — Harvelo");
  refreshPlanBar();
}

std::string MainWindow::askSaveChanges(const std::string& action, const std::string& name) {
  // One question at a time: a second request while the box is open counts as "cancel", so whatever
  // asked for it stops and loses nothing.
  if (asking_) return "cancel";
  asking_ = true;
  QMessageBox box(this);
  box.setWindowTitle(q(fill(harv::tr("Save changes to “{name}”?"), {{"name", name}})));
  box.setText(q(fill(harv::tr("{action}: the changes since the last save are lost if you don't save them."),
                     {{"action", action}})));
  QPushButton* cancel = box.addButton(t("Cancel"), QMessageBox::RejectRole);
  QPushButton* discard = box.addButton(t("Don't save"), QMessageBox::DestructiveRole);
  QPushButton* save = box.addButton(t("Save"), QMessageBox::AcceptRole);
  save->setShortcut(QKeySequence::Save);
  save->setToolTip("Ctrl+S");
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  asking_ = false;
  if (box.clickedButton() == save) return "save";
  if (box.clickedButton() == discard) return "discard";
  // Cancel, Escape and closing the box all end here, so anything but a clear choice keeps the
  // project open.
  return "cancel";
}

void MainWindow::showStartDialog() {
  QDialog dialog(this);
  dialog.setObjectName("start-dialog");
  dialog.setWindowTitle("Harvelo");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("<b>" + t("Recent projects") + "</b>"));
  const Json& recent = settings_->settings()["recent"];
  auto* list = new QListWidget;
  if (recent.empty()) {
    layout->addWidget(new QLabel(t("Projects you open or save appear here.")));
  } else {
    for (const Json& r : recent) {
      // The path is required, while name and time may be missing; without a name the file name
      // stands in. The first 16 characters of a time like YYYY-MM-DDTHH:MM:SS drop the seconds,
      // and the T becomes a space: YYYY-MM-DD HH:MM.
      const QString name = q(r.value("name", "")), path = q(r["path"].get<std::string>()), at = q(r.value("at", ""));
      auto* item = new QListWidgetItem(QString("%1\n%2   %3").arg(name.isEmpty() ? q(fileNameOf(path.toStdString())) : name,
                                                                 path, at.left(16).replace('T', ' ')));
      item->setData(Qt::UserRole, path);
      list->addItem(item);
    }
    layout->addWidget(list);
  }
  auto* reopen = new QCheckBox(t("Open the last project when Harvelo starts"));
  reopen->setChecked(settings_->settings()["reopenLast"] == true);
  // Stored as soon as the box is ticked, however the dialog is left afterwards.
  connect(reopen, &QCheckBox::toggled, this, [this](bool on) { settings_->update(Json{{"reopenLast", on}}); });
  layout->addWidget(reopen);
  auto button = [&](const QString& text, const QString& hint, std::function<void()> fn) {
    auto* b = new QPushButton(text);
    b->setToolTip(hint);
    connect(b, &QPushButton::clicked, &dialog, [&dialog, fn] {
      // accept() hides the dialog before the command runs, so the command's own questions don't
      // open on top of it. exec() returns only after `fn` has finished, which keeps `dialog` alive
      // until then.
      dialog.accept();
      fn();
    });
    layout->addWidget(b);
    return b;
  };
  button(t("New project"), t("Empty: default layers, build-ups and pens; no sheets yet"), [this] { commands_->newProject(); })
      ->setShortcut(QKeySequence::New);
  button(t("Open…"), "Ctrl+O", [this] { commands_->open(); })->setShortcut(QKeySequence::Open);
  button(t("Open sample project (Sample house)"), "", [this] { commands_->openSample(); });
  connect(list, &QListWidget::itemActivated, &dialog, [this, &dialog](QListWidgetItem* item) {
    const std::string path = item->data(Qt::UserRole).toString().toStdString();
    dialog.accept();
    commands_->openRecentEntry(path);
  });
  dialog.exec();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Reached with nothing to save, or on the second pass after the question was answered. On that
  // second pass autosave_->closed() has already been called and isn't repeated.
  if (closing_ || !store_->state().dirty) {
    if (!closing_) autosave_->closed();
    settings_->flush();
    event->accept();
    return;
  }
  // Hold the close back while the question is open; a second request is ignored.
  event->ignore();
  if (asking_) return;
  // closing() comes before the question and closed() only after it was answered. When the user
  // cancels, the function returns between the two and the window stays open.
  autosave_->closing();
  if (!commands_->confirmUnsaved(harv::tr("Close Harvelo"))) return;
  autosave_->closed();
  StateChange c;
  c.dirty = false;
  store_->set(c);
  closing_ = true;
  settings_->flush();
  // The current close event was already ignored, so the window closes through a new one. It is
  // sent from the event loop once this handler is done, and closing_ lets it pass without asking
  // again.
  QTimer::singleShot(0, this, &QWidget::close);
}

}  // namespace harv
