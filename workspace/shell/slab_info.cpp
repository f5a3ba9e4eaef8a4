/*
 * Builds the form for the selected slabs and keeps it in step with the store. refresh fills the
 * fields from the first selected slab; changes to the slab records go through edit, which applies
 * them to the whole selection and refreshes again, and typed lines first pass through typed to
 * become numbers. The widget also subscribes to the store, so changes made elsewhere reach the
 * fields. The railing box differs: it writes a setting of the slab tool, not the slabs.
 */
#include "workspace/shell/slab_info.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <optional>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/mezzanine.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/shell/panel_widgets.hpp"
#include "workspace/shell/plan_tool.hpp"
#include "workspace/shell/room_info.hpp"
#include "workspace/tools/answer_format.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// A plain slab is at least this thick, mm.
constexpr double kMinSlabThickness = 1;

// True for a build-up with a framed layer (joists), whose direction matters.
bool framed(const Json* buildUp) {
  if (!buildUp) return false;
  // value returns a copy, and binding it to a const reference keeps it alive to the end of the
  // function. Layers that are missing or not a list count as unframed.
  const Json& layers = buildUp->value("layers", Json());
  return layers.is_array() && std::any_of(layers.begin(), layers.end(),
                                          [](const Json& l) { return framingFraction(l) > 0; });
}

bool railingSetting(const Store& store) {
  const JsonPtr& d = store.state().defaults;
  const Json slab = d && d->is_object() ? d->value("slab", Json::object()) : Json::object();
  // Railings are on unless the setting says otherwise: missing defaults, a missing slab entry or a
  // missing railing entry all give true.
  return !slab.contains("railing") || flagField(slab, "railing");
}

}  // namespace

