/*
 * Lists the project's build-ups in a tree and rebuilds that tree from scratch in refill(), which
 * runs on a store change, a new search text or a new set of uses. Item data on column 0 ties a row
 * to its build-up id and its use, so highlighting, picking and lookups read the tree and keep no
 * second list. One event filter serves both the search field and the tree, so the keys work
 * wherever the focus is. Results leave through the picked, editRequested and newRequested
 * callbacks. The store must outlive the picker, which unsubscribes in its destructor.
 */
#include "workspace/shell/build_up_picker.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/shell/build_up_editor.hpp"
#include "workspace/shell/panel_widgets.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// Set on build-up rows and left unset on group headers; an empty id is how the code tells a header
// from a row.
constexpr int kIdRole = Qt::UserRole;
constexpr int kUseRole = Qt::UserRole + 1;

struct Group {
  const char* use;
  const char* title;
  const char* axis;  // which side of the thumbnail is which
};
// The order here is the order of the groups in the tree and of the default uses, whose first
// entry, wall, is what "New…" falls back to.
constexpr Group kGroups[] = {{"wall", "Walls", "OUT / IN"},
                             {"slab", "Slabs / floors", "TOP / BTM"},
                             {"roof", "Roofs", ""},
                             {"ceiling", "Ceilings", ""}};

// A build-up without a use counts as a wall and so is still listed. One whose use is not in
// kGroups matches no group and never appears.
std::string useOf(const Json& buildUp) {
  const std::string use = textField(buildUp, "use");
  return use.empty() ? "wall" : use;
}

// The name without its leading code.
std::string titleOf(const Json& buildUp) {
  const std::string name = textField(buildUp, "name");
  const std::string code = buildUpCode(name);
  return code.empty() ? name : name.substr(code.size() + 1);
}

std::string mmText(double v) { return gridread::shortNumber(v, 1); }

// The hover card: the layers, the total, U against the target, the number of users.
QString hoverCard(const Project& project, const Json& buildUp, std::optional<double> u,
                  std::optional<double> target, int usedBy) {
  QStringList lines{q(textField(buildUp, "name"))};
  if (auto layers = buildUp.find("layers"); layers != buildUp.end() && layers->is_array())
    for (const Json& layer : *layers) {
      const std::string material = textField(layer, "material");
      const Json* m = findById(project, "materials", material);
      std::string line = (m ? textField(*m, "name") : material) + " " +
                         mmText(numberField(layer, "thickness", 0)) + " · " +
                         harv::tr(textField(layer, "role"));
      if (framingFraction(layer) > 0)
        line += " · " + fill(harv::tr("= {pct} % timber"),
                             {{"pct", gridread::shortNumber(framingFraction(layer) * 100, 1)}});
      lines << q(line);
    }
  lines << t("Total") + ": " + q(mmText(totalThickness(buildUp))) + " mm";
  QString uLine = t("U-value") + ": " + uText(u);
  if (target)
    uLine +=
        " (" + q(fill(harv::tr("target ≤ {u}"), {{"u", gridread::shortNumber(*target, 2)}})) + ")";
  lines << uLine << t("Used by") + ": " + QString::number(usedBy);
  return lines.join('\n');
}

}  // namespace

QString uText(std::optional<double> u) { return u ? QString::number(*u, 'f', 3) : t("n/a"); }

QColor uColour(bool meets) { return meets ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28); }

QPixmap buildUpThumbnail(const Project& project, const Json& buildUp, QSize size) {
  QPixmap pix(size);
  pix.fill(Qt::transparent);
  const double total = totalThickness(buildUp);
  auto layers = buildUp.find("layers");
  // Without a positive total the division below has no meaning; the negated test also turns away
  // NaN. The caller then gets a fully transparent pixmap of the asked size.
  if (!(total > 0) || layers == buildUp.end() || !layers->is_array()) return pix;
  QPainter painter(&pix);
  double x = 0;
  for (const Json& layer : *layers) {
    // Widths stay fractional so that rounding does not add up from band to band: 12.5 of a total
    // of 125 in a 64 pixel image is 6.4 pixels, and the next band starts at 6.4.
    const double w = numberField(layer, "thickness", 0) / total * size.width();
    const QRectF band(x, 0, w, size.height());
    const Json* m = findById(project, "materials", textField(layer, "material"));
    // An unknown material, or a color3d that Qt cannot parse, leaves the colour invalid and the
    // band falls back to light grey.
    QColor colour(m ? q(textField(*m, "color3d")) : QString());
    if (!colour.isValid()) colour = QColor(0xdd, 0xdd, 0xdd);
    painter.fillRect(band, colour);
    // The hatch goes over the fill, since a pattern brush leaves the gaps between its lines
    // unpainted and the material colour shows through.
    if (framingFraction(layer) > 0)
      painter.fillRect(band, QBrush(QColor(0x8b, 0x5a, 0x2b), Qt::BDiagPattern));
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(band);
    x += w;
  }
  return pix;
}

