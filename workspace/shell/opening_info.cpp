/*
 * Shows the fields of the selected openings and writes what is typed or picked back to the store.
 * refresh() fills the fields from the first selected opening, with signals blocked where needed so
 * that showing a value doesn't count as editing it. User input goes the other way: lengths pass
 * through typed(), then edit() changes all selected openings of that kind in one draft and calls
 * refresh() again. Changes that affect the fit in the wall are checked inside the draft and
 * refused as a whole. Products from the catalogue take their own path through the browser's
 * callback.
 */
#include "workspace/shell/opening_info.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/opening_catalog.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/shell/catalog_browser.hpp"
#include "workspace/shell/panel_widgets.hpp"

namespace harv {

namespace {

QString t(std::string_view s) { return QString::fromStdString(harv::tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// Openings are never smaller than this, mm.
constexpr double kMinOpeningSize = 100;

void showText(QLineEdit* field, const std::string& text) {
  const QSignalBlocker block(field);
  field->setText(q(text));
}
void showNumber(QLineEdit* field, double v) { showLength(*field, v); }
void choose(QComboBox* box, const QVariant& data) { chooseByData(*box, data); }

// Gives the object under `key`, or a shared empty one when it is missing or isn't an object, so
// callers can read on without checks. The result is a reference into `record`: copy it before
// changing the record, as the edits below do.
const Json& fieldObject(const Json& record, const char* key) {
  static const Json none = Json::object();
  auto it = record.find(key);
  return it != record.end() && it->is_object() ? *it : none;
}

// The colour list of a product side with the opening's own colour kept while it is set,
// even when the product no longer offers it.
void fillColours(QComboBox* box, const std::optional<Json>& product, const char* productKey, const Json& opening,
                 const char* openingKey) {
  const QSignalBlocker block(box);
  box->clear();
  // "none" carries empty data, which the colour handler takes as the order to erase the colour.
  box->addItem(t("none"), QString());
  const std::string current = textField(fieldObject(opening, openingKey), "name");
  // An opening without a colour counts as listed, so no extra row is added for it. With colour C
  // and a product that offers A and B, the rows become none, A, B, C, and C is selected.
  bool listed = current.empty();
  if (product)
    if (auto it = product->find(productKey); it != product->end() && it->is_array())
      for (const Json& c : *it) {
        const std::string name = textField(c, "name");
        box->addItem(q(name), q(name));
        listed = listed || name == current;
      }
  if (!listed) box->addItem(q(current), q(current));
  // findData() gives -1 when nothing matches; max() turns that into row 0, "none".
  box->setCurrentIndex(std::max(0, box->findData(q(current))));
}

// Refuses a change after which an opening no longer fits its wall: its mark, then why.
void refuseMisfits(const Draft& d, const std::vector<std::string>& ids) {
  // Throws at the first misfit, out of the draft callback, so one opening that doesn't fit stops
  // the change for all of them. Ids that are no longer in the project are skipped.
  for (const std::string& id : ids)
    if (const Json* o = d.project().element(id))
      if (const std::optional<std::string> problem = fitProblem(d.project(), *o))
        throw std::invalid_argument(textField(*o, "mark") + ": " + *problem);
}

}  // namespace

// Builds the rows once, for doors and windows alike; refresh() later hides those that don't apply.
// The item data hold the words stored in the project, while the labels are translated and must not
// be used as values.
OpeningInfo::OpeningInfo(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName("openingInfo");
  mark_ = named<QLineEdit>("openingMark");
  width_ = named<QLineEdit>("openingWidth");
  height_ = named<QLineEdit>("openingHeight");
  auto* size = new QWidget;
  auto* sizeRow = new QHBoxLayout(size);
  sizeRow->setContentsMargins(0, 0, 0, 0);
  sizeRow->addWidget(width_);
  sizeRow->addWidget(new QLabel("×"));
  sizeRow->addWidget(height_);
  sill_ = named<QLineEdit>("openingSill");
  head_ = named<QLineEdit>("openingHead");
  product_ = named<QComboBox>("openingProduct");
  style_ = named<QComboBox>("openingStyle");
  leaf_ = named<QComboBox>("openingLeaf");
  leaf_->addItem(t("Solid"), "solid");
  leaf_->addItem(t("Glass"), "glass");
  leaf_->addItem(t("Half glass"), "half-glass");
  leaf_->addItem(t("Frameless glass"), "frameless");
  leafFrame_ = named<QComboBox>("openingLeafFrame");
  leafFrame_->addItem(t("Wood"), "wood");
  leafFrame_->addItem(t("Aluminium"), "aluminium");
  stile_ = named<QLineEdit>("openingStile");
  slideFit_ = named<QComboBox>("openingSlideFit");
  slideFit_->addItem(t("Framed · 枠付き"), "framed");
  slideFit_->addItem(t("Outset · アウトセット"), "outset");
  slideFit_->addItem(t("Pocket · 引込み"), "pocket");
  slideReadout_ = named<QLabel>("openingSlideReadout");
  casing_ = named<QComboBox>("openingCasing");
  casing_->addItem(t("None"), "none");
  casing_->addItem(t("Three sides · 三方枠"), "three");
  casing_->addItem(t("Four sides · 四方枠"), "four");
  headLine_ = named<QCheckBox>("openingHeadLine", t("Head line (垂れ壁)"));
  fixed_ = named<QLineEdit>("openingFixed");
  hinge_ = named<QComboBox>("openingHinge");
  hinge_->addItem(t("L"), "left");
  hinge_->addItem(t("R"), "right");
  swing_ = named<QComboBox>("openingSwing");
  swing_->addItem(t("In"), "in");
  swing_->addItem(t("Out"), "out");
  base_ = named<QComboBox>("openingBase");
  // Empty data stand for a missing "base" field, which is how the floor level is stored.
  base_->addItem(t("On the 土台 (floor level)"), QString());
  base_->addItem(t("At doma level 土間レベル"), "doma");
  mainEntrance_ = named<QCheckBox>("openingMainEntrance", t("Main entrance"));
  maker_ = named<QLineEdit>("openingMaker");
  code_ = named<QLineEdit>("openingCode");
  catalog_ = named<QPushButton>("openingCatalog", t("Catalogue…"));
  outside_ = named<QComboBox>("openingOutsideColour");
  inside_ = named<QComboBox>("openingInsideColour");

  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->addRow(t("Mark"), mark_);
  form_->addRow(t("Width × Height"), size);
  form_->addRow(t("Sill FL+"), sill_);
  form_->addRow(t("Head FL+"), head_);
  form_->addRow(t("Product"), product_);
  form_->addRow(t("Opening style"), style_);
  form_->addRow(t("Leaf"), leaf_);
  form_->addRow(t("Leaf frame"), leafFrame_);
  form_->addRow(t("Stile"), stile_);
  form_->addRow(t("Sliding fit"), slideFit_);
  form_->addRow(QString(), slideReadout_);
  form_->addRow(t("Casing"), casing_);
  form_->addRow(QString(), headLine_);
  form_->addRow(t("Fixed panel size"), fixed_);
  form_->addRow(t("Hinge"), hinge_);
  form_->addRow(t("Swing"), swing_);
  form_->addRow(t("Door base"), base_);
  form_->addRow(QString(), mainEntrance_);
  form_->addRow(t("Maker"), maker_);
  form_->addRow(t("Product code"), code_);
  form_->addRow(QString(), catalog_);
  form_->addRow(t("Outside frame colour"), outside_);
  form_->addRow(t("Inside frame colour"), inside_);

  connect(mark_, &QLineEdit::editingFinished, this, [this] {
    const std::string mark = mark_->text().trimmed().toStdString();
    // An empty mark isn't stored; refresh() puts the old one back into the field.
    if (mark.empty()) return refresh();
    edit("Opening mark", [&](Json& o) { o["mark"] = mark; });
  });
  auto sizeTyped = [this](QLineEdit* field, const char* key) {
    typed(field, [this, key](double v) {
      // A size under the minimum is raised and not refused: 60 typed becomes 100. The final true
      // asks for the fit check, since a larger opening may no longer fit its wall.
      edit("Opening size", [&](Json& o) { o[key] = mmRounded(std::max(v, kMinOpeningSize)); }, true);
    });
  };
  connect(width_, &QLineEdit::editingFinished, this, [sizeTyped, this] { sizeTyped(width_, "width"); });
  connect(height_, &QLineEdit::editingFinished, this, [sizeTyped, this] { sizeTyped(height_, "height"); });
  connect(sill_, &QLineEdit::editingFinished, this, [this] {
    typed(sill_, [this](double v) { edit("Opening sill", [&](Json& o) { o["sill"] = mmRounded(v); }, true); });
  });
  connect(head_, &QLineEdit::editingFinished, this, [this] {
    typed(head_, [this](double v) {
      // The head isn't stored, so the sill is moved instead: a head of 2000 with a height of 1200
      // gives a sill of 800. Each opening uses its own height, so openings of different heights
      // end up with their heads in line.
      edit("Opening sill", [&](Json& o) { o["sill"] = mmRounded(v - numberField(o, "height", 0)); }, true);
    });
  });
  connect(product_, &QComboBox::activated, this, [this] {
    // The row of the linked product changes nothing when picked again; only the row with empty
    // data unlinks.
    if (!product_->currentData().toString().isEmpty()) return;
    edit("Custom size", [](Json& o) {
      // Takes away the link, the product data and the fixed panel together. Width, height and sill
      // stay, so the opening keeps its size.
      o.erase("productId");
      o.erase("product");
      o.erase("fixedPanel");
    });
  });
  connect(style_, &QComboBox::activated, this, [this] {
    const std::string style = style_->currentData().toString().toStdString();
    edit("Opening style", [&](Json& o) { o["style"] = style; });
  });
  connect(leaf_, &QComboBox::activated, this, [this] {
    const std::string type = leaf_->currentData().toString().toStdString();
    edit("Door leaf", [&](Json& o) {
      // A solid leaf is the default and is stored as no "leaf" at all, which also drops its frame
      // and stile.
      if (type == "solid") {
        o.erase("leaf");
        return;
      }
      // Starts from a copy of the present leaf, so changing between glass and half glass keeps the
      // frame and stile already chosen.
      Json leaf = fieldObject(o, "leaf");
      leaf["type"] = type;
      if (type == "frameless") leaf.erase("frame");
      o["leaf"] = leaf;
    });
  });
  connect(leafFrame_, &QComboBox::activated, this, [this] {
    const std::string frame = leafFrame_->currentData().toString().toStdString();
    edit("Door leaf", [&](Json& o) {
      // With several doors selected, some may have a solid leaf; they are passed over, so that no
      // leaf record without a type comes into being.
      if (!o.contains("leaf")) return;
      o["leaf"]["frame"] = frame;
      o["leaf"].erase("stile");  // back to the frame's default
    });
  });
  connect(stile_, &QLineEdit::editingFinished, this, [this] {
    typed(stile_, [this](double v) {
      edit("Door leaf", [&](Json& o) {
        if (!o.contains("leaf")) return;
        // Rounded to a whole number and held between 20 and 200: 12.4 becomes 20, 45.6 becomes 46
        // and 250 becomes 200.
        o["leaf"]["stile"] = std::clamp(std::round(v), 20.0, 200.0);
      });
    });
  });
  connect(slideFit_, &QComboBox::activated, this, [this] {
    const std::string fit = slideFit_->currentData().toString().toStdString();
    // The fit is checked as for a size, because the way a door slides can decide whether it still
    // fits its wall.
    edit("Sliding fit", [&](Json& o) { o["slideFit"] = fit; }, true);
  });
  connect(casing_, &QComboBox::activated, this, [this] {
    const std::string casing = casing_->currentData().toString().toStdString();
    edit("Casing", [&](Json& o) {
      // "none" is shown for a missing field, so choosing it erases the field and the word itself
      // is never written.
      if (casing == "none")
        o.erase("casing");
      else
        o["casing"] = casing;
    });
  });
  // Unlike `activated`, `toggled` also fires when the code sets the box. refresh() must therefore
  // block the signal, or showing a value would start an edit. The flag is stored as true or not at
  // all.
  connect(headLine_, &QCheckBox::toggled, this, [this](bool on) {
    edit("Head line", [&](Json& o) {
      if (on)
        o["headLine"] = true;
      else
        o.erase("headLine");
    });
  });
  connect(fixed_, &QLineEdit::editingFinished, this, [this] {
    typed(fixed_, [this](double v) {
      edit("Fixed panel size", [&](Json& o) {
        // Openings without a fixed panel are left alone, so a mixed selection doesn't gain panels.
        // A negative size becomes 0.
        if (o.contains("fixedPanel") && o["fixedPanel"].is_object()) o["fixedPanel"]["size"] = mmRounded(std::max(0.0, v));
      });
    });
  });
  connect(hinge_, &QComboBox::activated, this, [this] {
    const std::string hinge = hinge_->currentData().toString().toStdString();
    edit("Hinge", [&](Json& o) { o["hinge"] = hinge; });
  });
  connect(swing_, &QComboBox::activated, this, [this] {
    const std::string swing = swing_->currentData().toString().toStdString();
    edit("Swing", [&](Json& o) { o["swing"] = swing; });
  });
  // Going to the doma level leaves the sill as it is; only the way back may change it, for example
  // from -150 to 0.
  connect(base_, &QComboBox::activated, this, [this] {
    const bool doma = base_->currentData().toString() == "doma";
    edit("Door base", [&](Json& o) {
      if (doma) {
        o["base"] = "doma";
        return;
      }
      o.erase("base");
      // Back on the 土台: a door below the floor comes up to it.
      if (numberField(o, "sill", 0) < 0) o["sill"] = 0;
    });
  });
  connect(mainEntrance_, &QCheckBox::toggled, this, [this](bool on) {
    edit("Main entrance", [&](Json& o) {
      if (on)
        o["mainEntrance"] = true;
      else
        o.erase("mainEntrance");
    });
  });
  auto byHand = [this](const char* key, QLineEdit* field) {
    const std::string text = field->text().trimmed().toStdString();
    edit("Product by hand", [&](Json& o) {
      // The product is copied, one key is replaced and the whole is written back, so typing the
      // maker keeps the code and the other way round.
      Json product = fieldObject(o, "product");
      product[key] = text;
      o["product"] = product;
    });
  };
  connect(maker_, &QLineEdit::editingFinished, this, [byHand, this] { byHand("maker", maker_); });
  connect(code_, &QLineEdit::editingFinished, this, [byHand, this] { byHand("code", code_); });
  connect(catalog_, &QPushButton::clicked, this, [this] { openCatalog(); });
  auto colour = [this](QComboBox* box, const char* productKey, const char* openingKey) {
    const std::string name = box->currentData().toString().toStdString();
    // The product of the first opening supplies the colours for all selected ones, as its list is
    // the one on show.
    const Json* first = store_.project().element(openingIds().empty() ? std::string() : openingIds().front());
    const std::optional<Json> product = first ? findProduct(store_.project(), textField(*first, "productId"))
                                              : std::nullopt;
    // Comparing through string_view compares the characters; two plain char pointers would compare
    // addresses.
    edit(openingKey == std::string_view("frameColour") ? "Outside frame colour" : "Inside frame colour",
         [&](Json& o) {
           if (name.empty()) {
             o.erase(openingKey);
             return;
           }
           if (product)
             if (auto it = product->find(productKey); it != product->end() && it->is_array())
               for (const Json& c : *it)
                 if (textField(c, "name") == name) o[openingKey] = c;
         });
  };
  connect(outside_, &QComboBox::activated, this,
          [colour, this] { colour(outside_, "frameColours", "frameColour"); });
  connect(inside_, &QComboBox::activated, this,
          [colour, this] { colour(inside_, "frameColoursIn", "frameColourIn"); });

  subscription_ = store_.subscribe([this] { refresh(); });
  refresh();
}

// The store's callback captures this panel, so it has to be taken out before the panel is gone.
OpeningInfo::~OpeningInfo() { store_.unsubscribe(subscription_); }

// The first opening in the selection sets the kind and the others must match it: from window,
// door, wall, window the two windows come back, in selection order. This keeps a change meant for
// windows away from doors.
std::vector<std::string> OpeningInfo::openingIds() const {
  std::vector<std::string> out;
  std::string kind;
  for (const std::string& id : store_.state().selection)
    if (const Json* el = store_.project().element(id); el && isOpeningKind(textField(*el, "kind"))) {
      if (kind.empty()) kind = textField(*el, "kind");
      if (textField(*el, "kind") == kind) out.push_back(id);
    }
  return out;
}

void OpeningInfo::refresh() {
  const std::vector<std::string> ids = openingIds();
  // Without a selected opening the fields keep their last values; edit() makes the same check, so
  // nothing can be written from them.
  if (ids.empty()) return;
  const Project& project = store_.project();
  // The first opening speaks for the whole selection, even where the others have different values.
  const Json& o = *project.element(ids.front());
  const std::string kind = textField(o, "kind"), style = textField(o, "style");
  const bool door = kind == "door", plain = style == "opening";

  showText(mark_, textField(o, "mark"));
  showNumber(width_, numberField(o, "width", 0));
  showNumber(height_, numberField(o, "height", 0));
  showNumber(sill_, numberField(o, "sill", 0));
  // Worked out from sill and height, the reverse of what the head field does when typed in.
  showNumber(head_, numberField(o, "sill", 0) + numberField(o, "height", 0));

  const std::string productId = textField(o, "productId");
  const std::string code = textField(fieldObject(o, "product"), "code");
  {
    const QSignalBlocker block(product_);
    // Filled anew, since the first row depends on the opening: the linked product, named by its
    // code or else by its id. Without a link "Custom size" is the one row, so index 0 is right in
    // both cases.
    product_->clear();
    if (!productId.empty())
      product_->addItem(q(fill(harv::tr("Product {code}"), {{"code", code.empty() ? productId : code}})), q(productId));
    product_->addItem(t("Custom size (product unlinked)"), QString());
    product_->setCurrentIndex(0);
  }
  {
    const QSignalBlocker block(style_);
    style_->clear();
    for (const OpeningStyle& s : openingStyleTable())
      if (styleAllowed(kind, s.id)) style_->addItem(t(s.label), s.id);
    // A style that isn't allowed for this kind isn't in the list; findData() then gives -1 and the
    // box shows no choice.
    style_->setCurrentIndex(style_->findData(q(style)));
  }

  const Json& leaf = fieldObject(o, "leaf");
  const std::string leafType = textField(leaf, "type");
  // The leaf row is for doors that have a leaf to choose: not for a plain opening, not for a
  // shutter and not when the record has a "tategu" entry.
  const bool leafRow = door && !plain && style != "shutter" && !o.contains("tategu");
  form_->setRowVisible(leaf_, leafRow);
  choose(leaf_, q(leafType.empty() ? "solid" : leafType));
  // The frame and stile rows need a glazed leaf with a frame, so they are hidden for solid and
  // frameless leaves.
  const bool framedLeaf = leafRow && (leafType == "glass" || leafType == "half-glass");
  form_->setRowVisible(leafFrame_, framedLeaf);
  form_->setRowVisible(stile_, framedLeaf);
  const std::string frame = textField(leaf, "frame");
  choose(leafFrame_, q(frame.empty() ? "wood" : frame));
  showNumber(stile_, leafStile(leaf));

  const std::optional<Opening> opening = readOpening(o);
  // Empty for windows, for records that readOpening() can't read and where slideFit() has nothing
  // to give; both sliding rows are then hidden.
  const std::optional<SlideFit> fit = opening && door ? slideFit(*opening) : std::nullopt;
  // The choice appears for a single sliding door only, while the readout of clear width and hole
  // appears for any door that has a sliding fit.
  form_->setRowVisible(slideFit_, fit.has_value() && style == "single-slide");
  form_->setRowVisible(slideReadout_, fit.has_value());
  if (fit) {
    choose(slideFit_, q(fit->fit));
    slideReadout_->setText(q(fill(harv::tr("clear {c} · hole {h}"), {{"c", gridread::shortNumber(fit->clear.length(), 1)},
                                                                     {"h", gridread::shortNumber(fit->hole.length(), 1)}})));
  }
  form_->setRowVisible(casing_, door && plain);
  form_->setRowVisible(headLine_, door && plain);
  {
    const std::string casing = textField(o, "casing");
    choose(casing_, q(casing.empty() ? "none" : casing));
    // Declared after choose() but before setChecked(), which would otherwise emit `toggled` and
    // write the value back through edit().
    const QSignalBlocker block(headLine_);
    headLine_->setChecked(flagField(o, "headLine"));
  }

  const Json& panel = fieldObject(o, "fixedPanel");
  const std::string at = textField(panel, "at");
  form_->setRowVisible(fixed_, !at.empty());
  // The one stored size means a height when the panel is above or below and a width when it is in
  // the middle, so the label follows the position.
  if (auto* label = qobject_cast<QLabel*>(form_->labelForField(fixed_)))
    label->setText(at == "above" || at == "below" ? t("FIX height · 固定部")
                   : at == "middle"               ? t("FIX width · 固定部")
                                                  : t("FIX panel · 固定部"));
  showNumber(fixed_, numberField(panel, "size", 0));

  form_->setRowVisible(hinge_, !plain);
  form_->setRowVisible(swing_, !plain);
  // A missing hinge or swing is shown as left and in; the defaults are for display and aren't
  // written to the opening.
  choose(hinge_, q(textField(o, "hinge").empty() ? "left" : textField(o, "hinge")));
  choose(swing_, q(textField(o, "swing").empty() ? "in" : textField(o, "swing")));
  form_->setRowVisible(base_, door);
  choose(base_, q(textField(o, "base")));
  form_->setRowVisible(mainEntrance_, door);
  {
    const QSignalBlocker block(mainEntrance_);
    mainEntrance_->setChecked(flagField(o, "mainEntrance"));
  }
  showText(maker_, textField(fieldObject(o, "product"), "maker"));
  showText(code_, code);

  // Without a link, or with an id that findProduct() doesn't know, the colour lists hold "none"
  // and the opening's own colour.
  const std::optional<Json> product = productId.empty() ? std::nullopt : findProduct(project, productId);
  fillColours(outside_, product, "frameColours", o, "frameColour");
  fillColours(inside_, product, "frameColoursIn", o, "frameColourIn");
}

// The way for field changes into the store. `change` runs once for each selected opening inside
// one draft, so it must work from the record it is given and not from the first opening.
void OpeningInfo::edit(std::string_view label, const std::function<void(Json&)>& change, bool checkFit) {
  const std::vector<std::string> ids = openingIds();
  if (ids.empty()) return;
  applyAndFlash(store_, label, [&](Draft& d) {
    for (const std::string& id : ids) d.editElement(id, change);
    // Checked after all openings are changed, so the test sees them in their final state.
    if (checkFit) refuseMisfits(d, ids);
    return std::string();
  });
  // Also after a refused change: the fields show the openings again, not what was typed.
  refresh();
}

// Calls `use` with the number typed, or restores the field through refresh() when typedNumber()
// finds none, so a half-typed value doesn't stay on show.
void OpeningInfo::typed(QLineEdit* field, const std::function<void(double)>& use) {
  if (const std::optional<double> v = typedNumber(store_, *field))
    use(*v);
  else
    refresh();
}

CatalogBrowser* OpeningInfo::openCatalog() {
  // Made once and reused; this panel is its parent and owns it, so the pointer returned below must
  // not be deleted by the caller.
  if (!browser_) {
    browser_ = new CatalogBrowser(store_, this);
    browser_->picked = [this](const std::string& productId) {
      const std::optional<Json> product = findProduct(store_.project(), productId);
      // The product may be gone by the time it is picked; nothing is changed then and the browser
      // stays open.
      if (!product) return;
      // The selection is read when a product is picked, not when the browser opens, because the
      // browser doesn't block and the selection can change meanwhile.
      const std::vector<std::string> ids = openingIds();
      applyAndFlash(store_, kLabelApplyProduct, [&](Draft& d) {
        for (const std::string& id : ids) d.editElement(id, [&](Json& o) { applyProduct(o, *product); });
        // A product can bring new sizes, so the fit is checked here as well, after it was applied
        // to all selected openings.
        refuseMisfits(d, ids);
        return std::string();
      });
      browser_->accept();
    };
  }
  const std::vector<std::string> ids = openingIds();
  // Set at each opening of the browser, so a reused one follows the present kind; with nothing
  // selected it keeps the category it had.
  if (!ids.empty()) browser_->setCategory(textField(*store_.project().element(ids.front()), "kind"));
  browser_->show();
  return browser_;
}

}  // namespace harv