SlabInfo::SlabInfo(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("slabInfo");
  buildUp_ = named<QComboBox>("slabBuildUp");
  thickness_ = named<QLineEdit>("slabThickness");
  top_ = named<QLineEdit>("slabTop");
  joist_ = named<QLineEdit>("slabJoist");
  joistAuto_ = named<QPushButton>("slabJoistAuto", t("Auto"));
  joistRow_ = new QWidget;
  auto* joistLayout = new QHBoxLayout(joistRow_);
  joistLayout->setContentsMargins(0, 0, 0, 0);
  joistLayout->addWidget(joist_);
  joistLayout->addWidget(joistAuto_);
  mezzanine_ = named<QPushButton>("slabMezzanine");
  railing_ = named<QCheckBox>("slabRailing", t("Railing on the open edges"));
  railingRuns_ = named<QLabel>("slabRailingRuns");

  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->addRow(t("Build-up"), buildUp_);
  form_->addRow(t("Thickness"), thickness_);
  form_->addRow(t("Top FL+"), top_);
  form_->addRow(t("Joist direction"), joistRow_);
  form_->addRow(QString(), mezzanine_);
  form_->addRow(QString(), railing_);
  form_->addRow(QString(), railingRuns_);

  // activated is sent only for a user's choice, so filling the list in refresh never starts an
  // edit.
  connect(buildUp_, &QComboBox::activated, this, [this] {
    const std::string id = buildUp_->currentData().toString().toStdString();
    edit(kLabelSlabBuildUp, [&](Json& slab) {
      // Dropping the build-up leaves the stored thickness in place, and the plain slab goes on
      // from that value.
      if (id.empty()) {
        slab.erase("buildUp");
        return;
      }
      slab["buildUp"] = id;
      // The build-up must be in the record before this line, because slabThickness works out the
      // thickness from the record it is given.
      slab["thickness"] = mmRounded(slabThickness(store_.project(), slab));
    });
  });
  connect(thickness_, &QLineEdit::editingFinished, this, [this] {
    typed(thickness_, [this](double v) {
      edit(kLabelSlabThickness, [&](Json& slab) {
        // A selection can mix both kinds, so each slab is tested: those with a build-up keep their
        // thickness, and on the others a typed 0 or negative number becomes 1 mm.
        if (!slab.contains("buildUp")) slab["thickness"] = mmRounded(std::max(kMinSlabThickness, v));
      });
    });
  });
  connect(top_, &QLineEdit::editingFinished, this, [this] {
    typed(top_, [this](double v) { edit(kLabelSlabTop, [&](Json& slab) { slab["top"] = mmRounded(v); }); });
  });
  connect(joist_, &QLineEdit::editingFinished, this, [this] {
    // An emptied field changes nothing and shows the stored direction again; removing the angle is
    // left to the Auto button.
    if (joist_->text().trimmed().isEmpty()) return refresh();
    typed(joist_, [this](double v) {
      // A direction repeats every 180°, and fmod keeps the sign of its input, so 180 is added and
      // the sum reduced again. -30 becomes 150, 270 becomes 90 and 180 becomes 0; the result is at
      // least 0 and below 180.
      edit(kLabelJoistDirection, [&](Json& slab) { slab["frameAngle"] = std::fmod(std::fmod(v, 180) + 180, 180); });
    });
  });
  connect(joistAuto_, &QPushButton::clicked, this,
          [this] { edit(kLabelJoistDirection, [](Json& slab) { slab.erase("frameAngle"); }); });
  connect(mezzanine_, &QPushButton::clicked, this, [this] {
    const std::vector<std::string> ids = slabIds();
    if (ids.empty()) return;
    const Json* first = store_.project().element(ids.front());
    // The first slab decides for the whole selection, as it does for the button's text in refresh.
    // A mixed selection thus gets one action, not a toggle for each slab.
    const bool toFloor = first && first->contains("mezzanine");
    applyAndFlash(store_, toFloor ? kLabelMakeFloor : kLabelMakeMezzanine, [&](Draft& d) {
      for (const std::string& id : ids) toFloor ? makeFloor(d, id) : makeMezzanine(d, id);
      return std::string();
    });
  });
  connect(railing_, &QCheckBox::toggled, this, [this](bool on) { setToolSetting(store_, "slab", "railing", on); });

  // Subscribed last, because refresh touches all the widgets created above.
  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The subscribed callback holds this, so it has to be removed before the widget is gone.
SlabInfo::~SlabInfo() { store_.unsubscribe(subscription_); }

// Keeps the order of the selection and skips ids that have no element. refresh relies on this when
// it dereferences the first slab's element without a test.
std::vector<std::string> SlabInfo::slabIds() const {
  std::vector<std::string> out;
  for (const std::string& id : store_.state().selection)
    if (const Json* el = store_.project().element(id); el && textField(*el, "kind") == "slab") out.push_back(id);
  return out;
}

void SlabInfo::refresh() {
  const std::vector<std::string> ids = slabIds();
  // With no slab selected the fields keep their last contents.
  if (ids.empty()) return;
  const Project& project = store_.project();
  const Json& slab = *project.element(ids.front());
  const std::string buildUpId = textField(slab, "buildUp");
  const Json* buildUp = buildUpId.empty() ? nullptr : findById(project, "buildUps", buildUpId);
  const bool mezzanine = slab.contains("mezzanine");
  {
    // Clearing and refilling the list moves its current index, so its signals are held back until
    // the right entry is set.
    const QSignalBlocker block(buildUp_);
    buildUp_->clear();
    buildUp_->addItem(t("none (plain slab)"), QString());
    if (const Json& all = project.get("buildUps"); all.is_array())
      for (const Json& b : all)
        if (textField(b, "use") == "slab") buildUp_->addItem(q(textField(b, "name")), q(textField(b, "id")));
    // findData gives -1 for an id that is not in the list, for example a build-up whose use is not
    // "slab"; max turns that into entry 0, the plain slab.
    buildUp_->setCurrentIndex(std::max(0, buildUp_->findData(q(buildUpId))));
  }
  showLength(*thickness_, slabThickness(project, slab));
  thickness_->setReadOnly(buildUp != nullptr);
  form_->setRowVisible(top_, !mezzanine);
  showLength(*top_, numberField(slab, "top", 0));
  form_->setRowVisible(joistRow_, framed(buildUp));
  {
    const QSignalBlocker block(joist_);
    const auto angle = slab.find("frameAngle");
    joist_->setText(angle != slab.end() && angle->is_number() ? q(fmtNum(angle->get<double>()) + "°") : t("Auto"));
  }
  mezzanine_->setText(mezzanine ? t("Make floor") : t("Make mezzanine"));
  form_->setRowVisible(railing_, mezzanine);
  const bool railingOn = railingSetting(store_);
  {
    // setChecked sends toggled when the state changes, and that handler writes the setting;
    // without the block, showing the value would store it again.
    const QSignalBlocker block(railing_);
    railing_->setChecked(railingOn);
  }
  form_->setRowVisible(railingRuns_, mezzanine && railingOn);
  if (mezzanine && railingOn) {
    // Railings are not elements yet: the open edges they will stand on are shown.
    const std::vector<RailingRun> runs = slabRailingRuns(project, slab);
    // Run lengths are in millimetres: two runs of 4,000 and 3,500 mm are counted as 2 and give 7.5
    // m.
    railingRuns_->setText(q(fill(harv::tr("Open edges: {n} railing run(s), {m} m"),
                                 {{"n", std::to_string(runs.size())}, {"m", fmtNum(runsLength(runs) / 1000)}})));
  }
}

void SlabInfo::edit(std::string_view label, const std::function<void(Json&)>& change) {
  editEach(store_, label, slabIds(), change);
  // Needed even when the store did not change: a typed 0 on a slab already 1 mm thick must go back
  // to showing 1.
  refresh();
}

void SlabInfo::typed(QLineEdit* field, const std::function<void(double)>& use) {
  useTyped(store_, *field, use, [this] { refresh(); });
}

}  // namespace harv
