/*
 * Shows the selected room's fields in a form and writes edits back to the store. Values are read
 * from the first selected room, but a field edit is applied to every selected room as one change.
 * Widget signals lead to edit, which changes the records and then calls refresh; the store
 * subscription calls refresh as well, so the form also follows changes made elsewhere. Outline
 * buttons are the exception: they run an action on the first room only.
 */
#include "workspace/shell/room_info.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QCompleter>
#include <QLineEdit>
#include <QStringList>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/ceilings.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/room_names.hpp"
#include "workspace/shell/panel_widgets.hpp"
#include "workspace/shell/room_edit_tools.hpp"

namespace harv {

namespace {

// t translates interface text, while q only converts, so names and ids from the project must go
// through q.
QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// A doma's finish is at least this thick, mm.
constexpr double kMinDomaFinish = 0;
// Ceiling heights typed are kept within these, mm.
constexpr double kMinCeiling = 1'000, kMaxCeiling = 20'000;

void showText(QLineEdit* field, const std::string& text) {
  // Filling a field from the record must not look like input to anything listening to it.
  const QSignalBlocker block(field);
  field->setText(q(text));
}

const Json& objectField(const Json& record, const char* key) {
  // The shared empty object lets callers read fields without checking whether the part exists. It
  // is static because a reference to it is returned.
  static const Json none = Json::object();
  auto it = record.find(key);
  return it != record.end() && it->is_object() ? *it : none;
}

// The record's `finishes`, made an object when missing.
Json& finishes(Json& room) {
  // Indexing adds a null when the key is missing; the next line turns that, or any other value
  // that is not an object, into an empty object.
  Json& f = room["finishes"];
  if (!f.is_object()) f = Json::object();
  return f;
}

Json newDoma(const Project& project) {
  return Json{{"top", mmRounded(defaultDomaTop(project))}, {"finish", "m-tile"}, {"thickness", 20}};
}

// A row of widgets side by side.
QWidget* row(std::initializer_list<QWidget*> widgets) {
  auto* w = new QWidget;
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding to the layout makes the row the parent of each widget. refresh relies on this when it
  // finds the doma finish row through parentWidget().
  for (QWidget* child : widgets) layout->addWidget(child);
  return w;
}

}  // namespace

RoomInfo::RoomInfo(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("roomInfo");
  name_ = named<QLineEdit>("roomName");
  nameJa_ = named<QLineEdit>("roomNameJa");
  number_ = named<QLineEdit>("roomNumber");
  {
    // The suggested names are offered while typing; the Japanese name follows the pick.
    QStringList names;
    for (const RoomNameSuggestion& s : roomNameSuggestions("")) names << QString::fromStdString(s.en);
    auto* completer = new QCompleter(names, name_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    name_->setCompleter(completer);
  }
  floorType_ = named<QComboBox>("roomFloorType");
  // The second argument is the untranslated value that handlers read and refresh looks up; the
  // label may change with the language.
  floorType_->addItem(t("Floor"), "floor");
  floorType_->addItem(t("Doma 土間"), "doma");
  floorType_->addItem(t("Void 吹抜"), "void");
  domaFinish_ = named<QLineEdit>("roomDomaFinish");
  domaThickness_ = named<QLineEdit>("roomDomaThickness");
  domaTop_ = named<QLineEdit>("roomDomaTop");
  domaStem_ = named<QPushButton>("roomDomaStem", t("↺ stem top"));
  domaUnlink_ = named<QPushButton>("roomDomaUnlink", t("unlink"));
  floorFinish_ = named<QLineEdit>("roomFloorFinish");
  wallFinish_ = named<QLineEdit>("roomWallFinish");
  ceilingFinish_ = named<QLineEdit>("roomCeilingFinish");
  ceilingMode_ = named<QComboBox>("roomCeilingMode");
  ceilingMode_->addItem(t("Story ceiling"), "story");
  ceilingMode_->addItem(t("Own height"), "own");
  ceilingMode_->addItem(t("Open 勾配天井"), "open");
  ceilingMode_->addItem(t("Under objects"), "objects");
  ceilingHeight_ = named<QLineEdit>("roomCeilingHeight");
  ceilingStory_ = named<QPushButton>("roomCeilingStory", t("↺ story"));
  voidCeiling_ = named<QComboBox>("roomVoidCeiling");
  voidCeiling_->addItem(t("Auto"), "auto");
  voidCeiling_->addItem(t("Under the roof"), "roof");
  voidCeiling_->addItem(t("At the storey ceiling height"), "storey");
  voidCeiling_->addItem(t("None (exposed)"), "none");
  ceilingBuildUp_ = named<QComboBox>("roomCeilingBuildUp");
  outlineFixed_ = named<QPushButton>("roomOutlineFixed", t("Edit room outline"));
  outlineAuto_ = named<QPushButton>("roomOutlineAuto", t("Room back to automatic"));

  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->addRow(t("Name EN · JA"), row({name_, nameJa_}));
  form_->addRow(t("No."), number_);
  form_->addRow(t("Floor type"), floorType_);
  form_->addRow(t("Doma finish"), row({domaFinish_, domaThickness_}));
  // This row and some others are kept as members because the form shows, hides or finds a row by
  // the widget that fills it.
  domaTopRow_ = row({domaTop_, domaStem_, domaUnlink_});
  form_->addRow(t("Doma top"), domaTopRow_);
  form_->addRow(t("Floor finish"), floorFinish_);
  form_->addRow(t("Wall finish"), wallFinish_);
  form_->addRow(t("Ceiling finish"), ceilingFinish_);
  form_->addRow(t("Ceiling · 天井"), ceilingMode_);
  chRow_ = row({ceilingHeight_, ceilingStory_});
  form_->addRow(t("CH 天井高"), chRow_);
  form_->addRow(t("Void ceiling"), voidCeiling_);
  form_->addRow(t("Ceiling build-up"), ceilingBuildUp_);
  outlineRow_ = row({outlineFixed_, outlineAuto_});
  form_->addRow(QString(), outlineRow_);

  connect(name_, &QLineEdit::editingFinished, this, [this] {
    const std::string name = name_->text().trimmed().toStdString();
    // A room may not be left without a name here: an empty entry puts the stored one back.
    if (name.empty()) return refresh();
    edit(kLabelRoomName, [&](Json& room) {
      // Needs the old English name, so it must run before the new one is written. It is worked out
      // for each room separately, since selected rooms can have different names.
      if (const std::optional<std::string> ja =
              japaneseNameAfterRename(textField(room, "name"), textField(room, "nameJa"), name))
        room["nameJa"] = *ja;
      room["name"] = name;
    });
  });
  text(nameJa_, kLabelRoomName, [](Json& room, const std::string& v) { room["nameJa"] = v; });
  text(number_, kLabelRoomNumber, [](Json& room, const std::string& v) { room["number"] = v; });
  // activated is emitted only for a choice made by the user, so refresh setting the combo does not
  // cause an edit.
  connect(floorType_, &QComboBox::activated, this, [this] {
    const std::string type = floorType_->currentData().toString().toStdString();
    const Json doma = newDoma(store_.project());
    edit(kLabelFloorType, [&](Json& room) {
      // The type is stored as which key is present, and a plain floor has neither. Going from doma
      // to void therefore discards the doma's finish, thickness and top, while choosing doma again
      // on a doma keeps them.
      if (type != "doma") room.erase("doma");
      if (type != "void") room.erase("void");
      if (type == "void") room["void"] = true;
      if (type == "doma" && !room.contains("doma")) room["doma"] = doma;
    });
  });
  text(domaFinish_, kLabelDoma, [](Json& room, const std::string& v) {
    // Selected rooms that are not domas are skipped; indexing them would turn them into one. An
    // emptied field falls back to the default finish.
    if (room.contains("doma")) room["doma"]["finish"] = v.empty() ? "m-tile" : v;
  });
  connect(domaThickness_, &QLineEdit::editingFinished, this, [this] {
    typed(domaThickness_, [this](double v) {
      edit(kLabelDoma, [&](Json& room) {
        // A negative entry becomes 0.
        if (room.contains("doma")) room["doma"]["thickness"] = mmRounded(std::max(kMinDomaFinish, v));
      });
    });
  });
  connect(domaTop_, &QLineEdit::editingFinished, this, [this] {
    typed(domaTop_, [this](double v) {
      edit(kLabelDomaTop, [&](Json& room) {
        if (!room.contains("doma")) return;
        room["doma"]["top"] = mmRounded(v);
        room["doma"]["topLocked"] = true;  // a typed level no longer follows the stem
      });
    });
  });
  connect(domaStem_, &QPushButton::clicked, this, [this] {
    // Read once before the edit, so every selected doma gets the same level.
    const double stem = defaultDomaTop(store_.project());
    edit(kLabelDomaTop, [&](Json& room) {
      if (!room.contains("doma")) return;
      // Removing the lock and writing the stem level go together: the doma follows the stem again
      // and already stands at the right height.
      room["doma"].erase("topLocked");
      room["doma"]["top"] = mmRounded(stem);
    });
  });
  connect(domaUnlink_, &QPushButton::clicked, this, [this] {
    edit(kLabelDomaTop, [](Json& room) {
      // Keeps the present level and only sets the lock, so the top stays where it is when the stem
      // moves.
      if (room.contains("doma")) room["doma"]["topLocked"] = true;
    });
  });
  // An emptied finish is stored as empty text; the key is not removed.
  text(floorFinish_, kLabelRoomFinish, [](Json& room, const std::string& v) { finishes(room)["floor"] = v; });
  text(wallFinish_, kLabelRoomFinish, [](Json& room, const std::string& v) { finishes(room)["wall"] = v; });
  text(ceilingFinish_, kLabelRoomFinish, [](Json& room, const std::string& v) { finishes(room)["ceiling"] = v; });
  connect(ceilingMode_, &QComboBox::activated, this, [this] {
    const std::string mode = ceilingMode_->currentData().toString().toStdString();
    // Changes the mode alone. A height typed earlier stays in the record and is there again when
    // the mode returns to "own".
    edit(kLabelCeiling, [&](Json& room) { finishes(room)["ceilingMode"] = mode; });
  });
  connect(ceilingHeight_, &QLineEdit::editingFinished, this, [this] {
    typed(ceilingHeight_, [this](double v) {
      edit(kLabelCeiling, [&](Json& room) {
        // Typing a height implies the room's own ceiling, whatever the mode was. The value is
        // clamped, so 500 is stored as 1000 and 25000 as 20000.
        finishes(room)["ceilingMode"] = "own";
        finishes(room)["ceilingHeight"] = mmRounded(std::clamp(v, kMinCeiling, kMaxCeiling));
      });
    });
  });
  connect(ceilingStory_, &QPushButton::clicked, this,
          [this] { edit(kLabelCeiling, [](Json& room) { finishes(room)["ceilingMode"] = "story"; }); });
  connect(voidCeiling_, &QComboBox::activated, this, [this] {
    const std::string choice = voidCeiling_->currentData().toString().toStdString();
    edit(kLabelCeiling, [&](Json& room) { finishes(room)["voidRoomCeiling"] = choice; });
  });
  connect(ceilingBuildUp_, &QComboBox::activated, this, [this] {
    const std::string id = ceilingBuildUp_->currentData().toString().toStdString();
    edit(kLabelCeiling, [&](Json& room) {
      // The "none" entry carries empty data, and the absence of the key is how no build-up is
      // recorded.
      if (id.empty())
        finishes(room).erase("ceilingBuildUp");
      else
        finishes(room)["ceilingBuildUp"] = id;
    });
  });
  // Does nothing without a selected room. The lambda is copied into both connections below,
  // because this local one ends with the constructor.
  auto outline = [this](const char* mode) {
    const std::vector<std::string> ids = roomIds();
    if (!ids.empty()) runEditAction(store_, kLabelRoomOutline, "rooms.outline", Json{{"id", ids.front()}, {"mode", mode}});
  };
  connect(outlineFixed_, &QPushButton::clicked, this, [outline] { outline("fixed"); });
  connect(outlineAuto_, &QPushButton::clicked, this, [outline, this] {
    outline("auto");
    const std::vector<std::string> ids = roomIds();
    if (!ids.empty())
      if (const Json* room = store_.project().element(ids.front()); room && !room->contains("poly"))
        store_.flash(harv::tr("The room follows the walls and room separators again."));
  });

  // The callback holds this, so the destructor has to unsubscribe before the panel goes away.
  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

RoomInfo::~RoomInfo() { store_.unsubscribe(subscription_); }

std::vector<std::string> RoomInfo::roomIds() const {
  std::vector<std::string> out;
  // Keeps selection order and drops ids without an element, so callers may dereference the element
  // of any id returned.
  for (const std::string& id : store_.state().selection)
    if (const Json* el = store_.project().element(id); el && textField(*el, "kind") == "zone") out.push_back(id);
  return out;
}

void RoomInfo::refresh() {
  const std::vector<std::string> ids = roomIds();
  // With no room selected the form keeps its last values.
  if (ids.empty()) return;
  const Project& project = store_.project();
  const Json& room = *project.element(ids.front());
  const Json& f = objectField(room, "finishes");
  const Json& doma = objectField(room, "doma");
  // A room carrying both keys is shown as a doma.
  const bool isDoma = room.contains("doma"), isVoid = flagField(room, "void");

  showText(name_, textField(room, "name"));
  showText(nameJa_, textField(room, "nameJa"));
  showText(number_, textField(room, "number"));
  chooseByData(*floorType_, q(isDoma ? "doma" : isVoid ? "void" : "floor"));
  form_->setRowVisible(domaFinish_->parentWidget(), isDoma);
  form_->setRowVisible(domaTopRow_, isDoma);
  showText(domaFinish_, textField(doma, "finish"));
  // The fallback of 20 matches the thickness that newDoma gives.
  showLength(*domaThickness_, numberField(doma, "thickness", 20));
  showLength(*domaTop_, numberField(doma, "top", 0));
  // The two buttons are opposites: a locked top can be returned to the stem, a following one can
  // be unlinked.
  domaStem_->setEnabled(flagField(doma, "topLocked"));
  domaUnlink_->setEnabled(!flagField(doma, "topLocked"));
  showText(floorFinish_, textField(f, "floor"));
  showText(wallFinish_, textField(f, "wall"));
  showText(ceilingFinish_, textField(f, "ceiling"));
  const std::string mode = textField(f, "ceilingMode");
  chooseByData(*ceilingMode_, q(mode.empty() ? "story" : mode));
  // Shows the height that results for the room in any mode, not just a stored one.
  showLength(*ceilingHeight_, roomCeilingHeight(project, room));
  ceilingStory_->setEnabled(mode == "own");
  form_->setRowVisible(voidCeiling_, isVoid);
  const std::string choice = textField(f, "voidRoomCeiling");
  chooseByData(*voidCeiling_, q(choice.empty() ? "auto" : choice));
  {
    // Clearing and refilling the list changes the current index several times, which listeners
    // should not see.
    const QSignalBlocker block(ceilingBuildUp_);
    ceilingBuildUp_->clear();
    ceilingBuildUp_->addItem(t("none"), QString());
    if (const Json& all = project.get("buildUps"); all.is_array())
      for (const Json& b : all)
        if (textField(b, "use") == "ceiling") ceilingBuildUp_->addItem(q(textField(b, "name")), q(textField(b, "id")));
    // findData returns -1 for a build-up that is not in the list, and max turns that into the
    // first entry, "none". The record itself is not changed by this.
    ceilingBuildUp_->setCurrentIndex(std::max(0, ceilingBuildUp_->findData(q(textField(f, "ceilingBuildUp")))));
  }
  // A stored "poly" marks a fixed outline, so just one of the two buttons is enabled at a time.
  outlineFixed_->setEnabled(!room.contains("poly"));
  outlineAuto_->setEnabled(room.contains("poly"));
}

void editEach(Store& store, std::string_view label, const std::vector<std::string>& ids,
              const std::function<void(Json&)>& change) {
  if (ids.empty()) return;
  // All rooms are changed within one call, so the edit stays a single step. An empty list returns
  // earlier and leaves no empty step behind.
  applyAndFlash(store, label, [&](Draft& d) {
    for (const std::string& id : ids) d.editElement(id, change);
    return std::string();
  });
}

void useTyped(Store& store, const QLineEdit& field, const std::function<void(double)>& use,
              const std::function<void()>& refresh) {
  if (const std::optional<double> v = typedNumber(store, field))
    use(*v);
  else
    refresh();
}

void RoomInfo::edit(std::string_view label, const std::function<void(Json&)>& change) {
  editEach(store_, label, roomIds(), change);
  // Brings the fields back in line with the record even when the edit was not applied or the
  // stored value differs from the typed one, as after clamping.
  refresh();
}

void RoomInfo::typed(QLineEdit* field, const std::function<void(double)>& use) {
  useTyped(store_, *field, use, [this] { refresh(); });
}

void RoomInfo::text(QLineEdit* field, std::string_view label,
                    const std::function<void(Json&, const std::string&)>& set) {
  // The handler outlives this call, so set is captured by copy. label is only a view, so the text
  // behind it must last as long as the panel; the callers pass label constants.
  connect(field, &QLineEdit::editingFinished, this, [this, field, label, set] {
    const std::string v = field->text().trimmed().toStdString();
    edit(label, [&](Json& room) { set(room, v); });
  });
}

}  // namespace harv
