#pragma once
// The centre of the window until the plan canvas takes it: the project's name and storeys,
// and the grid axes of the current storey drawn to scale.
#include <QWidget>
#include <string>

#include "workspace/doc/project.hpp"

namespace harv {

class ProjectOverview : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectOverview(QWidget* parent = nullptr);
  void setProject(const Project& project, const std::string& story, const std::string& name, bool dirty);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Project project_;
  std::string story_, name_;
  bool dirty_ = false;
};

}  // namespace harv
