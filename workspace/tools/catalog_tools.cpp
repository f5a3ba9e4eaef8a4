/*
 * Answers catalogue searches, shows single products and applies a product to doors and windows of
 * the draft. Both product lookups go through requireProduct, which hands out a copy that may be
 * changed freely. Applying works on a copy of each opening: the product goes on first, then the
 * colours, then the fit in the wall is tested, and only then is the copy put back.
 * addCatalogActions ties the three handlers to their names, modes and argument schemas.
 */
#include "workspace/tools/catalog_tools.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/model/opening_catalog.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

// Both limits are also written out in the refusal text of search and in the action's descriptions,
// so they have to be changed together.
constexpr std::size_t kDefaultRows = 50;
constexpr std::size_t kMaxRows = 300;

const std::vector<std::string>& categories() {
  static const std::vector<std::string> list = {
      "window", "door",   "bath",     "toilet",    "washbasin", "kitchen", "light",
      "fan",    "aircon", "flooring", "furniture", "siding",    "other"};
  return list;
}

// Colours without a name are skipped, and anything but an array gives an empty array, so a search
// row has both colour lists even when the product has none.
Json colourNames(const Json& colours) {
  Json names = Json::array();
  if (colours.is_array())
    for (const Json& c : colours)
      if (std::string name = textField(c, "name"); !name.empty()) names.push_back(name);
  return names;
}

void addPrice(Json& row, const Json& product) {
  // A product without a list price gets neither field, so a price does not appear without its
  // date.
  if (auto price = listPrice(textField(product, "id"))) {
    row["price"] = mmValue(price->price);
    row["priceAsOf"] = price->asOf;
  }
}

Json searchRow(const Json& p) {
  Json row = Json::object();
  // Fields the product lacks are left out of the row instead of being shown as null.
  for (const char* key : {"id", "maker", "series", "name", "category", "code", "w", "d", "h",
                          "style", "uValue", "typeJa"})
    if (auto it = p.find(key); it != p.end()) row[key] = *it;
  row["frameColours"] = colourNames(p.value("frameColours", Json()));
  row["frameColoursIn"] = colourNames(p.value("frameColoursIn", Json()));
  addPrice(row, p);
  if (auto it = p.find("typical"); it != p.end()) row["typical"] = *it;
  return row;
}

const Json* argOf(const Json& params, const char* key) {
  // An argument given as null counts as not given. The pointer leads into `params` and is good
  // only as long as that object is unchanged.
  auto it = params.find(key);
  return it != params.end() && !it->is_null() ? &*it : nullptr;
}

EditOutcome search(Draft& draft, const Json& params, const ActionServices&) {
  std::size_t limit = kDefaultRows;
  if (const Json* v = argOf(params, "limit")) {
    // The range is tested on the double, before the cast, since a negative or huge double has no
    // defined value as an unsigned size. The cast drops a fraction: 20.7 becomes 20.
    if (!v->is_number() || v->get<double>() < 1 || v->get<double>() > static_cast<double>(kMaxRows))
      refuse("limit must be 1…300.");
    limit = static_cast<std::size_t>(v->get<double>());
  }
  std::size_t total = 0;
  const auto found =
      searchProducts(draft.project(), textField(params, "query"), textField(params, "category"),
                     textField(params, "maker"), limit, &total);
  EditOutcome out;
  out.summary = std::to_string(total) + " product(s)";
  // `total` counts the matches beyond the limit too: 120 matches with the default limit read "120
  // product(s), first 50".
  if (found.size() < total) out.summary += ", first " + std::to_string(found.size());
  out.data = Json::array();
  for (const Json& p : found) out.data.push_back(searchRow(p));
  return out;
}

Json requireProduct(const Project& project, const std::string& id) {
  auto product = findProduct(project, id);
  if (!product) refuse("No product \"" + id + "\".");
  return *product;
}

EditOutcome product(Draft& draft, const Json& params, const ActionServices&) {
  const std::string id = textField(params, "id");
  Json p = requireProduct(draft.project(), id);
  // The product is both source and target here; addPrice reads the id before it writes to the row.
  addPrice(p, p);
  EditOutcome out;
  // Has to be read before the product is moved into the data below.
  out.summary = textField(p, "name").empty() ? id : textField(p, "name");
  out.data = std::move(p);
  return out;
}

// A colour of the product's list chosen by name or code (both compared as the search does).
Json chosenColour(const Json& product, const char* list, const std::string& wanted,
                  const char* what) {
  const Json& colours = product.value(list, Json::array());
  // Folding the wanted text and the listed texts alike lets spellings that the search treats as
  // equal match here too.
  const std::string folded = searchFolded(wanted);
  if (colours.is_array())
    for (const Json& c : colours)
      if (searchFolded(textField(c, "name")) == folded ||
          (!textField(c, "code").empty() && searchFolded(textField(c, "code")) == folded))
        return c;
  std::vector<std::string> names;
  for (const Json& n : colourNames(colours)) names.push_back(n.get<std::string>());
  const std::string productName =
      textField(product, "code").empty() ? textField(product, "id") : textField(product, "code");
  refuse(productName + " has no " + what + " colour \"" + wanted + "\". Colours: " +
         (names.empty() ? std::string("none listed") : joined(names, ", ")) + ".");
}

