/*
 * Builds window and door products from the catalogue's JSON files, finds them by id, permit code
 * or search words, and writes a chosen one onto an opening. A built-in product exists only as its
 * id, series~type~size, until generate() splits the id, checks that the type offers the size and
 * makes the record. The full product list sends its listed sizes through that same path, and the
 * search index runs parallel to the list. Series, list and index are built on first use and then
 * stay fixed; the id cache keeps growing and is guarded by a mutex.
 */
#include "workspace/model/opening_catalog.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <utility>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/openings.hpp"

namespace harv {

namespace {

const Json& common() { return dataFile("catalog-common.json"); }

// A missing key gives a shared null, so calls can be chained and a loop over the result simply
// does not run. The reference points into `record`, which must outlive it.
const Json& member(const Json& record, const char* key) {
  static const Json none;
  auto it = record.find(key);
  return it != record.end() ? *it : none;
}

// A size code as text: the data writes nominal and permit codes as texts ("074") and mm
// sizes as numbers (1820).
std::string codeText(const Json& code) {
  // Both forms end up as the same kind of text, so 1820 and "1820" compare equal. Any other JSON
  // type gives an empty code.
  if (code.is_string()) return code.get<std::string>();
  if (code.is_number())
    return std::to_string(static_cast<long long>(std::llround(code.get<double>())));
  return {};
}

// Empty text is refused, so a size with a missing width or height fails here and does not reach
// std::stod.
bool allDigits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A colour list is either written out or names a shared set of the common file.
Json resolvedColours(const Json& value) {
  // An unknown set name gives an empty array, so the two colour fields of a loaded series are
  // arrays in every case.
  if (value.is_string()) {
    const Json& sets = member(common(), "colourSets");
    const Json& set = member(sets, value.get<std::string>().c_str());
    return set.is_array() ? set : Json::array();
  }
  return value.is_array() ? value : Json::array();
}

// Windows come before doors, and this order carries through to the product list and the search
// results. Colour sets are resolved here once, so makeProduct can copy them as they are.
Json loadSeries() {
  Json all = Json::array();
  for (const char* file : {"catalog-windows.json", "catalog-doors.json"})
    for (const Json& series : member(dataFile(file), "series")) {
      Json s = series;
      s["frameColours"] = resolvedColours(member(series, "frameColours"));
      s["frameColoursIn"] = resolvedColours(member(series, "frameColoursIn"));
      all.push_back(std::move(s));
    }
  return all;
}

// The first type with the key wins. The pointer goes into `series` and is valid only as long as
// that is.
const Json* typeOf(const Json& series, std::string_view key) {
  for (const Json& type : member(series, "types"))
    if (textField(type, "key") == key) return &type;
  return nullptr;
}

// Compares codes as text, because the sizes in an id are text while the data may hold numbers.
bool listed(const Json& list, const std::string& code) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Json& c) { return codeText(c) == code; });
}

// Whether the type offers the size: every width × height pair, or the pairs of `avail`.
bool offers(const Json& series, const Json& type, const std::string& w, const std::string& h) {
  // A permit window-list code gives an exact size, so every code of the list is a product.
  if (textField(series, "rule") == "permit")
    return w.size() == 3 && h.size() == 2 && w != "000" && h != "00";
  // The width has to be in `widths` even when `avail` exists. A width that `avail` does not
  // mention offers no height, since a missing list contains nothing.
  if (!listed(member(type, "widths"), w)) return false;
  const Json& avail = member(type, "avail");
  if (avail.is_object()) return listed(member(avail, w.c_str()), h);
  return listed(member(type, "heights"), h);
}

// Sizes in mm vary in digit count and need the "x": 1820 and 2030 give "1820x2030". Other codes
// have a three-digit width and are simply joined, "074" and "09" giving "07409". generate() takes
// the text apart by the same rule, so the two must change together.
std::string sizePart(const Json& series, const std::string& w, const std::string& h) {
  return textField(series, "rule") == "mm" ? w + "x" + h : w + h;
}

