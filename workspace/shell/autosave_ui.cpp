/*
 * Connects autosave, crash recovery and project templates to the window. AutosaveDriver asks its
 * Autosaver to save on a timer, when the window is deactivated or hidden, and in closing(); the
 * Autosaver's status comes back through a subscription into the status label. A found recovery is
 * turned into display text and put to the user, then loaded into the store, deleted or left for
 * later. TemplateCommands keeps the settings' template list in step with the template folder. Of
 * the two template dialogs, one only collects a name for its caller, while the other runs the
 * commands itself.
 */
#include "workspace/shell/autosave_ui.hpp"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/document_commands.hpp"

namespace harv {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString t(std::string_view s) { return q(harv::tr(s)); }

}  // namespace

// Turns a recovery into display text without changing the store or the files. If the saved time
// cannot be parsed, the title and the time row show the recorded string as it stands, so an odd
// time does not stop the recovery from being offered.
RecoveryView recoveryView(const Recovery& r) {
  RecoveryView v;
  const auto at = parseIsoTime(r.record.savedAt);
  v.title = fill(harv::tr("Recover unsaved work from {time}?"),
                 {{"time", at ? localClock(*at) : r.record.savedAt}});
  v.lead = harv::tr("Harvelo closed before this work was saved.");
  // An empty recorded name falls back to the project's own name, but only if that is a string,
  // because get<std::string>() throws on any other JSON type. Failing both, the name stays empty.
  v.name = r.record.name.empty() && r.project.get("name").is_string()
               ? r.project.get("name").get<std::string>()
               : r.record.name;
  v.savedAt = at ? localTimeText(*at, "%Y-%m-%d %H:%M") : r.record.savedAt;
  v.filePath = r.record.filePath ? *r.record.filePath : harv::tr("never saved");
  v.elements = static_cast<int>(r.project.elementCount());
  v.note = r.record.filePath ? harv::tr(
                                   "Recover opens the autosave as unsaved changes; Save (Ctrl+S) "
                                   "then writes it to the project file "
                                   "(the previous version is kept as .bak.harv).")
                             : harv::tr(
                                   "Recover opens the autosave as unsaved changes; Save (Ctrl+S) "
                                   "then writes it to a file you "
                                   "choose.");
  return v;
}

// Ends exec() with 1 for Recover and 2 for Discard; Escape or the window's close button gives
// QDialog's rejected result, 0. The driver tells the three answers apart by these numbers, so both
// places must change together.
RecoveryDialog::RecoveryDialog(const RecoveryView& v, QWidget* parent) : QDialog(parent) {
  setObjectName("recovery-dialog");
  setWindowTitle(q(v.title));
  auto* layout = new QVBoxLayout(this);
  // The title is wrapped in markup, so its text is escaped first; a "<" in it would otherwise be
  // read as the start of a tag.
  auto* title = new QLabel("<b>" + q(v.title).toHtmlEscaped() + "</b>");
  layout->addWidget(title);
  layout->addWidget(new QLabel(q(v.lead)));
  auto* form = new QFormLayout;
  form->addRow(t("Project"), new QLabel(q(v.name)));
  form->addRow(t("Autosaved"), new QLabel(q(v.savedAt)));
  form->addRow(t("File"), new QLabel(q(v.filePath)));
  form->addRow(t("Elements"), new QLabel(QString::number(v.elements)));
  layout->addLayout(form);
  auto* note = new QLabel(q(v.note));
  note->setObjectName("note");
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox;
  QPushButton* discard = buttons->addButton(t("Discard"), QDialogButtonBox::DestructiveRole);
  discard->setObjectName("discard");
  QPushButton* recover = buttons->addButton(t("Recover"), QDialogButtonBox::AcceptRole);
  recover->setObjectName("recover");
  recover->setDefault(true);
  connect(discard, &QPushButton::clicked, this, [this] { done(2); });
  connect(recover, &QPushButton::clicked, this, [this] { done(1); });
  layout->addWidget(buttons);
}

