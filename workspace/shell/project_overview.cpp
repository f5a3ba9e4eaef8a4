/*
 * Paints a static summary of a project: title, storey line and a scaled drawing of its grid axes.
 * setProject keeps its own copy of the data and asks for a repaint; paintEvent then works from
 * that copy alone. The axes are walked twice, first to find their extents and from them the scale,
 * then to draw each line with its labelled bubble.
 */
#include "workspace/shell/project_overview.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace harv {

ProjectOverview::ProjectOverview(QWidget* parent) : QWidget(parent) {
  setObjectName("project-overview");
  // Qt fills the background from the palette's Window colour before paintEvent runs, so the
  // painting code starts on white and never clears.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void ProjectOverview::setProject(const Project& project, const std::string& story, const std::string& name,
                                 bool dirty) {
  project_ = project;
  story_ = story;
  name_ = name;
  dirty_ = dirty;
  // Only queues a repaint, so the drawing happens later, from the stored copies.
  update();
}

void ProjectOverview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor("#3D4650"));
  QFont title = font();
  title.setPointSizeF(title.pointSizeF() * 1.4);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(16, 10, width() - 32, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(name_) + (dirty_ ? " *" : ""));
  painter.setFont(font());
  QStringList storeys;
  const Json& stories = project_.get("stories");
  if (stories.is_array())
    for (const Json& s : stories)
      if (s.is_object() && s.contains("name") && s["name"].is_string())
        storeys << QString("%1 (FL %2)").arg(QString::fromStdString(s["name"].get<std::string>()))
                       .arg(s.value("elevation", 0.0));
  painter.drawText(QRect(16, 40, width() - 32, 20), Qt::AlignLeft,
                   QString("%1 · %2 elements").arg(storeys.join(", ")).arg(project_.elementCount()));

  // Grid axes of the main grid, to scale with north up.
  const Json& axes = project_.get("grid").is_object() ? project_.get("grid")["axes"] : Json();
  if (!axes.is_array() || axes.empty()) return;
  // The extents start inverted so that the first position found sets both ends. Still being
  // inverted after the loop means that no axis ran in that direction.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const Json& a : axes) {
    // This test must match the one in the drawing loop, otherwise an axis could be drawn outside
    // the measured extents.
    if (!a.is_object() || !a.contains("pos") || !a["pos"].is_number() || a.contains("set")) continue;
    const double pos = a["pos"].get<double>();
    if (a.value("dir", "") == "x") {
      x0 = std::min(x0, pos);
      x1 = std::max(x1, pos);
    } else {
      y0 = std::min(y0, pos);
      y1 = std::max(y1, pos);
    }
  }
  if (x0 > x1) x0 = x1 = 0;
  if (y0 > y1) y0 = y1 = 0;
  const double margin = 70, top = 80;
  // At least 1, so that a single axis or none in a direction does not divide by zero below.
  const double w = std::max(1.0, x1 - x0), h = std::max(1.0, y1 - y0);
  // The tighter direction decides the scale. In a widget of 740 by 600 pixels, a grid of 6000 by
  // 9000 allows 600 / 6000 = 0.1 across and 450 / 9000 = 0.05 down, so 0.05 is used.
  const double k = std::min((width() - 2 * margin) / w, (height() - top - margin) / h);
  // A widget smaller than its margins leaves no room for the grid; the text above is already
  // painted.
  if (k <= 0) return;
  auto px = [&](double x) { return margin + (x - x0) * k; };
  // Screen y grows downwards, so the largest model y lands at the top edge.
  auto py = [&](double y) { return top + (y1 - y) * k; };
  QPen pen(QColor("#9AA3AE"), 1, Qt::DashDotLine);
  for (const Json& a : axes) {
    if (!a.is_object() || !a.contains("pos") || !a["pos"].is_number() || a.contains("set")) continue;
    const double pos = a["pos"].get<double>();
    const QString label = QString::fromStdString(a.value("name", ""));
    painter.setPen(pen);
    // Lines run 20 pixels past the extents and the bubble centre sits at 36 with a radius of 14,
    // which leaves a gap of 2. Bubbles go below "x" axes and to the left of all others.
    QPointF bubble;
    if (a.value("dir", "") == "x") {
      painter.drawLine(QPointF(px(pos), py(y1) - 20), QPointF(px(pos), py(y0) + 20));
      bubble = QPointF(px(pos), py(y0) + 36);
    } else {
      painter.drawLine(QPointF(px(x0) - 20, py(pos)), QPointF(px(x1) + 20, py(pos)));
      bubble = QPointF(px(x0) - 36, py(pos));
    }
    painter.setPen(QPen(QColor("#3D4650"), 1));
    painter.drawEllipse(bubble, 14, 14);
    painter.drawText(QRectF(bubble.x() - 14, bubble.y() - 14, 28, 28), Qt::AlignCenter, label);
  }
}

}  // namespace harv