bool startsWithThreeCapitals(const std::string& code) {
  return code.size() >= 3 &&
         std::all_of(code.begin(), code.begin() + 3, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// In the branch for three leading capitals the type code is cut at its first hyphen: "ABC-D" with
// size "07409" gives "ABC-07409". A code without a hyphen is used whole.
std::string productCode(const Json& series, const std::string& typeCode, const std::string& w,
                        const std::string& h, const std::string& size) {
  if (textField(series, "rule") == "mm") return typeCode + " " + w + "×" + h;
  if (textField(series, "maker") == "YKK AP" && startsWithThreeCapitals(typeCode))
    return typeCode.substr(0, typeCode.find('-')) + "-" + size;
  return typeCode + " " + size;
}

// Only mm series have labels. Both labels are joined; a height label alone follows the plain
// width, as in "W1820 " and the label. A width label alone is not used, and the text falls back to
// "1820×2030".
std::string sizeLabel(const Json& series, const std::string& w, const std::string& h,
                      const std::string& size) {
  if (textField(series, "rule") != "mm") return size;
  const std::string wl = textField(member(series, "wLabel"), w.c_str());
  const std::string hl = textField(member(series, "hLabel"), h.c_str());
  if (!wl.empty() && !hl.empty()) return wl + hl;
  if (!hl.empty()) return "W" + w + " " + hl;
  return w + "×" + h;
}

// Empty type texts are skipped so that no separator is doubled. The sentence on the size's origin
// is present in every case, and series notes may be one text or a list.
Json notesOf(const Json& series, const Json& type, bool typical) {
  std::vector<std::string> parts;
  for (const char* key : {"label", "ja"})
    if (std::string t = textField(type, key); !t.empty()) parts.push_back(t);
  if (textField(series, "rule") == "permit")
    parts.emplace_back("Exact size from the permit window-list code.");
  else
    parts.emplace_back(typical ? "Size typical — check the maker's table."
                               : "Size from the maker's table.");
  if (std::string note = textField(type, "note"); !note.empty()) parts.push_back(note);
  const Json& seriesNotes = member(series, "notes");
  if (seriesNotes.is_string()) parts.push_back(seriesNotes.get<std::string>());
  for (const Json& n : seriesNotes.is_array() ? seriesNotes : Json::array())
    if (n.is_string()) parts.push_back(n.get<std::string>());
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : " · ") + p;
  return joined;
}

// A null counts as missing and leaves no key behind, so later contains() tests on the record see
// only fields that have a value.
void copyIfPresent(Json& to, const char* key, const Json& from, const char* fromKey = nullptr) {
  auto it = from.find(fromKey ? fromKey : key);
  if (it != from.end() && !it->is_null()) to[key] = *it;
}

// Expects a size that offers() has accepted. The result is a JSON null when a code has no mm
// value, which generate() turns into nullopt.
Json makeProduct(const Json& series, const Json& type, const std::string& w, const std::string& h) {
  const auto wMm = sizeCodeMm(series, w, true);
  const auto hMm = sizeCodeMm(series, h, false);
  if (!wMm || !hMm) return nullptr;
  const std::string size = sizePart(series, w, h);
  const std::string typeCode = textField(type, "code");
  // Permit sizes are exact by their code, so they are not typical even when the type lacks
  // `verified`.
  const bool typical = textField(series, "rule") != "permit" && !flagField(type, "verified");
  Json p = Json::object();
  p["id"] = textField(series, "id") + "~" + textField(type, "key") + "~" + size;
  p["maker"] = textField(series, "maker");
  p["series"] = textField(series, "series");
  p["category"] = textField(series, "category");
  p["name"] = textField(series, "series") + " " + textField(type, "ja") + " " +
              sizeLabel(series, w, h, size);
  p["code"] = productCode(series, typeCode, w, h, size);
  p["w"] = mmValue(*wMm);
  p["h"] = mmValue(*hMm);
  p["d"] = mmValue(numberField(series, "depth", 0));
  p["style"] = textField(type, "style");
  // A number on the type takes precedence over the series' value.
  if (auto it = type.find("uValue"); it != type.end() && it->is_number())
    p["uValue"] = *it;
  else
    copyIfPresent(p, "uValue", series);
  p["seriesShort"] = textField(series, "short");
  p["seriesId"] = textField(series, "id");
  p["typeKey"] = textField(type, "key");
  p["typeCode"] = typeCode;
  copyIfPresent(p, "makerCode", type);
  p["typeJa"] = textField(type, "ja");
  p["sizeCode"] = size;
  p["typical"] = typical;
  copyIfPresent(p, "typeAbbr", type, "abbr");
  if (flagField(type, "hand")) p["hand"] = true;
  if (const Json& fixed = member(type, "fixedPanel"); fixed.is_object()) {
    const std::string at = textField(fixed, "at");
    double sizeMm = numberField(fixed, "size", 0);
    // A size of 0 or none in the data means it is worked out. fixedPanelSize reads w, h, category,
    // style, seriesId, typeKey and sizeCode from `p`, so this step has to stay below the lines
    // that set them.
    if (sizeMm == 0) sizeMm = fixedPanelSize(p, at);
    p["fixedPanel"] = Json{{"at", at}, {"size", mmValue(sizeMm)}};
  }
  copyIfPresent(p, "use", series);
  copyIfPresent(p, "group", series);
  p["frameColours"] = member(series, "frameColours");
  p["frameColoursIn"] = member(series, "frameColoursIn");
  copyIfPresent(p, "coldRegion", series);
  copyIfPresent(p, "glazing", series);
  copyIfPresent(p, "tategu", type);
  copyIfPresent(p, "slideFit", type);
  // A url that mayOpenUrl refuses is left out of the record.
  if (std::string url = textField(series, "url"); mayOpenUrl(url)) p["url"] = url;
  p["notes"] = notesOf(series, type, typical);
  return p;
}

// Products generated from their ids, kept while the program runs. Only products are kept, and
// only up to a bound well above the catalogue's size: ids come from files and tool arguments,
// and a permit code names any of some 600,000 sizes.
constexpr std::size_t productCacheLimit = 4096;
struct ProductCache {
  std::mutex mutex;
  // std::less<> lets find() take a string_view without building a string first.
  std::map<std::string, std::optional<Json>, std::less<>> byId;
};
ProductCache& productCache() {
  static ProductCache cache;
  return cache;
}

// Gives nullopt at the first part of the id that does not fit. Under the "permit" rule the size
// "11909" splits into "119" and "09" and gives a product of 1190 × 900 mm.
std::optional<Json> generate(std::string_view id) {
  auto parts = parseProductId(id);
  if (!parts) return std::nullopt;
  const Json* series = catalogSeriesById(parts->series);
  if (!series) return std::nullopt;
  const Json* type = typeOf(*series, parts->type);
  if (!type) return std::nullopt;
  std::string w, h;
  if (textField(*series, "rule") == "mm") {
    const auto x = parts->size.find('x');
    // The split is at the first "x"; a second one stays in `h` and is refused by allDigits.
    if (x == std::string::npos) return std::nullopt;
    w = parts->size.substr(0, x);
    h = parts->size.substr(x + 1);
    if (!allDigits(w) || !allDigits(h)) return std::nullopt;
  } else {
    // Five digits are a three-digit width and a two-digit height; six digits leave a three-digit
    // height, which sizeCodeMm scales differently.
    if (!allDigits(parts->size) || (parts->size.size() != 5 && parts->size.size() != 6))
      return std::nullopt;
    w = parts->size.substr(0, 3);
    h = parts->size.substr(3);
  }
  // A well-formed id is not enough: without this check, sizes the type does not offer would become
  // products.
  if (!offers(*series, *type, w, h)) return std::nullopt;
  Json p = makeProduct(*series, *type, w, h);
  if (p.is_null()) return std::nullopt;
  return p;
}

// Takes notes as a single text or as a list, where entries that are not texts are skipped.
std::string joinedNotes(const Json& notes) {
  if (notes.is_string()) return notes.get<std::string>();
  std::string out;
  for (const Json& n : notes.is_array() ? notes : Json::array())
    if (n.is_string()) out += (out.empty() ? "" : " ") + n.get<std::string>();
  return out;
}

// The text a product is searched in: maker, series, short name, type abbreviation and code,
// size code, name, code, the notes when the product has no type code, and the category.
std::string searchText(const Json& product) {
  // The space after each field keeps a search word from matching across the end of one field and
  // the start of the next.
  std::string text;
  for (const char* key : {"maker", "series", "seriesShort", "typeAbbr", "typeCode", "makerCode",
                          "sizeCode", "name", "code"})
    if (std::string v = textField(product, key); !v.empty()) text += v + " ";
  if (textField(product, "typeCode").empty()) text += joinedNotes(member(product, "notes")) + " ";
  text += textField(product, "category");
  return searchFolded(text);
}

struct SearchIndex {
  std::vector<std::string> texts;  // one per product of allBuiltInProducts()
};
// Folding runs the ICU normaliser on each text, so it is done once for the fixed built-in list.
// texts[i] belongs to product i, so this loop must keep the list's order and skip nothing.
const SearchIndex& searchIndex() {
  static const SearchIndex index = [] {
    SearchIndex built;
    const auto& products = allBuiltInProducts();
    built.texts.reserve(products.size());
    for (const Json& p : products) built.texts.push_back(searchText(p));
    return built;
  }();
  return index;
}

// Splits at white space by bytes. Folding has already turned the full-width space into an ordinary
// one, so a Japanese query splits there too.
std::vector<std::string> words(const std::string& folded) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < folded.size()) {
    while (i < folded.size() && std::isspace(static_cast<unsigned char>(folded[i]))) ++i;
    std::size_t j = i;
    while (j < folded.size() && !std::isspace(static_cast<unsigned char>(folded[j]))) ++j;
    if (j > i) out.push_back(folded.substr(i, j - i));
    i = j;
  }
  return out;
}