// Keeps references, so the window, store, host and autosaver must live as long as the driver. The
// window is also the QObject parent and deletes the driver with itself. A null status label is
// allowed and only turns the display off.
AutosaveDriver::AutosaveDriver(QWidget& window, Store& store, HostCommands& host, Autosaver& autosaver,
                               QLabel* status)
    : QObject(&window),
      window_(window),
      store_(store),
      host_(host),
      autosaver_(autosaver),
      status_(status) {
  // askRecovery, confirm and notify get default dialogs here and can be replaced through ui().
  // busy and recovered start empty, so offer() tests them before each call.
  ui_.askRecovery = [this](const RecoveryView& v) -> std::string {
    RecoveryDialog dialog(v, &window_);
    const int answer = dialog.exec();
    return answer == 1 ? "recover" : answer == 2 ? "discard" : "";
  };
  // Cancel is the default button, so pressing Enter without reading does not confirm a deletion.
  ui_.confirm = [this](const std::string& text) {
    return QMessageBox::question(&window_, "Harvelo", q(text),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
  };
  ui_.notify = [this](const std::string& text) {
    QMessageBox::information(&window_, "Harvelo", q(text));
  };

  timer_ = new QTimer(this);
  timer_->setInterval(AUTOSAVE_EVERY_MS);
  connect(timer_, &QTimer::timeout, this, [this] { autosaver_.autosaveNow(); });
  timer_->start();
  window_.installEventFilter(this);
  statusListener_ = autosaver_.status().subscribe([this] { showStatus(); });
  // Fills the label from the present status, so it need not wait for the next change.
  showStatus();
}

AutosaveDriver::~AutosaveDriver() {
  window_.removeEventFilter(this);
  autosaver_.status().unsubscribe(statusListener_);  // the autosaver outlives the driver
}

// Watches without consuming: the base class returns false, so the window still handles the event
// itself.
bool AutosaveDriver::eventFilter(QObject* watched, QEvent* event) {
  // The window losing the user's attention is the moment work is most often left behind.
  if (watched == &window_ &&
      (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide))
    autosaver_.autosaveNow();
  return QObject::eventFilter(watched, event);
}

// An error colours the text red and removes the tooltip even when an earlier autosave time is
// known. The next status without an error clears the colour again through the empty style sheet.
void AutosaveDriver::showStatus() {
  if (!status_) return;
  const BackupState& s = autosaver_.status().get();
  status_->setText(q(backupStatusText(s)));
  status_->setStyleSheet(s.error ? "color: #B00020;" : "");
  status_->setToolTip(s.at && !s.error ? t("Last autosave") : QString());
}

void AutosaveDriver::closing() { autosaver_.autosaveNow(); }

void AutosaveDriver::closed() { autosaver_.discardOpen(); }

// Returns the stored value as JSON text, or nothing when it is null or the host call throws.
// dump() keeps the JSON form, so a stored string comes back with its quotes and escapes.
std::optional<std::string> AutosaveDriver::readLegacy() const {
  try {
    const Json value = host_.call("kv_get", Json{{"key", LEGACY_AUTOSAVE_KEY}});
    if (!value.is_null()) return value.dump();
  } catch (const std::exception&) {
    // Without the key–value store there is no legacy autosave to offer.
  }
  return std::nullopt;
}

// Called after a recovery and after a confirmed discard, wherever the recovery came from, so that
// the old value does not come up again once the user has decided.
void AutosaveDriver::removeLegacy() {
  try {
    host_.call("kv_remove", Json{{"key", LEGACY_AUTOSAVE_KEY}});
  } catch (const std::exception&) {
    // Nothing to remove, or a store that cannot be written: it is offered again next time.
  }
}

// Asks until there is a clear outcome. Cancelling the deletion leads back to the recovery
// question, while closing that question returns false and leaves the autosave in place.
bool AutosaveDriver::offer(const Recovery& recovery) {
  for (;;) {
    const std::string answer = ui_.askRecovery(recoveryView(recovery));
    if (answer == "recover") break;
    if (answer != "discard") return false;
    if (!ui_.confirm(harv::tr("Delete this autosave? The work in it will be lost."))) continue;
    discardRecovery(autosaver_.folder(), recovery);
    removeLegacy();
    return false;
  }
  if (ui_.busy) ui_.busy(harv::tr("Recovering autosave…"));
  // Loading comes before the removal: if recover() throws, the legacy value has not been deleted
  // yet.
  recover(store_, recovery);
  removeLegacy();
  if (ui_.busy) ui_.busy("");
  if (ui_.recovered) ui_.recovered();
  const auto at = parseIsoTime(recovery.record.savedAt);
  store_.flash(fill(harv::tr("Recovered unsaved work from {HH:MM}. Save it to keep it (Ctrl+S)."),
                    {{"HH:MM", at ? localClock(*at) : recovery.record.savedAt}}));
  return true;
}

// Stays silent when nothing is found, unlike recoverCommand(), where the user asked and needs an
// answer.
bool AutosaveDriver::offerAtStartUp() {
  const auto found =
      findRecovery(autosaver_.folder(), fileModifiedMs, [this] { return readLegacy(); });
  return found && offer(*found);
}

void AutosaveDriver::recoverCommand() {
  const auto found =
      latestRecovery(autosaver_.folder(), fileModifiedMs, [this] { return readLegacy(); });
  if (!found) {
    ui_.notify(harv::tr("No autosave found."));
    return;
  }
  offer(*found);
}

TemplateCommands::TemplateCommands(Store& store, SettingsStore& settings,
                                   DocumentCommands& commands, std::filesystem::path dataFolder)
    : store_(store), settings_(settings), commands_(commands), folder_(std::move(dataFolder)) {}

std::vector<TemplateEntry> TemplateCommands::list() {
  const Json& entries = settings_.settings()["templates"];
  const Json synced = folder_.sync(entries);
  // Written only on a difference, so just opening the list does not update the settings. The
  // result is built from synced rather than entries, which refers into the settings being updated.
  if (synced != entries) settings_.update(Json{{"templates", synced}});
  return folder_.list(synced);
}

// The folder is written first and the settings after it, so a failed save leaves the settings'
// list as it was. Exceptions end here as a flashed message and false.
bool TemplateCommands::saveAsTemplate(const std::string& name) {
  const std::string firm = settings_.settings().value("activeFirm", "");
  try {
    const Json list =
        folder_.save(settings_.settings()["templates"], store_.project(), name,
                     firm.empty() ? std::nullopt : std::optional<std::string>(firm), isoTimeNow());
    settings_.update(Json{{"templates", list}}, true);
    // The name is read back from the last entry, which relies on save() putting the new template
    // at the end of the list.
    store_.flash(fill(harv::tr("Template saved: {name}"),
                      {{"name", list.back()["name"].get<std::string>()}}));
    return true;
  } catch (const std::exception& e) {
    store_.flash(fill(harv::tr("Could not save the template: {error}"), {{"error", e.what()}}));
    return false;
  }
}

// The unsaved-work question comes first, and a refusal ends the command without a message. The
// template is made before the store is loaded, so one that cannot be read leaves the open project
// alone.
bool TemplateCommands::newFromTemplate(const std::string& id) {
  if (!commands_.confirmUnsaved(harv::tr("New from template"))) return false;
  try {
    const FromTemplate made =
        folder_.make(settings_.settings()["templates"], id, settings_.settings()["firms"]);
    store_.load(made.project, std::nullopt, true);
    // The active firm changes only if the template brings one, and only after the project has
    // loaded.
    if (made.firm) settings_.update(Json{{"activeFirm", *made.firm}});
    store_.flash(id == BUILTIN_TEMPLATE_ID
                     ? harv::tr("New project from template. Save it to name the file.")
                     : fill(harv::tr("New project from template {name}. Save it to name the file."),
                            {{"name", made.name}}));
    return true;
  } catch (const std::exception& e) {
    store_.flash(fill(harv::tr("Could not use the template: {error}"), {{"error", e.what()}}));
    return false;
  }
}

// Refuses the built-in template, then looks the id up among the listed templates; a name still
// empty after the loop means there is nothing to delete. An empty confirm function skips the
// question and deletes at once.
bool TemplateCommands::deleteTemplate(const std::string& id,
                                      const std::function<bool(const std::string&)>& confirm) {
  if (id == BUILTIN_TEMPLATE_ID) return false;
  std::string name;
  for (const TemplateEntry& e : folder_.list(settings_.settings()["templates"]))
    if (e.id == id) name = e.name;
  if (name.empty() ||
      (confirm && !confirm(fill(harv::tr("Delete the template “{name}”?"), {{"name", name}}))))
    return false;
  settings_.update(Json{{"templates", folder_.remove(settings_.settings()["templates"], id)}},
                   true);
  return true;
}

// Only shows and collects: nothing is saved here, so the caller reads name() after the dialog is
// accepted and passes it on.
SaveTemplateDialog::SaveTemplateDialog(const Project& project, QWidget* parent) : QDialog(parent) {
  setObjectName("save-template-dialog");
  setWindowTitle(t("Save as template"));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLineEdit(q(proposedTemplateName(project)));
  name->setObjectName("name");
  auto* form = new QFormLayout;
  form->addRow(t("Template name"), name);
  layout->addLayout(form);
  QStringList kept;
  for (const std::string& k : templateKeeps(project)) kept << q(k);
  auto* keeps = new QLabel(t("Kept:") + " " + kept.join(", "));
  keeps->setObjectName("keeps");
  keeps->setWordWrap(true);
  layout->addWidget(keeps);
  auto* drops = new QLabel(q(templateDrops(project)));
  drops->setObjectName("drops");
  drops->setWordWrap(true);
  layout->addWidget(drops);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Save)->setText(t("Save template"));
  buttons->button(QDialogButtonBox::Cancel)->setText(t("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Finds the field by the object name given in the constructor, so the two strings must stay equal.
// The text is returned as typed, without trimming.
std::string SaveTemplateDialog::name() const {
  return findChild<QLineEdit*>("name")->text().toStdString();
}

TemplatesDialog::TemplatesDialog(TemplateCommands& commands, QWidget* parent)
    : QDialog(parent), commands_(commands) {
  setObjectName("templates-dialog");
  setWindowTitle(t("New from template"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget;
  list_->setObjectName("templates");
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  auto* remove = new QPushButton(t("Delete"));
  remove->setObjectName("delete");
  auto* cancel = new QPushButton(t("Cancel"));
  auto* create = new QPushButton(t("New project"));
  create->setObjectName("new");
  create->setDefault(true);
  row->addWidget(remove);
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(create);
  layout->addLayout(row);
  // Each row carries its template id as user data; an empty string means no row is current. The
  // lambda is copied into the slots below because they outlive the constructor's locals.
  auto chosen = [this]() -> std::string {
    QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdString() : "";
  };
  connect(list_, &QListWidget::currentRowChanged, this, [this, remove, chosen] {
    remove->setEnabled(!chosen().empty() && chosen() != BUILTIN_TEMPLATE_ID);
  });
  connect(remove, &QPushButton::clicked, this, [this, chosen] {
    if (commands_.deleteTemplate(chosen(), [this](const std::string& text) {
          return QMessageBox::question(this, "Harvelo", q(text)) == QMessageBox::Yes;
        }))
      refresh();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The id is read first and the dialog closed before the command runs, so the question about
  // unsaved work does not appear on top of it. If the user then declines, the dialog stays closed.
  auto make = [this, chosen] {
    const std::string id = chosen();
    if (id.empty()) return;
    accept();
    commands_.newFromTemplate(id);
  };
  connect(create, &QPushButton::clicked, this, make);
  connect(list_, &QListWidget::itemActivated, this, make);
  // Comes after the connections, because selecting the first row is what sets the Delete button's
  // state.
  refresh();
}

void TemplatesDialog::refresh() {
  list_->clear();
  for (const TemplateEntry& e : commands_.list()) {
    // The first 16 characters of an ISO time are YYYY-MM-DDTHH:MM, so the cut drops the seconds
    // and zone, and the T becomes a space. Passing both values to one arg() call keeps a "%2"
    // inside a template name from being replaced.
    auto* item = new QListWidgetItem(
        e.builtIn ? q(e.name)
                  : QString("%1\n%2").arg(q(e.name), q(e.savedAt).left(16).replace('T', ' ')));
    item->setData(Qt::UserRole, q(e.id));
    list_->addItem(item);
  }
  list_->setCurrentRow(0);
}

}  // namespace harv
