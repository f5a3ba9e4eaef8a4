#pragma once
// The toolbox: the tools of every feature in their groups (Select, Build, Openings, Rooms &
// interior, Structure, Document, 2D drafting, Site, MEP), one button each. The active tool is
// checked; a tool whose element has no plan tool yet is shown but cannot be chosen.
#include <QWidget>
#include <map>
#include <string>

#include "workspace/doc/toolbox.hpp"

class QToolButton;
class QLabel;

namespace harv {

class Store;
class PlanToolRegistry;

// The core entries of the toolbox (data/toolbox.json).
std::vector<ToolboxEntry> coreToolboxEntries();

class ToolboxPanel : public QWidget {
  Q_OBJECT

 public:
  ToolboxPanel(Store& store, PlanToolRegistry& tools, QWidget* parent = nullptr);
  ~ToolboxPanel() override;
  // The texts again in the interface language.
  void retranslate();
  QToolButton* button(const std::string& toolId) const;

 private:
  void refresh();

  Store& store_;
  std::map<std::string, QToolButton*> buttons_;
  std::map<std::string, ToolboxEntry> entries_;  // tool id → its entry (English label)
  std::vector<std::pair<QLabel*, std::string>> headers_;
  int listener_ = 0;
};

}  // namespace harv