// With no words this is true, so a blank query lists everything that passes the category and maker
// filters.
bool containsAll(const std::string& text, const std::vector<std::string>& ws) {
  return std::all_of(ws.begin(), ws.end(),
                     [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

// Anything but an array counts as no products, so callers can loop without a check.
const Json& projectProducts(const Project& project) {
  static const Json none = Json::array();
  const Json& list = member(project.get("catalog"), "products");
  return list.is_array() ? list : none;
}

// A style text the catalogue does not know, read by its words.
std::string styleByWords(const std::string& text, const std::string& kind) {
  // The first match wins, so the order matters: "double sliding" gives "sliding", not "double".
  // Folding lets "FIX" and full-width letters match as well.
  const std::string lower = searchFolded(text);
  if (lower.find("slid") != std::string::npos || lower.find("引") != std::string::npos)
    return "sliding";
  if (lower.find("fix") != std::string::npos) return "fixed";
  if (lower.find("double") != std::string::npos || lower.find("両開") != std::string::npos)
    return "double";
  if (lower.find("親子") != std::string::npos) return "parent-child";
  if (lower.find("shutter") != std::string::npos) return "shutter";
  return kind == "door" ? "single" : "casement";
}

// A product without glazing options has no rows, so the answer is false and applyProduct drops the
// opening's glass.
bool glazingHasRow(const Json& options, const std::string& rowId) {
  for (const Json& row : member(options, "rows"))
    if (textField(row, "id") == rowId) return true;
  return false;
}

// The test also covers a value that is not an object, on which erase alone would throw.
void erase(Json& record, const char* key) {
  if (record.contains(key)) record.erase(key);
}

}  // namespace

// ---- ids and products ----

std::optional<ProductIdParts> parseProductId(std::string_view id) {
  // Exactly two "~" and three non-empty parts are required. Only the form is checked here; whether
  // the product exists is decided in generate().
  const auto first = id.find('~');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = id.find('~', first + 1);
  if (second == std::string_view::npos || id.find('~', second + 1) != std::string_view::npos)
    return std::nullopt;
  ProductIdParts parts{std::string(id.substr(0, first)),
                       std::string(id.substr(first + 1, second - first - 1)),
                       std::string(id.substr(second + 1))};
  if (parts.series.empty() || parts.type.empty() || parts.size.empty()) return std::nullopt;
  return parts;
}

// The lock is not held while a product is generated, so two threads may build the same one;
// emplace then keeps the first, and both are equal because the data is fixed. An id that gives no
// product is tried anew on each call. At the limit products are still returned, just not kept.
std::optional<Json> builtInProduct(std::string_view id) {
  ProductCache& cache = productCache();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.byId.find(id); it != cache.byId.end()) return it->second;
  }
  auto product = generate(id);
  std::lock_guard lock(cache.mutex);
  if (product && cache.byId.size() < productCacheLimit) cache.byId.emplace(std::string(id), product);
  return product;
}