// A colour set on the opening stays while the new product still offers it by name.
void keepOfferedColour(Json& opening, const Json& product, const char* field, const char* list) {
  // An opening without a colour record is left as it is; no colour is chosen for it.
  const Json& colour = opening.value(field, Json());
  if (!colour.is_object()) return;
  for (const Json& c : product.value(list, Json::array()))
    if (textField(c, "name") == textField(colour, "name")) {
      // The product's own entry replaces the old one, so a code or other detail stored with the
      // colour follows the new product while the name stays.
      opening[field] = c;
      return;
    }
  opening.erase(field);
}

EditOutcome applyToOpenings(Draft& draft, const Json& params, const ActionServices&) {
  // The product and the wanted colours are the same for all the openings, so a wrong id or colour
  // is refused before any opening is touched.
  const Json p = requireProduct(draft.project(), textField(params, "productId"));
  Json outside, inside;
  if (const Json* c = argOf(params, "frameColour"))
    outside = chosenColour(p, "frameColours", c->get<std::string>(), "frame");
  if (const Json* c = argOf(params, "frameColourIn"))
    inside = chosenColour(p, "frameColoursIn", c->get<std::string>(), "inside frame");
  EditOutcome out;
  std::vector<std::string> marks;
  // The ids are read without a check of their own; this relies on `params` matching the schema
  // given in addCatalogActions, where `ids` is a required array of strings.
  for (const Json& idValue : params.at("ids")) {
    const std::string id = idValue.get<std::string>();
    Json opening = requireElement(draft.project(), id);
    const std::string kind = textField(opening, "kind");
    if (kind != "door" && kind != "window")
      refuse(id + " is a " + kind + ", not a door or window.");
    try {
      applyProduct(opening, p);
    } catch (const std::invalid_argument& e) {
      // Turned into a refusal, so that the reason reaches the caller in the same form as the other
      // checks.
      refuse(e.what());
    }
    // A colour asked for in the call wins; otherwise the opening's present colour is kept or
    // dropped depending on what the new product offers. The inside colour below follows the same
    // rule.
    if (outside.is_object())
      opening["frameColour"] = outside;
    else
      keepOfferedColour(opening, p, "frameColour", "frameColours");
    if (inside.is_object())
      opening["frameColourIn"] = inside;
    else
      keepOfferedColour(opening, p, "frameColourIn", "frameColoursIn");
    // Messages name the opening by its mark, or by its id when it has none.
    const std::string mark = textField(opening, "mark").empty() ? id : textField(opening, "mark");
    // The fit is tested on the changed copy, because the product may have brought a new size, and
    // before that copy enters the draft.
    if (auto problem = fitProblem(draft.project(), opening)) refuse(mark + ": " + *problem);
    draft.putElement(std::move(opening));
    out.ids.push_back(id);
    marks.push_back(mark);
  }
  out.summary = "Applied " +
                (textField(p, "code").empty() ? textField(p, "id") : textField(p, "code")) +
                " to " + joined(marks, ", ") + ".";
  return out;
}

}  // namespace

// Each action is moved into the registry, which leaves the local spent, so the next action starts
// from a variable of its own.
void addCatalogActions(ActionRegistry& registry) {
  Action find;
  find.name = "catalog.search";
  find.mode = "read";
  find.description =
      "Searches the window and door catalogue and the project's own products: query words (English "
      "or Japanese, "
      "full- or half-width) must all occur, e.g. \"EW 縦すべり 07411\" or \"引違い 16513\"; "
      "category and maker "
      "(part of the name) filter; limit 1…300 (default 50). Rows: id, maker, series, name, "
      "category, code, w, d, h, "
      "style, uValue, typeJa, frame colour names, list price and its date, typical.";
  // The schema tells the limit's range only in words; search enforces it.
  find.params =
      Schema::object({opt("query", Schema::string().describe("words that must all occur")),
                      opt("category", Schema::enumOf(categories())),
                      opt("maker", Schema::string().describe("part of the maker's name")),
                      opt("limit", Schema::integer().describe("1…300, default 50"))});
  find.run = search;
  registry.add("catalogue", std::move(find));

  Action one;
  one.name = "catalog.product";
  one.mode = "read";
  one.description =
      "All data of one catalogue product by id (e.g. \"lixil-ew~casement~07411\"): size, code, "
      "style, U-value, "
      "fixed panel, frame colours outside and inside, notes and list price.";
  one.params =
      Schema::object({req("id", Schema::string().describe("product id (catalog.search)"))});
  one.run = product;
  registry.add("catalogue", std::move(one));

  Action apply;
  apply.name = "catalog.applyProduct";
  apply.mode = "edit";
  apply.description =
      "Applies a window or door product to doors / windows (ids): size, code, style when the kind "
      "allows it, fixed "
      "panel, U-value, use; the position is kept. frameColour / frameColourIn pick the outside / "
      "inside frame colour "
      "by name or code. Each opening must still fit its wall.";
  apply.params = Schema::object(
      {req("ids", Schema::array(Schema::string()).describe("door and window ids")),
       req("productId", Schema::string().describe("product id (catalog.search)")),
       opt("frameColour", Schema::string().describe("outside frame colour, name or code")),
       opt("frameColourIn", Schema::string().describe("inside frame colour, name or code"))});
  apply.run = applyToOpenings;
  registry.add("catalogue", std::move(apply));
}

}  // namespace harv
