/*
 * Places access hatches on the plan and edits the selected ones. HatchTool builds its record in
 * hatchAt for both the ghost under the pointer and the click, so what is previewed is what gets
 * placed. A click stores the hatch and selects it, and the store's notice then brings up
 * HatchInfo. HatchInfo shows the first selected hatch and sends changes to all of them through
 * edit, which rereads the selection each time.
 */
#include "workspace/shell/hatch_tool.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QtCore/qnamespace.h>
#include <algorithm>
#include <cmath>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/access_hatch_plan.hpp"
#include "workspace/model/access_hatches.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/shell/panel_widgets.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/hatch_tools.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

std::string toolName(bool floor) { return floor ? "Floor hatch 床下点検口" : "Ceiling hatch 天井点検口"; }

}  // namespace

std::string hatchUndoLabel(bool floor) { return floor ? "Add floor access hatch" : "Add ceiling access hatch"; }

// ---- the tool ----

std::string HatchTool::hint(const ToolContext&) const {
  return fill(tr("{name}: click in a room to place it · R turns it 90° · size and insulated airtight in the Info Box"),
              {{"name", tr("tool", toolName(floor_))}});
}

// Starts from the model's default record and lays the tool's own settings over it. The id function
// returns nothing because the ghost calls this at every redraw and must not use up ids; down sets
// a real one.
Json HatchTool::hatchAt(const ToolContext& ctx, Point p) const {
  const StoreState& st = ctx.store.state();
  Json h = newHatchRecord(st.project, st.story, floor_, p, [](std::string_view) { return std::string(); });
  const Json settings = toolSettings(ctx, id());
  // A size outside the limits is ignored and the default record's size stays.
  for (const char* key : {"w", "d"})
    if (const double v = numberField(settings, key, 0); v >= kHatchMinSize && v <= kHatchMaxSize) h[key] = mmValue(v);
  // Quarter turns add to the set angle and the sum wraps at 360: 315 with two turns is 495, which
  // becomes 135.
  const double angle = std::fmod(numberField(settings, "angle", 0) + 90.0 * turns_, 360.0);
  h["angle"] = mmValue(angle);
  if (auto it = settings.find("insulated"); it != settings.end() && it->is_boolean()) h["insulated"] = *it;
  return h;
}

void HatchTool::move(const PlanEvent& e, ToolContext& ctx) { ghost_ = ctx.snap(e.p, SnapAsk{}).point; }

// The point is snapped afresh from the click, so placing does not depend on a move having come
// first.
void HatchTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const Point at = ctx.snap(e.p, SnapAsk{}).point;
  Json hatch = hatchAt(ctx, at);
  hatch["id"] = workspaceIds().fn()("hc");
  const std::string id = textField(hatch, "id");
  // When the store refuses the edit there is no such element, so selecting it or looking for
  // clashes must not follow.
  if (!ctx.store.apply(hatchUndoLabel(floor_), [&](Draft& d) { d.putElement(hatch); })) return;
  StateChange select;
  select.selection = std::vector<std::string>{id};
  ctx.store.set(select);
  // Clashes are looked up after the hatch is in the project and only lead to a message; the hatch
  // stays where it was put.
  if (const auto placed = readHatch(hatch)) {
    const std::vector<std::string> clashes = hatchClashes(ctx.store.project(), *placed);
    if (!clashes.empty())
      ctx.store.flash(fill(tr("The hatch is over {what}: nudge it clear in the Info Box."),
                           {{"what", joined(clashes, ", ")}}));
  }
}

// Returns true for keys it has used up. R counts 0, 1, 2, 3 and back to 0, and the count outlasts
// Escape and cancel, so the next hatches keep the turn. R with Ctrl or Alt is left to others.
bool HatchTool::key(const PlanKey& k, ToolContext& ctx) {
  if (k.key == Qt::Key_R && !k.ctrl && !k.alt) {
    turns_ = (turns_ + 1) % 4;
    return true;
  }
  if (k.key != Qt::Key_Escape) return false;
  ghost_.reset();
  StateChange change;
  change.tool = "arrow";
  ctx.store.set(change);
  return true;
}

Overlay HatchTool::overlay(const ToolContext& ctx) const {
  Overlay out;
  if (!ghost_) return out;
  if (const auto h = readHatch(hatchAt(ctx, *ghost_)))
    out.prims = hatchPrimitives(*h, "", ctx.store.project().get("labelLang") == "JA" ? "JA" : "EN", ctx.scale);
  return out;
}

// ---- the Info Box part ----

