#include "workspace/doc/project_file.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/project_text.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/text.hpp"

namespace harv {
namespace {

ProjectLoadPasses& passes() {
  static ProjectLoadPasses p;
  return p;
}

// Upgrades from an older schema by one version each; empty while the schema is 1.
using Migration = std::function<Json(Json)>;
const std::vector<std::pair<int, Migration>>& migrations() {
  static const std::vector<std::pair<int, Migration>> m;
  return m;
}

std::string schemaText(const Json& v) { return writeJson(v, 0); }

// nlohmann's messages start with "[json.exception.parse_error.101] "; the user needs the rest.
std::string parseMessage(const std::string& what) {
  if (!what.empty() && what[0] == '[') {
    auto close = what.find("] ");
    if (close != std::string::npos) return what.substr(close + 2);
  }
  return what;
}

// ---- reading ----

// The text of a project file read in one pass, in time linear in its length. The elements are
// read straight into values of their own, and every record checks its keys for repeats with
// one hashed pass when it closes: nlohmann's ordered objects look each new key up among the
// keys before it, which made a file of n elements cost n². The reader takes exactly the
// JSON nlohmann's parser takes and gives the same values (positive whole numbers unsigned,
// negative ones signed, the rest double; a repeated key keeps its first place and its last
// value). Whatever it does not read, errors included, is left to nlohmann for its message.
//
// It also notes which elements are written exactly as the writer writes them (layout,
// escapes, numbers), so that their text can be kept and saved again without formatting.
struct ReadProject {
  Json record;  // the whole value; with `elementsApart`, "elements" holds null
  bool elementsApart = false;
  std::vector<std::pair<std::string, JsonPtr>> elements;
  std::vector<std::string_view> texts;  // per element: its text when in the written form, else empty
};

class ProjectReader {
 public:
  struct NotRead {};

  explicit ProjectReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Throws NotRead.
  ReadProject read() {
    ReadProject out;
    if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;  // as nlohmann does
    skip();
    if (peek() == '{')
      record(out);
    else
      value(out.record, 0);
    skip();
    if (p_ != end_) throw NotRead{};
    return out;
  }

 private:
  using Members = Json::object_t::Container;

  char peek() const { return p_ < end_ ? *p_ : '\0'; }
  void expect(char c) {
    if (peek() != c) throw NotRead{};
    ++p_;
  }
  void skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // Skips white space; inside an element, notes whether it is the writer's: nothing (-1), one
  // space (-2), or a line feed and `indent` levels of two spaces.
  void space(int indent) {
    const char* start = p_;
    skip();
    if (!tracking_ || !written_) return;
    const std::string_view run(start, static_cast<std::size_t>(p_ - start));
    if (indent == -1)
      written_ = run.empty();
    else if (indent == -2)
      written_ = run == " ";
    else
      written_ = run.size() == static_cast<std::size_t>(1 + 2 * indent) && run[0] == '\n' &&
                 run.find_first_not_of(' ', 1) == std::string_view::npos;
  }

  // The top-level record: as `object`, with the elements read apart.
  void record(ReadProject& out) {
    out.record = Json::object();
    if (empty('}', 0)) return;
    auto& members = static_cast<Members&>(out.record.get_ref<Json::object_t&>());
    for (;;) {
      std::string key = keyText();
      members.emplace_back(std::move(key), Json());
      if (members.back().first == "elements") {
        out.elements.clear();
        out.texts.clear();
        out.elementsApart = peek() == '{';
        if (out.elementsApart)
          elements(out);
        else
          value(members.back().second, 1);
      } else {
        value(members.back().second, 1);
      }
      if (!next('}', 0)) break;
    }
    keepFirstPlaceLastValue(members);
  }

  void elements(ReadProject& out) {
    if (empty('}', 1)) return;
    for (;;) {
      std::string key = keyText();
      Json element;
      tracking_ = written_ = true;
      const char* start = p_;
      value(element, 2);
      tracking_ = false;
      out.elements.emplace_back(std::move(key), std::make_shared<const Json>(std::move(element)));
      out.texts.push_back(written_ ? std::string_view(start, static_cast<std::size_t>(p_ - start)) : "");
      if (!next('}', 1)) break;
    }
    if (keepFirstPlaceLastValue(out.elements)) out.texts.clear();
  }

