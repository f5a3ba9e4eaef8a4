/*
 * Serves the topics of guide.json as text, by two routes that end in the same topic lookup. The
 * tool route, answer, is forgiving: it tidies the argument and replies to an unknown topic with
 * the list of ids. The resource route, resourceText, is strict and returns nullopt for anything
 * but an exact address. The topics are only read, so calls may come in any order.
 */
#include "workspace/tools/guide.hpp"

#include <algorithm>
#include <cctype>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/doc/text.hpp"

namespace harv {

// topics_ is a reference, so the data behind dataFile must outlive this object.
Guide::Guide() : topics_(dataFile("guide.json")) {}

const Json* Guide::find(const std::string& id) const {
  for (const Json& t : topics_)
    if (t["id"] == id) return &t;
  return nullptr;
}

std::string Guide::index() const {
  std::string out =
      "Harvelo modelling guide v1.0 (tools v1.1). Read \"start\" first, then the topic of the step you are on.\n";
  for (const Json& t : topics_) out += "- " + t["id"].get<std::string>() + ": " + t["title"].get<std::string>() + "\n";
  out += "Read one: guide {\"topic\": \"<id>\"} (or the resource harvelo://guide/<id>).";
  return out;
}

std::string Guide::body(const Json& t) const {
  // A topic holds either ready text or a worked example; without text, the example's brief and
  // calls must be there.
  if (t.contains("text")) return t["text"].get<std::string>();
  const Json& ex = t["example"];
  std::string out = ex["brief"].get<std::string>() +
                    "\n\nCalls (in order; ids come back in the answers but are not needed here):\n";
  int n = 0;
  for (const Json& c : ex["calls"]) {
    out += std::to_string(++n) + ". " + c["tool"].get<std::string>() + " " + writeJson(c["args"], 0) + "\n";
    if (c.contains("note")) out += "   — " + c["note"].get<std::string>() + "\n";
  }
  // Trailing newlines are stripped afterwards, so the text ends the same with or without a
  // closing.
  if (ex.contains("closing") && !ex["closing"].get<std::string>().empty()) out += "\n" + ex["closing"].get<std::string>();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::optional<std::string> Guide::topic(const std::string& id) const {
  const Json* t = find(id);
  if (!t) return std::nullopt;
  return "# " + (*t)["title"].get<std::string>() + " (guide v1.0)\n\n" + body(*t);
}

std::string Guide::answer(const std::string& arg) const {
  const std::string id = lowerAscii(trimmed(arg));
  // Relies on a topic with the id "start" in the data; without it the dereference has no value.
  if (id.empty()) return index() + "\n\n" + *topic("start");
  if (auto t = topic(id)) return *t;
  std::string ids;
  for (const Json& t : topics_) ids += (ids.empty() ? "" : ", ") + t["id"].get<std::string>();
  // Quotes the argument as typed, not the trimmed lower-case id that was looked up.
  return "No guide topic \"" + arg + "\". Topics: " + ids + ".";
}

Json Guide::resources() const {
  Json list = Json::array();
  list.push_back(Json{{"uri", "harvelo://guide"},
                      {"name", "guide"},
                      {"title", "Harvelo modelling guide"},
                      {"description", "Index of the guide topics; read start first."},
                      {"mimeType", "text/markdown"}});
  for (const Json& t : topics_) {
    const std::string id = t["id"], title = t["title"];
    list.push_back(Json{{"uri", "harvelo://guide/" + id},
                        {"name", "guide-" + id},
                        {"title", title},
                        {"description", "Guide topic: " + title},
                        {"mimeType", "text/markdown"}});
  }
  return list;
}

std::optional<std::string> Guide::resourceText(const std::string& uri) const {
  if (uri == "harvelo://guide") return index();
  // "harvelo://guide/<id>", checked by hand: std::regex recurses once per character and a
  // long URI would exhaust the stack.
  const std::string prefix = "harvelo://guide/";
  // A length equal to the prefix means an empty id, which is rejected as well.
  if (uri.size() <= prefix.size() || uri.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string id = uri.substr(prefix.size());
  if (id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) return std::nullopt;
  return topic(id);
}

}  // namespace harv
