#pragma once
// The built-in window and door catalogue: series → types → size codes → products, generated
// on demand from the data files and never stored as rows; product ids, codes and names, the
// permit window-list codes, search, and applying a product to an opening.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// A product id split into its parts: series id, type key and size part ("lixil-ew",
// "casement", "07411"). Nothing for a text that is not of that form.
struct ProductIdParts {
  std::string series, type, size;
};
std::optional<ProductIdParts> parseProductId(std::string_view id);

// The generated product of a built-in id (the record of every product field, e.g. id, maker,
// series, category, name, code, w, h, d, style, uValue, … notes), or nothing when the id names
// no product (a malformed id, an unknown series or type, a size the type does not offer).
// Products are cached while the program runs.
std::optional<Json> builtInProduct(std::string_view id);

// Lookup of a product id: the project's own products (its `catalog.products`) first, then the
// generated catalogue.
std::optional<Json> findProduct(const Project& project, std::string_view id);

// Search: every blank-separated word of the query (NFKC-normalised, lower case) must occur in
// the product's search text. `category` and `maker` filter when not empty. Returns at most
// `limit` products in catalogue order; `total` (when given) receives the number that matched.
std::vector<Json> searchProducts(const Project& project, std::string_view query,
                                 std::string_view category, std::string_view maker,
                                 std::size_t limit, std::size_t* total = nullptr);

// NFKC normalisation and lower case, as the search compares texts.
std::string searchFolded(std::string_view text);

// A permit window-list code ("TF16013", full-width or with blanks) read as the matching
// permit product id; nothing when it is not such a code.
std::optional<std::string> permitProductId(std::string_view code);

// Applies a window or door product to an opening record in place (size, style when the kind
// allows it, product, fixed panel, use, U-value, glazing, tategu, slide fit, shape, leaf /
// casing rules); the position is kept. Throws std::invalid_argument with "{name} is a
// {category}, not a window / door." when the product is neither.
void applyProduct(Json& opening, const Json& product);

// ---- the catalogue's data ----

// The series records, windows then doors, as the data files give them (colour lists resolved
// to colour records), e.g. for a catalogue browser.
const Json& catalogSeries();
// One series record; nullptr for an unknown id.
const Json* catalogSeriesById(std::string_view id);
// The products of one type of a series in catalogue order (widths, then heights); empty for an
// unknown series or type.
std::vector<Json> productsOfType(std::string_view seriesId, std::string_view typeKey);
// Every generated product of the built-in catalogue in catalogue order (built once).
const std::vector<Json>& allBuiltInProducts();

// A size code of a series in mm: rule "mm" the code itself, "permit" width × 10 and height
// × 100, "nominal" the series' table, the common tables, else width × 10 + 40 and height
// (3 digits) × 10 + 70 or (2 digits) × 100 + 70. Nothing for a code that is not digits.
std::optional<double> sizeCodeMm(const Json& series, std::string_view code, bool width);

// A permit window-list code read in full: the list's type ("T/F", "TF", "CF", "T", "F", "C"),
// the catalogue type key, the exact size, the hand ("L", "R" or empty), a shape note in
// parentheses, and the matching product id.
struct PermitCode {
  std::string type, typeKey;
  double width = 0, height = 0;
  std::string hand, shape, productId;
};
std::optional<PermitCode> readPermitCode(std::string_view code);

// The size of a fixed panel at `at` for a product (its seriesId, typeKey, category, style,
// sizeCode, w, h) when its type gives 0; `given` is a size typed for "middle".
double fixedPanelSize(const Json& product, std::string_view at,
                      std::optional<double> given = std::nullopt);

// The glazing options of a product's series: {base, rows, obscure}; null when it has none.
const Json& glazingOptions(const Json& product);
// Whole-window U with a glazing row: the row's uWindow, else product U + 0.75 × (row glass U −
// base glass U) rounded to 0.01; the product's U when the row is unknown or has no glass U;
// nothing without a product U and a row uWindow.
std::optional<double> windowUWithGlazing(const Json& product, std::string_view rowId);

// The list price of a product id and the date it holds from.
struct ListPrice {
  double price = 0;
  std::string asOf;
};
std::optional<ListPrice> listPrice(std::string_view productId);

// A product's url comes from data or a project file: only http and https addresses may be
// handed to a browser.
bool mayOpenUrl(std::string_view url);

}  // namespace harv
