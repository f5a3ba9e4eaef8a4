/*
 * Builds a column of checkable tool buttons from the toolbox data and ties it to the store's
 * active tool. A click only writes the tool id to the store; the checked states are set by
 * refresh() from the store, so a tool change made elsewhere shows up in the same way. Buttons and
 * entries share the tool id as their key, which lets retranslate() renew the texts without
 * rebuilding the buttons.
 */
#include "workspace/shell/toolbox_panel.hpp"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/plan_tool.hpp"

namespace harv {

std::vector<ToolboxEntry> coreToolboxEntries() {
  std::vector<ToolboxEntry> out;
  // `after` may be left out and is then empty; the other four fields must be strings.
  for (const Json& e : dataFile("toolbox.json")["entries"])
    out.push_back({e["group"].get<std::string>(), e["id"].get<std::string>(), e["label"].get<std::string>(),
                   e["icon"].get<std::string>(), e.value("after", std::string())});
  return out;
}

ToolboxPanel::ToolboxPanel(Store& store, PlanToolRegistry& tools, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("toolbox");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(1);
  for (const ToolboxGroup& g : groupToolbox(coreToolboxEntries())) {
    if (g.entries.empty()) continue;
    auto* header = new QLabel(this);
    header->setStyleSheet("font-weight: bold; color: #555; margin-top: 6px;");
    // The label is still blank here. Its untranslated name is kept so that retranslate() can fill
    // it now and after a language change.
    headers_.emplace_back(header, g.name);
    layout->addWidget(header);
    for (const ToolboxEntry& e : g.entries) {
      auto* b = new QToolButton(this);
      b->setObjectName(QString::fromStdString("tool-" + e.id));
      b->setCheckable(true);
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // Tools that resolve to the Arrow tool are not built yet.
      const bool built = &tools.resolve(e.id) != &tools.arrow() || e.id == "arrow";
      b->setEnabled(built);
      // The click handler outlives the loop's entry, so it holds its own copy of the id.
      const std::string id = e.id;
      connect(b, &QToolButton::clicked, this, [this, id] {
        StateChange change;
        change.tool = id;
        store_.set(change);
      });
      buttons_[e.id] = b;
      entries_[e.id] = e;
      layout->addWidget(b);
    }
  }
  layout->addStretch(1);
  retranslate();
  listener_ = store_.subscribe([this] { refresh(); });
  refresh();
}

ToolboxPanel::~ToolboxPanel() { store_.unsubscribe(listener_); }

void ToolboxPanel::retranslate() {
  for (auto& [label, name] : headers_) label->setText(QString::fromStdString(harv::tr("toolbox", name)));
  for (auto& [id, b] : buttons_) {
    const ToolboxEntry& e = entries_[id];
    b->setText(QString::fromStdString(e.icon + "  " + harv::tr("tool", e.label)));
  }
}

// Null for a tool without a button.
QToolButton* ToolboxPanel::button(const std::string& toolId) const {
  auto it = buttons_.find(toolId);
  return it == buttons_.end() ? nullptr : it->second;
}

// When the active tool has no button of its own, the Arrow button is checked in its place.
void ToolboxPanel::refresh() {
  const std::string& tool = store_.state().tool;
  for (auto& [id, b] : buttons_) b->setChecked(id == tool || (id == "arrow" && !buttons_.count(tool)));
}

}  // namespace harv