HatchInfo::HatchInfo(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("hatchInfo");
  type_ = named<QComboBox>("hatchType");
  type_->addItem(t("Floor 床下点検口"), "floor");
  type_->addItem(t("Ceiling 天井点検口"), "ceiling");
  preset_ = named<QComboBox>("hatchPreset");
  // The size text serves as label and as key: refresh writes a hatch's size the same way to find
  // its entry.
  for (const HatchPreset& p : hatchPresets()) preset_->addItem(q(hatchSizeText(p.w, p.d)), q(hatchSizeText(p.w, p.d)));
  preset_->addItem(t("Custom"), QString());
  w_ = named<QLineEdit>("hatchW");
  d_ = named<QLineEdit>("hatchD");
  auto* size = new QWidget;
  auto* sizeRow = new QHBoxLayout(size);
  sizeRow->setContentsMargins(0, 0, 0, 0);
  sizeRow->addWidget(w_);
  sizeRow->addWidget(new QLabel("×"));
  sizeRow->addWidget(d_);
  angle_ = named<QLineEdit>("hatchAngle");
  insulated_ = named<QCheckBox>("hatchInsulated", t("Insulated airtight 断熱気密"));
  nudge_ = named<QPushButton>("hatchNudge", t("Nudge clear"));

  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(t("Hatch"), type_);
  form->addRow(t("Size"), preset_);
  form->addRow(t("w × d"), size);
  form->addRow(t("Angle"), angle_);
  form->addRow(insulated_);
  form->addRow(nudge_);

  connect(type_, &QComboBox::activated, this, [this] {
    const std::string type = type_->currentData().toString().toStdString();
    // The layer follows the type: floor hatches on the fixtures, ceiling hatches on the ceilings.
    const Json defaults = hatchDefaults(store_.project(), type == "floor");
    edit("Hatch type", [&](Json& h) {
      h["type"] = type;
      if (defaults.contains("layer")) h["layer"] = defaults["layer"];
    });
  });
  connect(preset_, &QComboBox::activated, this, [this] {
    const auto preset = hatchPreset(preset_->currentData().toString().toStdString());
    // Custom stands for no size of its own, so the boxes go back to what the hatch has.
    if (!preset) return refresh();
    edit("Hatch size", [&](Json& h) {
      h["w"] = mmValue(preset->w);
      h["d"] = mmValue(preset->d);
    });
  });
  connect(w_, &QLineEdit::editingFinished, this, [this] { typedSize(w_, "w"); });
  connect(d_, &QLineEdit::editingFinished, this, [this] { typedSize(d_, "d"); });
  connect(angle_, &QLineEdit::editingFinished, this, [this] {
    if (const std::optional<double> v = typedNumber(store_, *angle_))
      edit("Hatch angle", [&](Json& h) { h["angle"] = mmRounded(*v); });
    else
      refresh();
  });
  connect(insulated_, &QCheckBox::toggled, this, [this](bool on) {
    edit("Hatch insulation", [&](Json& h) { h["insulated"] = on; });
  });
  // All selected hatches are nudged in one edit, and the answer counts those that really moved.
  connect(nudge_, &QPushButton::clicked, this, [this] {
    const std::vector<std::string> ids = hatchIds();
    applyAndFlash(store_, "Nudge hatch clear", [&](Draft& d) {
      const std::size_t moved = nudgeHatches(d, Json{{"ids", ids}}).ids.size();
      if (moved == 0)
        return harv::tr("Nothing to move: the hatches sit between the members (or no clear spot within 600 mm).");
      return fill(harv::tr("Moved {n} hatch(es) clear of the framing."), {{"n", std::to_string(moved)}});
    });
  });
  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The store's callback points at this widget and must not outlive it.
HatchInfo::~HatchInfo() { store_.unsubscribe(subscription_); }

// Drops ids that are gone from the project or are not hatches, so a mixed selection still works.
// The order of the selection is kept, which decides whose values refresh shows.
std::vector<std::string> HatchInfo::hatchIds() const {
  std::vector<std::string> out;
  for (const std::string& id : store_.state().selection)
    if (const Json* el = store_.project().element(id); el && readHatch(*el)) out.push_back(id);
  return out;
}

void HatchInfo::refresh() {
  const std::vector<std::string> ids = hatchIds();
  setVisible(!ids.empty());
  if (ids.empty()) return;
  // Both dereferences rely on hatchIds having just found and read this same element.
  const Hatch h = *readHatch(*store_.project().element(ids.front()));
  chooseByData(*type_, h.floor ? "floor" : "ceiling");
  const auto preset = hatchPreset(hatchSizeText(h.w, h.d));
  chooseByData(*preset_, preset ? q(hatchSizeText(h.w, h.d)) : QString());
  showLength(*w_, h.w);
  showLength(*d_, h.d);
  showLength(*angle_, h.angle);
  const QSignalBlocker block(insulated_);
  insulated_->setChecked(h.insulated);
}

void HatchInfo::edit(std::string_view label, const std::function<void(Json&)>& change) {
  const std::vector<std::string> ids = hatchIds();
  if (ids.empty()) return;
  applyAndFlash(store_, label, [&](Draft& d) {
    for (const std::string& id : ids) d.editElement(id, change);
    return std::string();
  });
  refresh();
}

// A typed size beyond the limits is moved to the nearest one, where hatchAt ignores such a value.
// The refresh at the end of edit then shows the size really stored.
void HatchInfo::typedSize(QLineEdit* field, const char* key) {
  const std::optional<double> v = typedNumber(store_, *field);
  if (!v) return refresh();
  edit("Hatch size", [&](Json& h) { h[key] = mmRounded(std::clamp(*v, kHatchMinSize, kHatchMaxSize)); });
}

}  // namespace harv