// The project's own products are looked through first, so one of them hides a built-in product
// with the same id.
std::optional<Json> findProduct(const Project& project, std::string_view id) {
  if (id.empty()) return std::nullopt;
  for (const Json& p : projectProducts(project))
    if (p.is_object() && textField(p, "id") == id) return p;
  return builtInProduct(id);
}

// The array does not change after loading, which is why catalogSeriesById and typeOf can hand out
// pointers into it.
const Json& catalogSeries() {
  static const Json series = loadSeries();
  return series;
}

const Json* catalogSeriesById(std::string_view id) {
  for (const Json& s : catalogSeries())
    if (textField(s, "id") == id) return &s;
  return nullptr;
}

// Covers the listed sizes only. A permit code outside the type's `widths` and `heights` can still
// be found by its id, but does not appear here or in the search. An unknown series or type gives
// an empty list.
std::vector<Json> productsOfType(std::string_view seriesId, std::string_view typeKey) {
  std::vector<Json> out;
  const Json* series = catalogSeriesById(seriesId);
  const Json* type = series ? typeOf(*series, typeKey) : nullptr;
  if (!type) return out;
  const Json& avail = member(*type, "avail");
  for (const Json& wc : member(*type, "widths")) {
    const std::string w = codeText(wc);
    const Json& heights = avail.is_object() ? member(avail, w.c_str()) : member(*type, "heights");
    for (const Json& hc : heights.is_array() ? heights : Json::array())
      if (auto p = builtInProduct(textField(*series, "id") + "~" + std::string(typeKey) + "~" +
                                  sizePart(*series, w, codeText(hc))))
        out.push_back(std::move(*p));
  }
  return out;
}

