#pragma once
// Small pieces the editing panels share: one undo step with its answer flashed, tables of
// records edited in place, named widgets, the confirmation question.
#include <QStringList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/doc/draft.hpp"

class QComboBox;
class QLineEdit;
class QTableWidget;
class QVariant;
class QWidget;

namespace harv {

class Store;

// Runs `op` as one undo step labelled `label` and flashes what it answers; a refusal
// (std::invalid_argument) changes nothing and its message is flashed instead. Returns whether the
// project changed.
bool applyAndFlash(Store& store, std::string_view label,
                   const std::function<std::string(Draft&)>& op);

// Shows one row of a table edited in place: the texts (items made when missing, reused
// otherwise: a refresh may come from inside the table's own edit signal), each item carrying
// the row's record id; the columns listed are read-only.
void showRow(QTableWidget& table, int row, const QStringList& texts, const QString& id,
             std::initializer_list<int> readOnly = {});
// The record id of a row shown by showRow; empty for no row.
QString rowId(const QTableWidget& table, int row);

// A number typed into a field (a decimal comma is read as a point); nothing when the field
// holds no number, with "Type a length in mm." flashed unless it is empty.
std::optional<double> typedNumber(Store& store, const QLineEdit& field);
// Shows a length in a field without sending its edit signals; empty for no value (values that
// differ between the selected elements).
void showLength(QLineEdit& field, std::optional<double> mm);
// Chooses the entry of a list by its data without sending its signals; none when absent.
void chooseByData(QComboBox& box, const QVariant& data);

// A new widget of the panels with its object name (and text).
template <class W>
W* named(const char* name) {
  auto* w = new W;
  w->setObjectName(name);
  return w;
}
template <class W>
W* named(const char* name, const QString& text) {
  auto* w = new W(text);
  w->setObjectName(name);
  return w;
}
// A table of records edited in place, chosen by whole rows.
QTableWidget* recordTable(const char* name, const QStringList& headers);

// The question before a change that cannot be taken back lightly; true to go on.
using ConfirmFn = std::function<bool(const std::string& question)>;
// A Yes / No message box over `parent`.
ConfirmFn askWithMessageBox(QWidget* parent);

}  // namespace harv