  // After a member or item at `depth`: true after a comma (another follows), false after `close`.
  bool next(char close, int depth) {
    const char* start = p_;
    skip();
    if (peek() == ',') {
      if (p_ != start) written_ = false;
      ++p_;
      space(depth + 1);
      return true;
    }
    p_ = start;
    space(depth);
    expect(close);
    return false;
  }

  // True when the container at p_ is empty (and then past it).
  bool empty(char close, int depth) {
    ++p_;
    const char* start = p_;
    skip();
    if (peek() == close) {
      if (p_ != start) written_ = false;
      ++p_;
      return true;
    }
    p_ = start;
    space(depth + 1);
    return false;
  }

  std::string keyText() {
    expect('"');
    std::string key = text();
    space(-1);
    expect(':');
    space(-2);
    return key;
  }

  void value(Json& out, int depth) {
    switch (peek()) {
      case '{': object(out, depth); return;
      case '[': array(out, depth); return;
      case '"':
        ++p_;
        out = text();
        return;
      case 't': literal("true"); out = true; return;
      case 'f': literal("false"); out = false; return;
      case 'n': literal("null"); out = nullptr; return;
      default: number(out); return;
    }
  }

  void literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      throw NotRead{};
    p_ += word.size();
  }

  // Members are gathered on a stack shared by every level and moved into the record once
  // complete: a record's own storage would copy its values each time it grows (its pairs
  // hold a const key, so they cannot move).
  void object(Json& out, int depth) {
    out = Json::object();
    if (empty('}', depth)) return;
    const std::size_t base = stack_.size();
    for (;;) {
      std::string key = keyText();
      stack_.emplace_back(std::move(key), Json());
      Json member;
      value(member, depth + 1);
      stack_.back().second = std::move(member);
      if (!next('}', depth)) break;
    }
    auto& members = static_cast<Members&>(out.get_ref<Json::object_t&>());
    members.reserve(stack_.size() - base);
    for (std::size_t i = base; i < stack_.size(); ++i)
      members.emplace_back(std::move(stack_[i].first), std::move(stack_[i].second));
    stack_.resize(base);
    if (keepFirstPlaceLastValue(members)) written_ = false;
  }

  void array(Json& out, int depth) {
    out = Json::array();
    if (empty(']', depth)) return;
    auto& items = out.get_ref<Json::array_t&>();
    for (;;) {
      items.emplace_back();
      value(items.back(), depth + 1);
      if (!next(']', depth)) break;
    }
  }

  // A repeated key keeps the place of its first appearance and the value of its last, as
  // nlohmann's parser has it. True when a key was repeated.
  template <class Pair>
  static bool keepFirstPlaceLastValue(std::vector<Pair>& members) {
    if (members.size() < 2) return false;
    bool repeated = false;
    if (members.size() <= 16) {
      for (std::size_t i = 1; i < members.size() && !repeated; ++i)
        for (std::size_t j = 0; j < i && !repeated; ++j) repeated = members[i].first == members[j].first;
    } else {
      std::unordered_set<std::string_view> seen;
      seen.reserve(members.size());
      for (const Pair& m : members)
        if (!seen.insert(m.first).second) {
          repeated = true;
          break;
        }
    }
    if (!repeated) return false;
    std::unordered_map<std::string_view, std::size_t> place;
    std::vector<Pair> kept;
    for (Pair& m : members) {
      auto [it, added] = place.emplace(m.first, kept.size());
      if (added)
        kept.emplace_back(m.first, std::move(m.second));
      else
        kept[it->second].second = std::move(m.second);
    }
    members.swap(kept);
    return true;
  }

