/*
 * Runs a search dialog over the product catalogue. A change of the query, the category or the
 * maker calls search(), which fills the table anew and selects its first row; picking reads the id
 * back from the current row and hands it to picked. The table itself holds the result: the id
 * column is the one link from a row to its product, and no list of products is kept beside it.
 */
#include "workspace/shell/catalog_browser.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/opening_catalog.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// The most products listed at once: a search narrows the rest.
constexpr std::size_t kListed = 300;

QString colourNames(const Json& product) {
  QStringList names;
  if (auto it = product.find("frameColours"); it != product.end() && it->is_array())
    for (const Json& c : *it) names << q(textField(c, "name"));
  return names.join(", ");
}

}  // namespace

CatalogBrowser::CatalogBrowser(Store& store, QWidget* parent) : QDialog(parent), store_(store) {
  setObjectName("catalogBrowser");
  setWindowTitle(t("Catalogue"));
  resize(820, 520);
  query_ = new QLineEdit(this);
  query_->setObjectName("catalogQuery");
  query_->setPlaceholderText(t("Search: series, type, size code, 引違い, 16513…"));
  category_ = new QComboBox(this);
  category_->setObjectName("catalogCategory");
  // Empty data stands for both kinds: search() passes it on as an empty category.
  category_->addItem(t("Windows and doors"), QString());
  category_->addItem(t("Windows"), "window");
  category_->addItem(t("Doors"), "door");
  maker_ = new QLineEdit(this);
  maker_->setObjectName("catalogMaker");
  maker_->setPlaceholderText(t("Maker"));
  // The column order is fixed by the texts in search(), and column 6, the id, is read back by
  // listed() and pickCurrent(); a change here has to be made in those places too.
  table_ = new QTableWidget(0, 7, this);
  table_->setObjectName("catalogTable");
  table_->setHorizontalHeaderLabels(
      {t("Code"), t("Name"), t("Maker"), t("W × H"), t("U"), t("Frame colours"), t("Id")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  count_ = new QLabel(this);
  count_->setObjectName("catalogCount");
  auto* use = new QPushButton(t("Use product"), this);
  use->setObjectName("catalogUse");
  auto* close = new QPushButton(t("Close"), this);

  auto* filters = new QHBoxLayout;
  filters->addWidget(query_, 3);
  filters->addWidget(category_, 1);
  filters->addWidget(maker_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(count_, 1);
  buttons->addWidget(use);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);

  connect(query_, &QLineEdit::textChanged, this, [this] { search(); });
  connect(maker_, &QLineEdit::textChanged, this, [this] { search(); });
  connect(category_, &QComboBox::currentIndexChanged, this, [this] { search(); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { pickCurrent(); });
  connect(query_, &QLineEdit::returnPressed, this, [this] { pickCurrent(); });
  connect(use, &QPushButton::clicked, this, [this] { pickCurrent(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Run once by hand, so that the dialog opens with products before any filter changes.
  search();
}

void CatalogBrowser::setCategory(const std::string& category) {
  // findData gives -1 for a category that is not offered, and max turns this into index 0, windows
  // and doors. A real change of index triggers search() through the signal; setting the same index
  // again does not.
  category_->setCurrentIndex(std::max(0, category_->findData(q(category))));
}

void CatalogBrowser::setQuery(const std::string& query) { query_->setText(q(query)); }

std::vector<std::string> CatalogBrowser::listed() const {
  std::vector<std::string> out;
  for (int r = 0; r < table_->rowCount(); ++r) out.push_back(table_->item(r, 6)->text().toStdString());
  return out;
}

void CatalogBrowser::search() {
  std::size_t total = 0;
  const std::string category = category_->currentData().toString().toStdString();
  // At most kListed products come back, while total receives the count of matches that the label
  // under the table reports.
  const std::vector<Json> found = searchProducts(store_.project(), query_->text().toStdString(), category,
                                           maker_->text().toStdString(), kListed, &total);
  table_->setRowCount(static_cast<int>(found.size()));
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Json& p = found[i];
    const int row = static_cast<int>(i);
    const std::string size = gridread::shortNumber(numberField(p, "w", 0), 0) + " × " +
                             gridread::shortNumber(numberField(p, "h", 0), 0);
    // A product without a numeric U-value shows a dash, so that it is not taken for a U of 0.
    const auto u = p.find("uValue");
    const QStringList texts{q(textField(p, "code")),
                            q(textField(p, "name")),
                            q(textField(p, "maker")),
                            q(size),
                            u != p.end() && u->is_number() ? q(gridread::shortNumber(u->get<double>(), 2)) : "—",
                            colourNames(p),
                            q(textField(p, "id"))};
    for (int c = 0; c < texts.size(); ++c) table_->setItem(row, c, new QTableWidgetItem(texts[c]));
  }
  // Leaves a product ready to pick without a click in the table.
  if (!found.empty()) table_->selectRow(0);
  // With 412 matches and the cap of 300 the text gives 412 products, first 300 shown; with 300
  // matches or fewer both counts agree and the short form is used.
  count_->setText(q(total > found.size()
                        ? fill(harv::tr("{n} products, first {m} shown"),
                               {{"n", std::to_string(total)}, {"m", std::to_string(found.size())}})
                        : fill(harv::tr("{n} products"), {{"n", std::to_string(found.size())}})));
}

void CatalogBrowser::pickCurrent() {
  const int row = table_->currentRow();
  if (row < 0 || !table_->item(row, 6)) return;
  const std::string id = table_->item(row, 6)->text().toStdString();
  // The dialog stays open after a pick unless the callback closes it.
  if (picked) picked(id);
}

}  // namespace harv
