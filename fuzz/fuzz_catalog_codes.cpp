// Catalogue product ids and permit window-list codes, as project files and tool arguments give
// them: nothing throws; an id splits into parts that join back into it; a product found for an
// id carries that id and a positive size and is found again the same; a permit code that reads
// names a product of exactly its size, and that product's code reads back as its id; the search
// folding of a text, valid UTF-8 or not, folds to itself again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "workspace/doc/json.hpp"
#include "workspace/model/opening_catalog.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_catalog_codes: %s\ntext: \"%.*s\"\n%s\n", what,
               static_cast<int>(text.size()), text.data(), detail.c_str());
  std::abort();
}

std::string joined(const harv::ProductIdParts& parts) {
  return parts.series + "~" + parts.type + "~" + parts.size;
}

bool positiveSize(const harv::Json& product, const char* key) {
  auto it = product.find(key);
  return it != product.end() && it->is_number() && std::isfinite(it->get<double>()) &&
         it->get<double>() > 0;
}

void checkId(std::string_view text) {
  if (auto parts = harv::parseProductId(text); parts && joined(*parts) != text)
    fail("the parts of an id join into another text", text, joined(*parts));

  const std::optional<harv::Json> product = harv::builtInProduct(text);
  if (!product) return;
  if (!product->is_object() || product->value("id", std::string()) != text)
    fail("a product carries another id", text, product->dump());
  if (!positiveSize(*product, "w") || !positiveSize(*product, "h"))
    fail("a product has no positive size", text, product->dump());
  const auto parts = harv::parseProductId(text);
  if (!parts || parts->series != product->value("seriesId", std::string()) ||
      parts->type != product->value("typeKey", std::string()) ||
      parts->size != product->value("sizeCode", std::string()))
    fail("a product's series, type and size code are not its id's parts", text, product->dump());
  const std::optional<harv::Json> again = harv::builtInProduct(product->value("id", std::string()));
  if (!again || *again != *product)
    fail("a product's id finds another record", text, product->dump());
}

// Splits the input at its first two line breaks into series, type and size; an id built from
// parts that hold no '~' gives the parts back.
void checkBuiltId(std::string_view text) {
  const auto a = text.find('\n');
  if (a == std::string_view::npos) return;
  const auto b = text.find('\n', a + 1);
  if (b == std::string_view::npos) return;
  const harv::ProductIdParts parts{std::string(text.substr(0, a)),
                                   std::string(text.substr(a + 1, b - a - 1)),
                                   std::string(text.substr(b + 1))};
  if (parts.series.empty() || parts.type.empty() || parts.size.empty()) return;
  for (const std::string* part : {&parts.series, &parts.type, &parts.size})
    if (part->find('~') != std::string::npos) return;
  const auto back = harv::parseProductId(joined(parts));
  if (!back || back->series != parts.series || back->type != parts.type || back->size != parts.size)
    fail("an id built from parts does not give them back", text, joined(parts));
}

void checkPermitCode(std::string_view text) {
  const std::optional<harv::PermitCode> read = harv::readPermitCode(text);
  const std::optional<std::string> id = harv::permitProductId(text);
  if (read.has_value() != id.has_value() || (read && read->productId != *id))
    fail("the two readings of a permit code differ", text);
  if (!read) return;
  if (read->hand != "" && read->hand != "L" && read->hand != "R")
    fail("a permit code has an unknown hand", text, read->hand);
  const std::optional<harv::Json> product = harv::builtInProduct(read->productId);
  if (!product) fail("a permit code names no product", text, read->productId);
  if ((*product)["w"] != read->width || (*product)["h"] != read->height)
    fail("a permit code's product is not of the code's size", text, product->dump());
  // The product's own code ("TF 16013") is a permit code of the same product.
  const std::string code = product->value("code", std::string());
  if (harv::permitProductId(code) != read->productId)
    fail("a permit product's code does not read as its id", text, code);
}

void checkFolding(std::string_view text) {
  const std::string once = harv::searchFolded(text);
  const std::string twice = harv::searchFolded(once);
  if (twice != once) fail("folding a folded text changes it", text, once + "\n" + twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    checkId(text);
    checkBuiltId(text);
    checkPermitCode(text);
    checkFolding(text);
  } catch (const std::exception& e) {
    fail("an exception escaped", text, e.what());
  }
  return 0;
}