  // The text of a string after its opening quote, up to and past the closing one.
  std::string text() {
    std::string out;
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++p_;
      }
      out.append(run, p_);
      if (p_ == end_) throw NotRead{};
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return out;
      }
      if (c == '\\') {
        escape(out);
      } else if (c >= 0x80) {
        const std::size_t n = utf8Sequence();
        out.append(p_, n);
        p_ += n;
      } else {
        throw NotRead{};  // a control character
      }
    }
  }

  // The length of the well-formed UTF-8 sequence at p_ (RFC 3629: no overlong forms, no
  // surrogates, nothing past U+10FFFF).
  std::size_t utf8Sequence() const {
    auto at = [&](std::ptrdiff_t i) { return i < end_ - p_ ? static_cast<unsigned char>(p_[i]) : 0u; };
    auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    const unsigned c = at(0);
    if (in(c, 0xC2, 0xDF) && in(at(1), 0x80, 0xBF)) return 2;
    if (c == 0xE0 && in(at(1), 0xA0, 0xBF) && in(at(2), 0x80, 0xBF)) return 3;
    if ((in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) && in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF)) return 3;
    if (c == 0xED && in(at(1), 0x80, 0x9F) && in(at(2), 0x80, 0xBF)) return 3;
    if (c == 0xF0 && in(at(1), 0x90, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF)) return 4;
    if (in(c, 0xF1, 0xF3) && in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF)) return 4;
    if (c == 0xF4 && in(at(1), 0x80, 0x8F) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF)) return 4;
    throw NotRead{};
  }

  void escape(std::string& out) {
    ++p_;
    const char c = peek();
    ++p_;
    switch (c) {
      case '"': out += '"'; return;
      case '\\': out += '\\'; return;
      case '/': out += '/'; written_ = false; return;  // the writer leaves "/" as it is
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      default: throw NotRead{};
    }
    std::uint32_t cp = hex4();
    // The writer uses \u only for control characters without a short escape, in lower case.
    static const char* hex = "0123456789abcdef";
    const char lower[4] = {'0', '0', hex[(cp >> 4) & 15], hex[cp & 15]};
    if (cp >= 0x20 || cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' || cp == '\t' ||
        std::string_view(p_ - 4, 4) != std::string_view(lower, 4))
      written_ = false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) throw NotRead{};
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') throw NotRead{};
      p_ += 2;
      const std::uint32_t low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) throw NotRead{};
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::uint32_t hex4() {
    if (end_ - p_ < 4) throw NotRead{};
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        throw NotRead{};
    }
    return v;
  }

  void digits() {
    if (p_ == end_ || *p_ < '0' || *p_ > '9') throw NotRead{};
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  }

  void number(Json& out) {
    const char* start = p_;
    const bool negative = peek() == '-';
    if (negative) ++p_;
    if (peek() == '0')
      ++p_;
    else
      digits();
    bool whole = true;
    if (peek() == '.') {
      ++p_;
      digits();
      whole = false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++p_;
      if (peek() == '+' || peek() == '-') ++p_;
      digits();
      whole = false;
    }
    if (whole) {  // a whole number too large for 64 bits is read as a double, as nlohmann does
      if (negative) {
        std::int64_t v = 0;
        if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
          if (v == 0) written_ = false;  // "-0" is written "0"
          out = v;
          return;
        }
      } else {
        std::uint64_t v = 0;
        if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return;
        }
      }
    }
    double v = 0;
    auto r = std::from_chars(start, p_, v);
    if (r.ec != std::errc() || r.ptr != p_) throw NotRead{};  // out of range: nlohmann decides
    if (tracking_ && written_) written_ = formatNumber(v) == std::string_view(start, static_cast<std::size_t>(p_ - start));
    out = v;
  }

  const char* p_;
  const char* end_;
  std::vector<std::pair<std::string, Json>> stack_;
  bool tracking_ = false;  // inside an element
  bool written_ = false;   // the element so far is in the writer's form
};