BuildUpPicker::BuildUpPicker(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("buildUpPicker");
  for (const Group& g : kGroups) uses_.emplace_back(g.use);
  search_ = named<QLineEdit>("buildUpSearch");
  search_->setPlaceholderText(t("Name, code, material, mm, maker"));
  search_->setClearButtonEnabled(true);
  list_ = named<QTreeWidget>("buildUpList");
  list_->setColumnCount(kColumns);
  list_->setHeaderLabels({QString(), t("Code"), t("Title"), t("Total"), t("U"), t("Used by")});
  list_->setRootIsDecorated(false);
  list_->setIconSize(QSize(64, 16));
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  noMatchText_ = named<QLabel>("buildUpNoMatchText");
  clear_ = named<QPushButton>("clearSearch", t("Clear search"));
  noMatch_ = named<QWidget>("buildUpNoMatch");
  auto* noMatchLayout = new QHBoxLayout(noMatch_);
  noMatchLayout->addWidget(noMatchText_, 1);
  noMatchLayout->addWidget(clear_);
  edit_ = named<QPushButton>("editBuildUp", t("Edit…"));
  new_ = named<QPushButton>("newBuildUp", t("New…"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(edit_);
  buttons->addWidget(new_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(search_);
  layout->addWidget(list_, 1);
  layout->addWidget(noMatch_);
  layout->addLayout(buttons);
  resize(640, 420);

  editRequested = [this](const std::string& id) {
    openBuildUpEditor(store_, parentWidget())->edit(id);
  };
  newRequested = [this](const std::string& use) {
    openBuildUpEditor(store_, parentWidget())->editNew(use);
  };
  search_->installEventFilter(this);
  list_->installEventFilter(this);
  connect(search_, &QLineEdit::textChanged, this, [this] { refill(); });
  connect(clear_, &QPushButton::clicked, this, [this] { search_->clear(); });
  connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (!item->data(0, kIdRole).toString().isEmpty()) pick();
  });
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (const std::string id = highlighted(); !id.empty() && editRequested) editRequested(id);
  });
  connect(new_, &QPushButton::clicked, this, [this] {
    const QTreeWidgetItem* item = list_->currentItem();
    const QString use = item ? item->data(0, kUseRole).toString() : QString();
    if (newRequested) newRequested(use.isEmpty() ? uses_.front() : use.toStdString());
  });
  // The callback holds this, so the subscription must end before the picker does.
  subscription_ = store_.subscribe([this] { refill(); });
  refill();
}

BuildUpPicker::~BuildUpPicker() { store_.unsubscribe(subscription_); }

// The order of uses does not reorder the groups, which follow kGroups; it decides just the
// fallback use of "New…".
void BuildUpPicker::setUses(std::vector<std::string> uses) {
  uses_ = std::move(uses);
  refill();
}

// The search is cleared first because that refills the tree at once: a row looked up before it
// would be deleted, and one hidden by the query would not be found. An id that is still not listed
// leaves the highlight as it was.
void BuildUpPicker::setCurrent(const std::string& id) {
  search_->clear();
  if (QTreeWidgetItem* item = row(id)) list_->setCurrentItem(item);
}

void BuildUpPicker::setQuery(const QString& query) { search_->setText(query); }

std::string BuildUpPicker::highlighted() const {
  const QTreeWidgetItem* item = list_->currentItem();
  return item ? item->data(0, kIdRole).toString().toStdString() : std::string();
}

std::vector<QTreeWidgetItem*> BuildUpPicker::rows() const {
  std::vector<QTreeWidgetItem*> out;
  for (int g = 0; g < list_->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = list_->topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i) out.push_back(group->child(i));
  }
  return out;
}

std::vector<std::string> BuildUpPicker::shownIds() const {
  std::vector<std::string> out;
  for (const QTreeWidgetItem* item : rows())
    out.push_back(item->data(0, kIdRole).toString().toStdString());
  return out;
}

// The pointer lasts until the next refill(), which deletes the items.
QTreeWidgetItem* BuildUpPicker::row(const std::string& id) const {
  for (QTreeWidgetItem* item : rows())
    if (item->data(0, kIdRole).toString().toStdString() == id) return item;
  return nullptr;
}

QTreeWidgetItem* BuildUpPicker::groupHeader(const std::string& use) const {
  for (int g = 0; g < list_->topLevelItemCount(); ++g)
    if (list_->topLevelItem(g)->data(0, kUseRole).toString().toStdString() == use)
      return list_->topLevelItem(g);
  return nullptr;
}

