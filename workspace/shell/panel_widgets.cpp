/*
 * Carries values between the store and Qt input widgets, tables and message boxes. Typed text is
 * parsed into numbers, stored values are shown without setting off the field's own signals, and
 * changes run through the store with their outcome flashed. Table rows carry a record id that
 * showRow writes and rowId reads back.
 */
#include "workspace/shell/panel_widgets.hpp"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QMessageBox>
#include <QTableWidget>
#include <cmath>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Accepts a decimal comma: "12,5" gives 12.5. An empty field gives nothing silently, other
// unreadable text also flashes; zero and negative numbers pass, so callers check the range.
std::optional<double> typedNumber(Store& store, const QLineEdit& field) {
  bool number = false;
  const QString text = field.text().trimmed();
  const double v = QString(text).replace(',', '.').toDouble(&number);
  if (number && std::isfinite(v)) return v;
  if (!text.isEmpty()) store.flash(tr("Type a length in mm."));
  return std::nullopt;
}

void showLength(QLineEdit& field, std::optional<double> mm) {
  const QSignalBlocker block(&field);
  field.setText(mm ? q(gridread::shortNumber(*mm, 1)) : QString());
}

void chooseByData(QComboBox& box, const QVariant& data) {
  const QSignalBlocker block(&box);
  // Data not in the list gives index -1, which leaves the box with no choice.
  box.setCurrentIndex(box.findData(data));
}

// A std::invalid_argument becomes the flashed message and the result stays false; other exceptions
// pass through.
bool applyAndFlash(Store& store, std::string_view label,
                   const std::function<std::string(Draft&)>& op) {
  std::string message;
  bool changed = false;
  try {
    changed = store.apply(label, [&](Draft& d) { message = op(d); });
  } catch (const std::invalid_argument& e) {
    message = e.what();
  }
  if (!message.empty()) store.flash(message);
  return changed;
}

// The row must already exist, as recordTable starts with none. Signals are not blocked here, and a
// cell once made read-only stays so when reused.
void showRow(QTableWidget& table, int row, const QStringList& texts, const QString& id,
             std::initializer_list<int> readOnly) {
  for (int col = 0; col < texts.size(); ++col) {
    QTableWidgetItem* item = table.item(row, col);
    if (!item) table.setItem(row, col, item = new QTableWidgetItem);
    item->setText(texts[col]);
    item->setData(Qt::UserRole, id);
    if (std::find(readOnly.begin(), readOnly.end(), col) != readOnly.end())
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
}

QString rowId(const QTableWidget& table, int row) {
  const QTableWidgetItem* item = row >= 0 ? table.item(row, 0) : nullptr;
  return item ? item->data(Qt::UserRole).toString() : QString();
}

QTableWidget* recordTable(const char* name, const QStringList& headers) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
  table->setObjectName(name);
  table->setHorizontalHeaderLabels(headers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return table;
}

// The returned function keeps the bare parent pointer, so it must not be called after that widget
// is gone.
ConfirmFn askWithMessageBox(QWidget* parent) {
  return [parent](const std::string& question) {
    return QMessageBox::question(parent, QStringLiteral("Harvelo"), q(question)) ==
           QMessageBox::Yes;
  };
}

}  // namespace harv