// The text's value, read by the reader above or else by nlohmann's parser (which has the
// message of an error, and the last word should the two ever disagree).
ReadProject readText(std::string_view text) {
  try {
    return ProjectReader(text).read();
  } catch (const ProjectReader::NotRead&) {
  }
  ReadProject out;
  try {
    out.record = Json::parse(text);
  } catch (const Json::exception& e) {
    throw ProjectFileError("Not a Harvelo project (invalid JSON: " + parseMessage(e.what()) + ").");
  }
  return out;
}

// Puts elements read apart back into the record (for the migrations, which take records).
void joinElements(ReadProject& read) {
  if (!read.elementsApart) return;
  Json elements = Json::object();
  auto& entries = static_cast<Json::object_t::Container&>(elements.get_ref<Json::object_t&>());
  for (auto& [key, element] : read.elements) entries.emplace_back(std::move(key), *element);
  read.record["elements"] = std::move(elements);
  read.elements.clear();
  read.elementsApart = false;
}

// The project of a record whose elements were read apart. Each element value is taken as it is
// when its key is its id (as the program writes them); otherwise the record is made whole and
// read as such, the repair pass mending what disagrees.
Project projectFromParts(ReadProject& read) {
  const bool keyedById = std::all_of(read.elements.begin(), read.elements.end(), [](const auto& entry) {
    const Json& element = *entry.second;
    if (!element.is_object() || entry.first.empty()) return false;
    auto id = element.find("id");
    return id != element.end() && id->is_string() && id->template get_ref<const std::string&>() == entry.first;
  });
  if (!keyedById) {
    joinElements(read);
    return Project::fromJson(read.record);
  }
  read.record["elements"] = Json::object();
  Project p = Project::fromJson(read.record);
  for (auto& entry : read.elements) p = p.putElement(std::move(entry.second));
  return p;
}

}  // namespace

Project readProjectText(std::string_view text, ElementTexts* texts) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (jsonNestedDeeperThan(text))
    throw ProjectFileError("Not a Harvelo project (values nested more than " + std::to_string(kMaxJsonDepth) +
                           " levels deep).");
  ReadProject read = readText(text);
  Json& record = read.record;
  if (!record.is_object() || !record.contains("schema") || !record["schema"].is_number())
    throw ProjectFileError("Not a Harvelo project (missing schema).");
  if (record["schema"].get<double>() > CURRENT_SCHEMA)
    throw ProjectFileError("This project was saved by a newer Harvelo (schema " + schemaText(record["schema"]) +
                           "). Update the app to open it.");
  while (record["schema"].get<double>() < CURRENT_SCHEMA) {
    const Json schema = record["schema"];
    auto it = std::find_if(migrations().begin(), migrations().end(),
                           [&](const auto& m) { return schema.is_number_integer() && m.first == schema.get<int>(); });
    if (it == migrations().end()) throw ProjectFileError("No migration from schema " + schemaText(schema) + ".");
    joinElements(read);
    record = it->second(std::move(record));
  }
  for (const char* key : {"stories", "layers", "penSets", "fills", "materials", "buildUps"})
    if (!record.contains(key) || !record[key].is_array())
      throw ProjectFileError(std::string("Damaged project file: \"") + key + "\" is missing.");
  if (read.elementsApart) {
    if (texts && read.texts.size() == read.elements.size()) {
      std::vector<std::pair<JsonPtr, std::string>> kept;
      kept.reserve(read.elements.size());
      for (std::size_t i = 0; i < read.elements.size(); ++i)
        if (!read.texts[i].empty()) kept.emplace_back(read.elements[i].second, std::string(read.texts[i]));
      texts->fill(std::move(kept));
    }
    return projectFromParts(read);
  }
  if (!record.contains("elements") || !record["elements"].is_object())
    throw ProjectFileError("Damaged project file: \"elements\" is missing.");
  return Project::fromJson(record);
}

