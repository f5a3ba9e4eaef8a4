/*
 * Holds the program's settings as one JSON record and passes what enters it, from a file, the old
 * storage key or an edit, through repairSettings. SettingsStore::load fills the record; edits go
 * through update, which merges them, repairs the result and has schedule write it now or later.
 * The writing is done in save, which does nothing before load and stays off when a settings file
 * could not be read or set aside. Free functions format the licence lines of firms and designers.
 */
#include "workspace/doc/settings.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <regex>
#include <set>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

bool isText(const Json& r, const char* key) {
  auto it = r.find(key);
  return it != r.end() && it->is_string();
}

// Entries that are no object or fail `keep` are left out; the rest are copied whole, in their
// order. A `max` of 0 means no limit.
Json listOf(const Json& raw, const char* key, const std::function<bool(const Json&)>& keep, std::size_t max = 0) {
  Json out = Json::array();
  auto it = raw.find(key);
  if (it == raw.end() || !it->is_array()) return out;
  for (const Json& e : *it) {
    if (!e.is_object() || !keep(e)) continue;
    out.push_back(e);
    if (max && out.size() >= max) break;
  }
  return out;
}


std::string localStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d-%H%M%S", &tm);
  return buf;
}

Json yourFirm() {
  return Json{{"id", "firm-default"}, {"name", "Your firm"}, {"tagline", ""}, {"lines", ""}};
}

}  // namespace

// Builds a new record instead of mending the old one, so a key not handled here is lost at the
// next load or update; a new setting has to be added here to last. It also runs on its own output
// at each update, so it must leave valid values as they are.
Json repairSettings(const Json& rawIn) {
  const Json raw = rawIn.is_object() ? rawIn : Json::object();
  Json s = Json::object();
  s["firms"] = listOf(raw, "firms", [](const Json& f) { return isText(f, "id"); });
  std::string active = textField(raw, "activeFirm");
  // An active id that matches no firm falls back to the first firm, or to an empty text when there
  // are none.
  bool found = false;
  for (const Json& f : s["firms"]) found = found || f["id"] == active;
  s["activeFirm"] = found ? active : s["firms"].empty() ? std::string() : s["firms"][0]["id"].get<std::string>();
  s["userName"] = textField(raw, "userName");
  s["favorites"] = listOf(raw, "favorites", [](const Json& f) { return isText(f, "id") && isText(f, "tool"); });
  s["recent"] = listOf(raw, "recent", [](const Json& r) { return isText(r, "path"); }, 10);
  s["templates"] = listOf(raw, "templates", [](const Json& t) { return isText(t, "id"); });
  s["reopenLast"] = raw.contains("reopenLast") && raw["reopenLast"].is_boolean() ? raw["reopenLast"].get<bool>() : true;
  s["findSets"] = listOf(raw, "findSets", [](const Json& f) {
    return isText(f, "id") && f.contains("rows") && f["rows"].is_array();
  });
  // Where these flags are missing, a record with at least one firm counts as set up.
  const bool hasFirms = !s["firms"].empty();
  for (const char* key : {"firmSetupDone", "firmSetupAsked"})
    s[key] = raw.contains(key) && raw[key].is_boolean() ? raw[key].get<bool>() : hasFirms;
  if (raw.contains("mepOpensPlan") && raw["mepOpensPlan"] == true) s["mepOpensPlan"] = true;
  if (raw.contains("uiLang") && (raw["uiLang"] == "ja" || raw["uiLang"] == "en")) s["uiLang"] = raw["uiLang"];
  if (raw.contains("pricing") && raw["pricing"].is_object()) s["pricing"] = raw["pricing"];
  static const std::regex iconName("[a-z0-9-]{1,32}"), day("\\d{4}-\\d{2}-\\d{2}");
  if (isText(raw, "appIcon") && std::regex_match(raw["appIcon"].get<std::string>(), iconName))
    s["appIcon"] = raw["appIcon"];
  if (raw.contains("usageDays") && raw["usageDays"].is_array()) {
    Json days = Json::array();
    std::set<std::string> seen;
    // Keeps the first seven different days, in their order; a repeated or misshapen entry takes up
    // no place.
    for (const Json& d : raw["usageDays"])
      if (d.is_string() && std::regex_match(d.get<std::string>(), day) &&
          seen.insert(d.get<std::string>()).second && days.size() < 7)
        days.push_back(d);
    s["usageDays"] = days;
  }
  for (const char* key : {"supportPrompted", "freeNoticeSeen"})
    if (raw.contains(key) && raw[key] == true) s[key] = true;
  s["version"] = 2;
  return s;
}

