/*
 * Describes the selection in words and hosts the editing parts for the kinds of element selected.
 * On each store change refresh rebuilds the text, shows a wall, opening, room or slab part only if
 * the selection holds such elements, and refills the layer list. Choosing a layer writes it to all
 * selected elements in one edit, and the store's notice leads back to refresh. The hatch,
 * annotation and drafting parts look after their own visibility.
 */
#include "workspace/shell/info_box.hpp"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/shell/annotation_tool.hpp"
#include "workspace/shell/drafting_tool.hpp"
#include "workspace/shell/hatch_tool.hpp"
#include "workspace/shell/opening_info.hpp"
#include "workspace/shell/room_info.hpp"
#include "workspace/shell/slab_info.hpp"
#include "workspace/shell/wall_info.hpp"
#include "workspace/tools/answer_format.hpp"

namespace harv {

namespace {

// Sums the cross products of neighbouring corners and halves the result; the modulo closes the
// ring. A rectangle of 4000 by 3000 from the origin sums to 24,000,000, so its area is 12,000,000
// mm². The absolute value makes the direction of the corners irrelevant.
double outlineArea(const std::vector<Point>& pts) {
  double a = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) a += cross(pts[i], pts[(i + 1) % pts.size()]);
  return std::abs(a) / 2;
}

// Each measure gets its own line and only if the record has the fields for it, so an element
// without any gives an empty text.
std::string measures(const Project& p, const Json& el) {
  std::string out;
  auto a = el.find("a"), b = el.find("b");
  if (a != el.end() && b != el.end() && a->is_object() && b->is_object()) {
    const Point pa{numberField(*a, "x", 0), numberField(*a, "y", 0)}, pb{numberField(*b, "x", 0), numberField(*b, "y", 0)};
    out += fill(tr("Length {mm} mm"), {{"mm", fmtMm(distance(pa, pb))}}) + "\n";
  }
  for (const ElementOutline& o : elementOutlines(p, el))
    // Doors and windows give their size below, not the area of their box in the wall.
    if (o.closed && o.pts.size() > 2 && !el.contains("a") && !isOpeningKind(textField(el, "kind"))) {
      // Outlines are in millimetres, so 1e6 turns the area into square metres. Only the first
      // outline that fits is reported.
      out += fill(tr("Area {m2} m²"), {{"m2", fmtNum(outlineArea(o.pts) / 1e6)}}) + "\n";
      break;
    }
  if (auto w = el.find("width"); w != el.end() && w->is_number())
    out += fill(tr("Width {mm} mm"), {{"mm", fmtMm(w->get<double>())}}) + "\n";
  return out;
}

}  // namespace

std::string infoBoxText(const Store& store) {
  const StoreState& st = store.state();
  const Project& p = st.project;
  // The raw story id stands in when the project has no record for it.
  std::string storyName = st.story;
  if (const Json* s = findStory(p, st.story)) storyName = harv::storyName(*s);
  if (st.selection.empty())
    return fill(tr("Nothing selected on {story}."), {{"story", storyName}}) + "\n" +
           fill(tr("Tool: {tool}"), {{"tool", tr("tool", st.tool == "arrow" ? "Arrow" : st.tool)}});
  if (st.selection.size() > 1) {
    // The set names each kind once, sorted by its translated name. The number in the text is that
    // of the selection itself, so two walls and a door give 3 elements and two kinds.
    std::set<std::string> kinds;
    for (const std::string& id : st.selection)
      if (const Json* el = p.element(id)) kinds.insert(tr(textField(*el, "kind")));
    std::string list;
    for (const std::string& k : kinds) list += (list.empty() ? "" : ", ") + k;
    return fill(tr("{n} elements selected ({kinds})"), {{"n", std::to_string(st.selection.size())}, {"kinds", list}});
  }
  const Json* el = p.element(st.selection.front());
  // The selection can name an element that is no longer in the project; the text is then empty.
  if (!el) return {};
  std::string text = tr(textField(*el, "kind")) + " · " + textField(*el, "id") + "\n";
  if (std::string name = textField(*el, "name"); !name.empty()) text += name + "\n";
  return text + measures(p, *el);
}

InfoBox::InfoBox(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("infoBox");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  text_ = new QLabel(this);
  text_->setObjectName("infoText");
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layer_ = new QComboBox(this);
  layer_->setObjectName("infoLayer");
  wallInfo_ = new WallInfo(store_, this);
  openingInfo_ = new OpeningInfo(store_, this);
  roomInfo_ = new RoomInfo(store_, this);
  slabInfo_ = new SlabInfo(store_, this);
  layout->addWidget(text_);
  layout->addWidget(wallInfo_);
  layout->addWidget(openingInfo_);
  layout->addWidget(roomInfo_);
  layout->addWidget(slabInfo_);
  // Shows itself while hatches are selected.
  layout->addWidget(new HatchInfo(store_, this));
  // Shows itself while the Text, Level mark or Label tool is active.
  layout->addWidget(new AnnotationSettings(store_, this));
  // Shows itself while a 2D drafting tool is active.
  layout->addWidget(new DraftingSettings(store_, this));
  layout->addWidget(layer_);
  layout->addStretch(1);
  connect(layer_, &QComboBox::activated, this, [this](int index) {
    // Choices made while refresh fills the list are not the user's and must not write a layer.
    if (filling_) return;
    const std::string layer = layer_->itemData(index).toString().toStdString();
    const std::vector<std::string> ids = store_.state().selection;
    // Equal counts mean that everything selected is a wall, and the edit then carries the walls'
    // own undo label.
    const bool walls = wallInfo_->wallIds().size() == ids.size();
    store_.apply(walls ? kLabelChangeLayer : std::string_view("Element layer"), [&](Draft& d) {
      for (const std::string& id : ids) d.editElement(id, [&](Json& el) { el["layer"] = layer; });
    });
  });
  // The callback uses all the parts above, so it is registered after they exist.
  listener_ = store_.subscribe([this] { refresh(); });
  refresh();
}

InfoBox::~InfoBox() { store_.unsubscribe(listener_); }

void InfoBox::refresh() {
  filling_ = true;
  text_->setText(QString::fromStdString(infoBoxText(store_)));
  const StoreState& st = store_.state();
  layer_->clear();
  layer_->setVisible(!st.selection.empty());
  wallInfo_->setVisible(!wallInfo_->wallIds().empty());
  openingInfo_->setVisible(!openingInfo_->openingIds().empty());
  roomInfo_->setVisible(!roomInfo_->roomIds().empty());
  slabInfo_->setVisible(!slabInfo_->slabIds().empty());
  // Collects the distinct layers of the selection. Exactly one means that the elements agree and
  // the list can show it.
  std::set<std::string> current;
  for (const std::string& id : st.selection)
    if (const Json* el = st.project.element(id)) current.insert(textField(*el, "layer"));
  if (const Json& layers = st.project.get("layers"); layers.is_array())
    for (const Json& l : layers) {
      const std::string id = textField(l, "id");
      layer_->addItem(QString::fromStdString(harv::tr(textField(l, "name"))), QString::fromStdString(id));
      if (current.size() == 1 && *current.begin() == id) layer_->setCurrentIndex(layer_->count() - 1);
    }
  // Adding the first item to an empty combo box makes it current, so a mixed selection would seem
  // to be on the first layer. Setting -1 leaves the box blank instead.
  if (current.size() != 1) layer_->setCurrentIndex(-1);
  filling_ = false;
}

}  // namespace harv