namespace {

// Written part by part from the project's own values, as writeJson would write toJson(); the
// elements through `write`.
template <class WriteElement>
std::string writeProject(const Project& project, WriteElement&& write) {
  // Without elements the record is small, and toJson knows whether it has "elements" at all.
  if (project.elementCount() == 0) return writeJson(project.toJson()) + "\n";
  const std::vector<std::string> ids = project.elementIds();
  const std::vector<JsonPtr> elements = project.elements();
  std::string out;
  bool first = true;
  for (const std::string& key : project.keys()) {  // "elements" at its place
    out += first ? "{\n  " : ",\n  ";
    first = false;
    appendJsonString(out, key);
    out += ": ";
    if (key != "elements") {
      appendJson(out, project.get(key), 2, 1);
      continue;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out += i == 0 ? "{\n    " : ",\n    ";
      appendJsonString(out, ids[i]);
      out += ": ";
      write(out, elements[i]);
    }
    out += "\n  }";
  }
  out += "\n}\n";
  return out;
}

}  // namespace

std::string serializeProject(const Project& project) {
  return writeProject(project, [](std::string& out, const JsonPtr& element) { appendJson(out, *element, 2, 2); });
}

std::string ElementTexts::serialize(const Project& project) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out =
      writeProject(project, [this](std::string& text, const JsonPtr& element) { append(text, element); });
  kept_ = std::move(used_);
  used_.clear();
  return out;
}

void ElementTexts::append(std::string& out, const JsonPtr& element) {
  auto same = [&](const Text& t) { return !t.owner.owner_before(element) && !element.owner_before(t.owner); };
  if (auto it = kept_.find(element.get()); it != kept_.end() && same(it->second)) {
    out += it->second.text;
    used_.insert(kept_.extract(it));
    return;
  }
  if (auto it = used_.find(element.get()); it != used_.end() && same(it->second)) {
    out += it->second.text;
    return;
  }
  Text t{element, {}};
  appendJson(t.text, *element, 2, 2);
  out += t.text;
  used_.insert_or_assign(element.get(), std::move(t));
}

void ElementTexts::fill(std::vector<std::pair<JsonPtr, std::string>> texts) {
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.clear();
  used_.clear();
  kept_.reserve(texts.size());
  for (auto& [element, text] : texts) kept_.insert_or_assign(element.get(), Text{element, std::move(text)});
}

std::size_t ElementTexts::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.size();
}

ElementTexts& savedElementTexts() {
  static ElementTexts texts;
  return texts;
}

Json checkProjectText(std::string_view text) { return readProjectText(text).toJson(); }

void setProjectLoadPasses(ProjectLoadPasses p) { passes() = std::move(p); }

Project normaliseLoaded(const Project& project) {
  return passes().normalise ? passes().normalise(project) : project;
}

ParsedProject parseProject(std::string_view text) {
  ParsedProject out{readProjectText(text, &savedElementTexts()), {}};
  if (passes().repair) out.project = passes().repair(out.project, out.repairs);
  if (passes().normalise) out.project = passes().normalise(out.project);
  return out;
}

std::string backupPathFor(const std::string& path) {
  if (endsWithNoCase(path, ".harv")) return path.substr(0, path.size() - 5) + ".bak.harv";
  return path + ".bak";
}

std::string tmpPathFor(const std::string& path) { return path + ".tmp"; }

bool isBackupPath(const std::string& path) {
  return endsWithNoCase(path, ".bak.harv") || endsWithNoCase(path, ".bak");
}