void BuildUpPicker::refill() {
  const Project& project = store_.project();
  // Read before the tree is cleared, as clear() drops the current item.
  const std::string keep = highlighted();
  const std::string query = search_->text().toStdString();
  std::map<std::string, int> usedBy;
  project.forEachElement([&](const Json& el) {
    if (const std::string id = textField(el, "buildUp"); !id.empty()) ++usedBy[id];
  });
  const ProjectRegion region = projectRegion(project);
  const RegionLimits limits = regionLimits(region.region);
  const Json& all = project.get("buildUps");

  list_->clear();
  QTreeWidgetItem* current = nullptr;
  for (const Group& g : kGroups) {
    if (std::find(uses_.begin(), uses_.end(), g.use) == uses_.end() || !all.is_array()) continue;
    QTreeWidgetItem* header = nullptr;
    for (const Json& bu : all) {
      if (!bu.is_object() || useOf(bu) != g.use || !buildUpMatches(project, bu, query)) continue;
      // The header is made at the first match, so a use without matches shows no group, and an
      // empty tree later means that nothing matched.
      if (!header) {
        header = new QTreeWidgetItem(list_);
        header->setFlags(Qt::ItemIsEnabled);
        header->setData(0, kUseRole, QString(g.use));
        header->setText(kThumb, t(g.title));
        header->setText(kCode, t(g.axis));
        QFont bold = header->font(0);
        bold.setBold(true);
        header->setFont(kThumb, bold);
        // The group's target is taken from the first build-up listed in it.
        if (const std::optional<double> target = uTarget(bu, limits)) {
          const std::string r = std::to_string(limits.region);
          header->setText(kTitle, q(fill(harv::tr("target U ≤ {u} · region {r}"),
                                         {{"u", gridread::shortNumber(*target, 2)}, {"r", r}})));
          header->setToolTip(
              kTitle, q(fill(harv::tr("U limit of the prescriptive standard 仕様基準 for climate "
                                      "region {r} (Permit data › Climate region)"),
                             {{"r", r}})));
        }
        header->setExpanded(true);
      }
      const std::string id = textField(bu, "id");
      const std::optional<double> u = uValue(project, bu);
      const std::optional<double> target = uTarget(bu, limits);
      auto* item = new QTreeWidgetItem(header);
      item->setData(0, kIdRole, q(id));
      item->setData(0, kUseRole, QString(g.use));
      item->setIcon(kThumb, QIcon(buildUpThumbnail(project, bu, QSize(64, 16))));
      item->setText(kCode, q(buildUpCode(textField(bu, "name"))));
      item->setText(kTitle, q(titleOf(bu)));
      item->setText(kTotal, q(mmText(totalThickness(bu))));
      QString uCell = uText(u);
      // A judged build-up with both a U and a target is coloured; one not judged gets a note
      // instead, and without either number the cell stays plain. The judgement uses the unrounded
      // U: 0.4604 is shown as 0.460 but compared as 0.4604.
      if (u && target) {
        if (isJudgedBuildUp(project, bu))
          item->setForeground(kU, uColour(meetsLimit(*u, *target)));
        else
          uCell += " · " + t("interior: no target");
      }
      item->setText(kU, uCell);
      item->setText(kUsedBy, QString::number(usedBy[id]));
      const QString card = hoverCard(project, bu, u, target, usedBy[id]);
      for (int c = 0; c < kColumns; ++c) item->setToolTip(c, card);
      // The first row is the fallback and the earlier highlight replaces it when it turns up: with
      // rows A, B, C and keep = B, current goes from A to B and C leaves it alone. If the search
      // hides B, A is highlighted.
      if (id == keep || !current) current = item;
    }
  }
  if (current) list_->setCurrentItem(current);
  const bool none = list_->topLevelItemCount() == 0;
  list_->setVisible(!none);
  noMatch_->setVisible(none);
  noMatchText_->setText(q(fill(harv::tr("No build-up matches “{q}”."), {{"q", query}})));
  edit_->setEnabled(current != nullptr);
}

void BuildUpPicker::moveHighlight(int delta) {
  const std::vector<QTreeWidgetItem*> all = rows();
  if (all.empty()) return;
  auto at = std::find(all.begin(), all.end(), list_->currentItem());
  // With no build-up row current, the first row is taken whatever delta is. Otherwise the move
  // stops at the ends: at index 4 of 5 rows, +1 gives 5, clamped back to 4. Group borders do not
  // matter, as rows() is flat.
  const long index = at == all.end() ? 0
                                     : std::clamp<long>(at - all.begin() + delta, 0,
                                                        static_cast<long>(all.size()) - 1);
  list_->setCurrentItem(all[static_cast<std::size_t>(index)]);
}

void BuildUpPicker::pick() {
  const std::string id = highlighted();
  if (id.empty()) return;
  if (picked) picked(id);
}

// A handled key returns true and goes no further. Without that the tree would also act on the
// arrows itself, and Enter there could reach pick() a second time through itemActivated. Other
// keys pass on, so typing in the search field still works.
bool BuildUpPicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
      moveHighlight(-1);
      return true;
    case Qt::Key_Down:
      moveHighlight(1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      pick();
      return true;
    case Qt::Key_Escape:
      close();
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace harv