// Joins the parts that are present with blanks: grade 一級, licenceBy 東京都 and licenceNo 12345 give
// "一級建築士 東京都登録 第12345号". The licence number may be a JSON number or a text.
std::string designerLine(const Json& d) {
  std::vector<std::string> parts;
  if (auto g = trimmed(textField(d, "grade")); !g.empty()) parts.push_back(g + "建築士");
  if (auto by = trimmed(textField(d, "licenceBy")); !by.empty()) parts.push_back(by + "登録");
  std::string no = d.is_object() && d.contains("licenceNo") && d["licenceNo"].is_number()
                       ? writeJson(d["licenceNo"])
                       : trimmed(textField(d, "licenceNo"));
  if (!no.empty()) {
    // 第 and 号 are added only where missing, so "第12345号" is not doubled. Sizes and positions count
    // bytes, not characters.
    if (no.rfind("第", 0) != 0) no = "第" + no;
    const std::string go = "号";
    if (no.size() < go.size() || no.compare(no.size() - go.size(), go.size(), go) != 0) no += go;
    parts.push_back(no);
  }
  std::string out;
  for (auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// Lets designerLine build the line from the office's own fields. Only when grade, licensing body
// and number are all blank does the `registration` text stand in.
std::string officeLine(const Json& firm) {
  Json office = {{"licenceBy", textField(firm, "officeLicenceBy")}, {"licenceNo", textField(firm, "officeLicenceNo")}};
  if (auto g = trimmed(textField(firm, "officeGrade")); !g.empty()) office["grade"] = g + "建築士事務所";
  std::string line = designerLine(office);
  // designerLine adds 建築士 to the grade; the office grade already carries its full title.
  const std::string doubled = "建築士事務所建築士";
  if (auto at = line.find(doubled); at != std::string::npos) line.replace(at, doubled.size(), "建築士事務所");
  return line.empty() ? textField(firm, "registration") : line;
}

Json firmDesigners(const Json& firm) {
  if (firm.is_object() && firm.contains("designers") && firm["designers"].is_array() && !firm["designers"].empty())
    return firm["designers"];
  if (auto a = trimmed(textField(firm, "architect")); !a.empty())
    return Json::array({Json{{"id", "legacy"}, {"name", a}}});
  return Json::array();
}

bool samePath(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return lowerAscii(a) == lowerAscii(b);
#else
  return a == b;
#endif
}

// strftime has no milliseconds, so they are taken from the same clock reading and added by hand;
// two readings could fall in different seconds. gmtime_r gives UTC, as the closing Z says.
std::string isoTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
  return out;
}

SettingsStore::SettingsStore(HostCommands& host, Ui ui)
    : host_(host), ui_(std::move(ui)), settings_(std::make_shared<Json>(repairSettings(Json::object()))) {}

std::string SettingsStore::path(const char* name) const { return dir_ + "/" + name; }

const Json& SettingsStore::settings() const { return *settings_; }

void SettingsStore::load() {
  auto notify = [&](const std::string& t) {
    if (ui_.notify) ui_.notify(t);
  };
  // Set first, because save refuses to write without it and is called further down.
  loaded_ = true;
  std::string content;
  bool exists = false;
  try {
    dir_ = host_.call("app_data_dir", Json::object()).get<std::string>();
    const std::string file = path("settings.json");
    exists = host_.call("fs_exists", Json{{"path", file}}).get<bool>();
    if (exists) content = host_.call("fs_read_text", Json{{"path", file}}).get<std::string>();
  } catch (const std::exception& e) {
    // Never overwrite a file that could not be read: nothing is saved until the next start.
    saveable_ = false;
    notify("Settings could not be read (" + std::string(e.what()) +
           "). Your settings file is left as it is; changes made now are not saved. Restart Harvelo to try again.");
    return;
  }

  if (!exists) {
    // Settings of older versions kept in the window's storage.
    Json old;
    try {
      old = host_.call("kv_get", Json{{"key", "orlo-settings"}});
      if (old.is_string()) old = parseOutsideJson(old.get<std::string>());
    } catch (const std::exception&) {
      old = nullptr;
    }
    if (old.is_object()) {
      *settings_ = repairSettings(old);
      // The old key goes only after settings.json is written; if the write fails, the next start
      // finds no file and reads the key again. A failed removal is just logged, since from then on
      // the file is read instead.
      if (save()) {
        try {
          host_.call("kv_remove", Json{{"key", "orlo-settings"}});
        } catch (const std::exception& e) {
          logLine(std::string("settings: could not remove the old storage key: ") + e.what());
        }
      }
    }
    return;
  }

  Json parsed = parseOutsideJson(content);
  if (parsed.is_object()) {
    *settings_ = repairSettings(parsed);
    return;
  }
  // Damaged: keep the text aside before anything else is written.
  const std::string corrupt = "settings.corrupt-" + localStamp() + ".json";
  // Until this copy exists, the damaged text is in settings.json alone, so a failed copy turns
  // saving off and keeps that file from being overwritten.
  try {
    host_.call("fs_write_text", Json{{"path", path(corrupt.c_str())}, {"text", content}});
  } catch (const std::exception&) {
    saveable_ = false;
    *settings_ = repairSettings(Json::object());
    notify("Your settings file is damaged and could not be backed up, so nothing is saved this session.");
    return;
  }
  Json backup;
  try {
    backup = parseOutsideJson(host_.call("fs_read_text", Json{{"path", path("settings.bak.json")}}).get<std::string>());
  } catch (const std::exception&) {
    backup = nullptr;
  }
  Json chosen = Json::object();
  if (backup.is_object()) {
    Json repaired = repairSettings(backup);
    std::string names;
    for (const Json& f : repaired["firms"]) names += (names.empty() ? "" : ", ") + textField(f, "name");
    const std::string firm = names.empty() ? "" : " (firm: " + names + ")";
    // Without a confirm handler this is false, and the result is empty settings, as on Cancel.
    const bool restore = ui_.confirm && ui_.confirm("Harvelo could not read its settings file. The damaged file was kept as " +
                                                    corrupt + ".\n\nRestore the last good copy" + firm +
                                                    "?\n\nOK restores it. Cancel starts with empty settings.");
    if (restore) chosen = repaired;
  } else {
    notify("Harvelo could not read its settings file and there is no good backup. The damaged file was kept as " +
           corrupt + ".\n\nHarvelo starts with empty settings; you can set up your firm again.");
  }
  *settings_ = repairSettings(chosen);
  // Writes settings.json and then settings.bak.json, so after Cancel the backup holds the empty
  // settings too.
  save();
}

// Merges at the top level only: each given key replaces its whole value, so changing one list
// entry means passing the full list, as updateFirm and addRecent do.
void SettingsStore::update(const Json& fields, bool now) {
  Json next = *settings_;
  for (auto it = fields.begin(); it != fields.end(); ++it) next[it.key()] = it.value();
  *settings_ = repairSettings(next);
  schedule(now);
}

void SettingsStore::updateFirm(const std::string& id, const Json& fields, bool now) {
  Json firms = (*settings_)["firms"];
  bool found = false;
  for (Json& f : firms)
    if (f["id"] == id) {
      for (auto it = fields.begin(); it != fields.end(); ++it) f[it.key()] = it.value();
      found = true;
    }
  // An unknown id adds a firm. When the list was empty, the new firm also becomes the active one,
  // because repairSettings finds no match for activeFirm and takes the first in the list.
  if (!found) {
    Json f = fields;
    f["id"] = id;
    firms.push_back(f);
  }
  update(Json{{"firms", firms}}, now);
}

Json SettingsStore::firm() const {
  const Json& firms = (*settings_)["firms"];
  for (const Json& f : firms)
    if (f["id"] == (*settings_)["activeFirm"]) return f;
  return firms.empty() ? yourFirm() : firms[0];
}

void SettingsStore::addRecent(const std::string& p, const std::string& name, const std::string& projectId) {
  Json recent = Json::array();
  recent.push_back(Json{{"path", p}, {"name", name}, {"projectId", projectId}, {"at", isoTimeNow()}});
  // The new entry stays first and an older one for the same path is skipped; with ten others
  // already listed, the last falls off.
  for (const Json& r : (*settings_)["recent"])
    if (!samePath(r["path"].get<std::string>(), p) && recent.size() < 10) recent.push_back(r);
  update(Json{{"recent", recent}});
}

void SettingsStore::removeRecent(const std::string& p) {
  Json recent = Json::array();
  for (const Json& r : (*settings_)["recent"])
    if (!samePath(r["path"].get<std::string>(), p)) recent.push_back(r);
  update(Json{{"recent", recent}});
}

// Each call takes a new generation number, and a callback that finds a different number does
// nothing: after calls numbered 5 and 6 only the second saves, so a run of edits gives one write.
// The immediate path counts up too, which cancels waiting callbacks. The callback holds `this`, so
// the store must outlive it.
void SettingsStore::schedule(bool now) {
  if (now || !ui_.later) {
    pending_ = false;
    ++generation_;
    save();
    return;
  }
  pending_ = true;
  const int gen = ++generation_;
  ui_.later(300, [this, gen] {
    if (gen == generation_ && pending_) {
      pending_ = false;
      save();
    }
  });
}

void SettingsStore::flush() {
  if (!pending_) return;
  pending_ = false;
  ++generation_;
  save();
}

// Returns whether settings.json was written; the backup does not count. A failure is kept in
// saveError_ until a write succeeds, and schedule does not try again before the next change.
bool SettingsStore::save() {
  if (!loaded_ || !saveable_ || dir_.empty()) return false;
  const std::string textOut = writeJson(*settings_) + "\n";
  try {
    host_.call("fs_write_text", Json{{"path", path("settings.json")}, {"text", textOut}});
  } catch (const std::exception& e) {
    saveError_ = "Settings could not be saved: " + std::string(e.what());
    return false;
  }
  saveError_.clear();
  // The backup follows only once the main file is written, so a failed main write leaves the
  // previous good copy in place.
  try {
    host_.call("fs_write_text", Json{{"path", path("settings.bak.json")}, {"text", textOut}});
  } catch (const std::exception& e) {
    logLine(std::string("settings: the backup copy could not be written: ") + e.what());
  }
  return true;
}

}  // namespace harv