// The order is series, type, width, height, and searchIndex relies on the positions. Building the
// list also puts its products into the id cache, up to the limit there.
const std::vector<Json>& allBuiltInProducts() {
  static const std::vector<Json> all = [] {
    std::vector<Json> products;
    for (const Json& series : catalogSeries())
      for (const Json& type : member(series, "types"))
        for (Json& p : productsOfType(textField(series, "id"), textField(type, "key")))
          products.push_back(std::move(p));
    return products;
  }();
  return all;
}

// Codes in mm and permit codes are computed directly: permit width "119" is 1190 mm and height
// "09" is 900 mm. For other rules the series' own table comes first, then the common table, then a
// formula.
std::optional<double> sizeCodeMm(const Json& series, std::string_view code, bool width) {
  if (!allDigits(code)) return std::nullopt;
  const double n = std::stod(std::string(code));
  const std::string rule = textField(series, "rule");
  if (rule == "mm") return n;
  if (rule == "permit") return width ? n * 10 : n * 100;
  const std::string key(code);
  for (const Json* table : {&member(series, width ? "wMm" : "hMm"),
                            &member(common(), width ? "nominalWidths" : "nominalHeights")})
    if (auto it = table->find(key); it != table->end() && it->is_number()) return it->get<double>();
  // For codes in neither table: width "074" gives 74 × 10 + 40 = 780. Height "09" gives 9 × 100 +
  // 70 = 970, while the three-digit "133" counts in tens and gives 133 × 10 + 70 = 1400.
  if (width) return n * 10 + 40;
  return code.size() == 3 ? n * 10 + 70 : n * 100 + 70;
}

// ---- permit window-list codes ----