std::string proposedFileName(const std::string& projectName) {
  std::string name = trimmed(projectName);
  if (name.empty()) name = "project";
  std::string out;
  bool inRun = false;
  for (char c : name) {
    const bool bad = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    if (bad) {
      if (!inRun) out += '_';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out + ".harv";
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string repairNotice(const std::string& path, const std::vector<std::string>& repairs) {
  std::string first;
  for (std::size_t i = 0; i < repairs.size() && i < 2; ++i) first += (i ? "; " : "") + repairs[i];
  return fileNameOf(path) + " was damaged and has been repaired (" + std::to_string(repairs.size()) + "): " + first +
         ". Check it, then save.";
}

ProjectFiles::ProjectFiles(HostCommands& host, SettingsStore* settings) : host_(host), settings_(settings) {}

namespace {
Json projectFilter() {
  return Json::array({Json{{"name", "Harvelo project"}, {"extensions", Json::array({PROJECT_EXT})}}});
}
}  // namespace

OpenedProject ProjectFiles::finishOpen(const std::string& path, std::string_view text, bool record) {
  ParsedProject parsed = parseProject(text);
  OpenedProject out{parsed.project, path, parsed.repairs};
  if (!record) return out;
  lastRepairs_ = parsed.repairs;
  if (settings_ && !isBackupPath(path))
    settings_->addRecent(path, out.project.get("name").is_string() ? out.project.get("name").get<std::string>() : "",
                         out.project.get("id").is_string() ? out.project.get("id").get<std::string>() : "");
  for (auto& h : opened_) h(out.project, path);
  return out;
}

std::optional<OpenedProject> ProjectFiles::openProject() {
  Json picked = host_.call("dialog_open", Json{{"title", "Open Harvelo project"}, {"filters", projectFilter()}});
  if (!picked.is_string()) return std::nullopt;
  return openRecent(picked.get<std::string>());
}

OpenedProject ProjectFiles::openRecent(const std::string& path) {
  const std::string text = host_.call("fs_read_text", Json{{"path", path}}).get<std::string>();
  return finishOpen(path, text, true);
}

std::optional<OpenedProject> ProjectFiles::pickProject(const std::string& title) {
  Json picked = host_.call("dialog_open", Json{{"title", title}, {"filters", projectFilter()}});
  if (!picked.is_string()) return std::nullopt;
  const std::string path = picked.get<std::string>();
  return finishOpen(path, host_.call("fs_read_text", Json{{"path", path}}).get<std::string>(), false);
}

std::optional<std::string> ProjectFiles::saveProject(const Project& project, std::optional<std::string> path) {
  if (!path || path->empty()) {
    const std::string name = project.get("name").is_string() ? project.get("name").get<std::string>() : "";
    Json picked = host_.call("dialog_save", Json{{"title", "Save Harvelo project"},
                                                 {"filters", projectFilter()},
                                                 {"proposed", proposedFileName(name)}});
    if (!picked.is_string()) return std::nullopt;
    std::string chosen = picked.get<std::string>();
    if (!endsWithNoCase(chosen, ".harv")) chosen += ".harv";
    path = chosen;
  }
  const std::string target = *path;
  writeFile(project, target, true);
  if (settings_ && !isBackupPath(target))
    settings_->addRecent(target, project.get("name").is_string() ? project.get("name").get<std::string>() : "",
                         project.get("id").is_string() ? project.get("id").get<std::string>() : "");
  for (auto& h : saved_) h(project, target);
  return target;
}

void ProjectFiles::writeFile(const Project& project, const std::string& target, bool backUp) {
  const std::string text = savedElementTexts().serialize(project);
  const std::string backup = backupPathFor(target), tmp = tmpPathFor(target);
  host_.call("allow_paths", Json{{"paths", Json::array({target, backup, tmp})}});
  if (backUp) try {
      if (host_.call("fs_exists", Json{{"path", target}}).get<bool>())
        host_.call("fs_copy", Json{{"from", target}, {"to", backup}});
    } catch (const std::exception& e) {
      logLine(std::string("save: the backup copy failed: ") + e.what());
    }
  host_.call("fs_write_text", Json{{"path", tmp}, {"text", text}});
  try {
    host_.call("fs_rename", Json{{"from", tmp}, {"to", target}});
  } catch (const std::exception& e) {
    logLine(std::string("save: rename failed, writing in place: ") + e.what());
    host_.call("fs_write_text", Json{{"path", target}, {"text", text}});
    try {
      host_.call("fs_remove", Json{{"path", tmp}});
    } catch (const std::exception&) {
    }
  }
}

std::optional<double> ProjectFiles::fileSavedAt(const std::string& path) {
  try {
    Json st = host_.call("fs_stat", Json{{"path", path}});
    if (st.is_object() && st.contains("mtime") && st["mtime"].is_number()) return st["mtime"].get<double>();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace harv