std::optional<PermitCode> readPermitCode(std::string_view code) {
  // Folding makes full-width input readable, but it also lowers the case, so letters are raised
  // again to suit the pattern. White space is dropped wherever it stands.
  std::string text;
  for (char c : searchFolded(code))
    if (!std::isspace(static_cast<unsigned char>(c)))
      text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // "TF11909(L)(X)" reads as type TF, width 1190, height 900, hand L and shape X. A first bracket
  // holding just L or R is the hand; with other content it is the shape, and the hand stays empty.
  static const std::regex pattern(
      R"(^(T/F|TF|CF|T|F|C)(\d{3})(\d{2})(\((L|R)\))?(\(([^()]*)\))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) return std::nullopt;
  // A zero width or height is no window ("F08000"): the catalogue has no product for it.
  if (m[2] == "000" || m[3] == "00") return std::nullopt;
  static const std::map<std::string, std::string> keys{{"T/F", "t-f"}, {"TF", "tf"}, {"CF", "cf"},
                                                       {"T", "t"},     {"F", "f"},   {"C", "c"}};
  PermitCode read;
  read.type = m[1];
  read.typeKey = keys.at(read.type);
  read.width = std::stod(m[2]) * 10;
  read.height = std::stod(m[3]) * 100;
  read.hand = m[5];
  read.shape = m[7];
  // The digits are taken as text, not from the numbers above, to keep leading zeros: generate()
  // splits the size by position.
  read.productId = "permit-resin~" + read.typeKey + "~" + std::string(m[2]) + std::string(m[3]);
  return read;
}

std::optional<std::string> permitProductId(std::string_view code) {
  auto read = readPermitCode(code);
  if (!read) return std::nullopt;
  return read->productId;
}

// ---- search ----

std::string searchFolded(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // If ICU cannot supply the normaliser, its pointer is not touched and the text is only
  // lower-cased.
  auto normalise = [&] {
    if (!U_SUCCESS(status)) return;
    icu::UnicodeString normalised = nfkc->normalize(s, status);
    if (U_SUCCESS(status)) s = normalised;
  };
  normalise();
  // The root locale makes "I" become "i" everywhere; Turkish rules would give a dotless letter and
  // break matches.
  s.toLower(icu::Locale::getRoot());
  // Lower case can leave marks out of canonical order ("İ" becomes "i" + U+0307 before a mark
  // of a lower class), so the text is normalised again: folding a folded text changes nothing.
  normalise();
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::vector<Json> searchProducts(const Project& project, std::string_view query,
                                 std::string_view category, std::string_view maker,
                                 std::size_t limit, std::size_t* total) {
  // The category has to be equal after folding, while the maker may be just a part of the name.
  // Each query word must occur somewhere in the product's text, in any order.
  const std::vector<std::string> ws = words(searchFolded(query));
  const std::string wantCategory = searchFolded(category);
  const std::string wantMaker = searchFolded(maker);
  std::vector<Json> found;
  std::size_t matched = 0;
  auto consider = [&](const Json& p, const std::string& text) {
    if (!wantCategory.empty() && searchFolded(textField(p, "category")) != wantCategory) return;
    if (!wantMaker.empty() &&
        searchFolded(textField(p, "maker")).find(wantMaker) == std::string::npos)
      return;
    if (!containsAll(text, ws)) return;
    // Counting goes on after `limit` is reached, so `total` gives the number of matches and not
    // the number returned.
    ++matched;
    if (found.size() < limit) found.push_back(p);
  };
  // Project products come first and so take up the limit first. Their texts are folded on each
  // call, since a project's list can change, unlike the built-in one.
  for (const Json& p : projectProducts(project))
    if (p.is_object()) consider(p, searchText(p));
  const auto& products = allBuiltInProducts();
  const auto& texts = searchIndex().texts;
  for (std::size_t i = 0; i < products.size(); ++i) consider(products[i], texts[i]);
  if (total) *total = matched;
  return found;
}

// ---- sizes, glazing, prices ----

double fixedPanelSize(const Json& product, std::string_view at, std::optional<double> given) {
  // Sizes are read from w and h or, failing that, from width and height, so records with either
  // naming work.
  const double w = numberField(product, "w", numberField(product, "width", 0));
  const double h = numberField(product, "h", numberField(product, "height", 0));
  const std::string seriesId = textField(product, "seriesId");
  const bool ewOrPermit = seriesId == "lixil-ew" || seriesId == "permit-resin";
  const bool door = textField(product, "category") == "door";
  if (at == "middle") {
    // Up to a width of 1000 the panel is a fifth of it; above that it is what 800 mm leaves: 1690
    // gives 890. The clamp holds it to four fifths, so 5000 gives 4000 and not 4200. `given`
    // counts only for this position.
    const double size = given ? *given : std::max(0.2 * w, w - 800);
    return std::clamp(size, 0.0, 0.8 * w);
  }
  // At a height of 1800 the two special series give 1800 - 1258 = 542, others round(0.35 × 1800) =
  // 630. Heights up to 1658 use the share in every series.
  if (at == "below" || at == "above")
    return ewOrPermit && h > 1658 ? h - 1258 : std::round(0.35 * h);
  // This is the size of each side panel: a door 1690 wide gives (1690 - 924) / 2 = 383, and one of
  // 1100 gets the minimum of 150 instead of 88.
  if (at == "both") return door ? std::max(150.0, std::round((w - 924) / 2)) : std::round(w / 3);
  if (at == "right") {
    // The EW and permit TF units: the operable sash keeps its width, the fixed light takes the
    // rest.
    if (ewOrPermit && textField(product, "typeKey") == "tf")
      return textField(product, "sizeCode").substr(0, 3) == "119" ? w - 388 : w - 528;
    // A single-slide door 1644 wide gives 1644 - 904 = 740. Another door of 1240 gives 316, and
    // narrow ones get at least 250.
    if (door)
      return textField(product, "style") == "single-slide" ? w - std::round(0.55 * w)
                                                           : std::max(250.0, w - 924);
  }
  // Half the width serves the remaining cases: other positions, and windows with the panel at the
  // right that are not the tf type above.
  return std::round(w / 2);
}

const Json& glazingOptions(const Json& product) {
  static const Json none;
  const std::string set = textField(product, "glazing");
  if (set.empty()) return none;
  // The sets are completed once with the common `obscure` entry and kept, so the returned
  // reference stays valid. A product that names no set or an unknown one gets null.
  static const Json options = [] {
    Json all = Json::object();
    for (const auto& [id, glazing] : member(common(), "glazingSets").items()) {
      Json o = glazing;
      o["obscure"] = member(common(), "obscure");
      all[id] = std::move(o);
    }
    return all;
  }();
  return member(options, set.c_str());
}

std::optional<double> windowUWithGlazing(const Json& product, std::string_view rowId) {
  const Json& options = glazingOptions(product);
  const Json* row = nullptr;
  const Json* base = nullptr;
  const std::string baseId = textField(options, "base");
  for (const Json& r : member(options, "rows")) {
    if (textField(r, "id") == rowId) row = &r;
    if (textField(r, "id") == baseId) base = &r;
  }
  // A whole-window value on the row wins, even when the product has no U-value of its own.
  if (row && member(*row, "uWindow").is_number()) return member(*row, "uWindow").get<double>();
  const Json& u = member(product, "uValue");
  if (!u.is_number()) return std::nullopt;
  // Without glass values for both the row and the base there is no difference to apply, so the
  // product's value stands unchanged.
  if (!row || !base || !member(*row, "uGlass").is_number() || !member(*base, "uGlass").is_number())
    return u.get<double>();
  // Shifts the product's value by three quarters of the glass difference: 1.6 with glass 1.1
  // against a base of 1.5 gives 1.6 - 0.3 = 1.3.
  const double value = u.get<double>() + 0.75 * (member(*row, "uGlass").get<double>() -
                                                 member(*base, "uGlass").get<double>());
  return std::round(value * 100) / 100;
}

// An entry is a bare number or an object with its own `asOf`; where that is empty the file's date
// applies. Any other entry counts as no price.
std::optional<ListPrice> listPrice(std::string_view productId) {
  const Json& file = dataFile("catalog-prices.json");
  const Json& entry = member(member(file, "prices"), std::string(productId).c_str());
  if (entry.is_number()) return ListPrice{entry.get<double>(), textField(file, "asOf")};
  if (entry.is_object() && member(entry, "price").is_number()) {
    std::string asOf = textField(entry, "asOf");
    return ListPrice{member(entry, "price").get<double>(),
                     asOf.empty() ? textField(file, "asOf") : asOf};
  }
  return std::nullopt;
}

bool mayOpenUrl(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  if (url.find_first_of(" \t\r\n\"<>\\") != std::string_view::npos) return false;
  return startsWith("https://") || startsWith("http://");
}

// ---- applying ----

void applyProduct(Json& opening, const Json& product) {
  // The category is checked before anything is written, so a call that throws leaves the opening
  // as it was.
  const std::string category = textField(product, "category");
  if (category != "window" && category != "door")
    throw std::invalid_argument(textField(product, "name") + " is a " +
                                (category.empty() ? "product" : category) +
                                ", not a window / door.");
  const std::string kind = textField(opening, "kind");
  opening["productId"] = textField(product, "id");
  std::string code = textField(product, "code");
  opening["product"] = Json{{"maker", textField(product, "maker")},
                            {"code", code.empty() ? textField(product, "series") : code}};
  const Json& w =
      member(product, "w").is_number() ? member(product, "w") : member(product, "width");
  const Json& h =
      member(product, "h").is_number() ? member(product, "h") : member(product, "height");
  // A product without a numeric size leaves the opening's own size in place.
  if (w.is_number()) setNumber(opening, "width", w.get<double>());
  if (h.is_number()) setNumber(opening, "height", h.get<double>());

  if (std::string style = textField(product, "style"); !style.empty()) {
    // Only a style without a known Japanese name is guessed from its words. If the opening's kind
    // does not allow the result, the old style stays.
    if (styleJa(style).empty()) style = styleByWords(style, kind);
    if (styleAllowed(kind, style)) opening["style"] = style;
  }
  // Removed when the new product has none, so that a panel from the product before does not
  // remain; `uValue` below works the same way.
  if (const Json& fixed = member(product, "fixedPanel"); fixed.is_object())
    opening["fixedPanel"] = fixed;
  else
    erase(opening, "fixedPanel");
  if (kind == "door") copyIfPresent(opening, "use", product);
  if (const Json& u = member(product, "uValue"); u.is_number())
    opening["uValue"] = u;
  else
    erase(opening, "uValue");

  // The chosen glass stays if the new product's glazing set still has its row.
  if (const Json& glass = member(opening, "glass"); glass.is_object()) {
    if (!glazingHasRow(glazingOptions(product), textField(glass, "row"))) erase(opening, "glass");
  }

  // Read back from the opening, because the product's style may have been refused above; the steps
  // below follow the style really in force.
  const std::string style = textField(opening, "style");
  if (kind == "door") {
    if (const Json& tategu = member(product, "tategu"); tategu.is_object()) {
      // The product's keys win and the opening's fill the gaps: {a: 1} over {a: 2, b: 3} gives {a:
      // 1, b: 3}. `old` points into the opening, so the merge is made in a copy and assigned
      // afterwards.
      Json next = tategu;
      // Paper and other choices made on the opening stay.
      if (const Json& old = member(opening, "tategu"); old.is_object())
        for (const auto& [key, value] : old.items())
          if (!next.contains(key)) next[key] = value;
      opening["tategu"] = std::move(next);
    } else {
      erase(opening, "tategu");
    }
    if (style == "single-slide") {
      // Without a text for `slideFit`, the opening's value is removed only if the product has a
      // `typeKey`, as generated ones do. Other products leave it alone.
      if (const Json& fit = member(product, "slideFit"); fit.is_string())
        opening["slideFit"] = fit;
      else if (product.contains("typeKey"))
        erase(opening, "slideFit");
    }
  }

  // A door of style "opening" keeps its shape and casing fields but loses `leaf`; other doors lose
  // the former and keep `leaf`.
  const bool plain = kind == "door" && style == "opening";
  const std::string typeKey = textField(product, "typeKey");
  // The shape kind is what follows the five characters of "ikei-". A shape of the same kind is
  // kept with its edits; otherwise a default one is made from the width and height, which
  // therefore have to be set before this.
  if (kind == "window" && typeKey.rfind("ikei-", 0) == 0) {
    const std::string shapeKind = typeKey.substr(5);
    if (textField(member(opening, "shape"), "kind") != shapeKind)
      opening["shape"] = defaultShape(shapeKind, numberField(opening, "width", 0),
                                      numberField(opening, "height", 0));
    opening["style"] = "fixed";
  } else if (!plain) {
    erase(opening, "shape");
  }
  if (plain) {
    erase(opening, "leaf");
  } else if (kind == "door") {
    erase(opening, "casing");
    erase(opening, "casingColour");
    erase(opening, "headLine");
  }
}

}  // namespace harv
