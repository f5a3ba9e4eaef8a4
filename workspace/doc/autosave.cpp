/*
 * Keeps backup copies of the open project on disk and finds one to restore later. Autosaver writes
 * a project through AutosaveFolder, which stores two files per slot: the project and a small
 * record with its name, time and path. The slot name comes from the project id and the file path,
 * so afterSave and discardOpen can compute it again to remove the backup. For a restore,
 * findRecovery walks the records from the newest, compares each with the time of its project file
 * and falls back to the legacy text; recover then loads the result as unsaved work.
 */
#include "workspace/doc/autosave.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/doc/utf8.hpp"

namespace harv {
namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectSuffix = ".harv";
constexpr const char* kRecordSuffix = ".meta.json";

bool slotChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::string readFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFileAtomically(const fs::path& path, const std::string& text) {
  // The temporary file lies beside the target, so the rename stays on one file system and can
  // replace the target in a single step. Until then the old file is intact.
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out << text;
    // Buffered data may fail only when it is written out, so the flush comes before the check;
    // otherwise a cut-off file could replace the good one.
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  // The block above has closed the stream by now, which Windows needs before the file can be
  // renamed.
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot replace " + path.string());
  }
}

namespace {

double nowMs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

}  // namespace

// Hashes whole code points, not bytes, so a non-ASCII path gives another value than a byte-wise
// hash would. The product wraps at 32 bits, as unsigned arithmetic does. Slot names on disk
// contain this value, so a change here would cut existing backups off from their projects.
std::uint32_t fnv1a(std::string_view utf8) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = 0; i < utf8.size();) {
    h ^= static_cast<std::uint32_t>(nextCodePoint(utf8, i));
    h *= 0x01000193u;
  }
  return h;
}

// Each run of other characters in the id becomes one underscore, so a b//c gives a_b_c, and the
// result has only letters, digits, underscores and hyphens. Without a path there is no hash
// suffix, so an unsaved project has a slot of its own.
std::string autosaveSlot(std::string_view projectId, const std::optional<std::string>& filePath) {
  std::string slot;
  bool inRun = false;
  for (char c : projectId) {
    if (slotChar(c)) {
      slot += c;
      inRun = false;
    } else if (!inRun) {
      slot += '_';
      inRun = true;
    }
  }
  if (slot.empty()) slot = "untitled";
  if (filePath) {
    // The same file written with other letter case or separators keeps one slot. Lower-casing
    // covers ASCII letters; other scripts are kept as they are.
    std::string key = *filePath;
    for (char& c : key) {
      if (c == '\\') c = '/';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", fnv1a(key));
    slot += std::string("-") + hex;
  }
  return slot;
}

std::string isoTime(double msSinceEpoch) {
  using namespace std::chrono;
  const auto ms = sys_time<milliseconds>(milliseconds(static_cast<std::int64_t>(msSinceEpoch)));
  // floor rounds down for times before the epoch too: -1 ms gives day -1 and 23:59:59.999, not a
  // negative time of day.
  const auto day = floor<days>(ms);
  const year_month_day ymd(day);
  const hh_mm_ss<milliseconds> tod(ms - day);
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()),
                static_cast<int>(tod.subseconds().count()));
  return out;
}

std::optional<double> parseIsoTime(std::string_view text) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  const std::string t(text);
  // sscanf does not count %n as a result, hence 6. The 19 characters it reports rule out shortened
  // fields: a one-digit hour gives 18 and is refused.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      used != 19)
    return std::nullopt;
  double fraction = 0;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    // Each digit weighs a tenth of the one before: .25 gives 2 * 100 + 5 * 10 = 250 ms. Digits
    // past the third add fractions of a millisecond.
    double scale = 100;
    for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, scale /= 10)
      fraction += (t[at] - '0') * scale;
  }
  if (at + 1 != t.size() || t[at] != 'Z') return std::nullopt;
  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)),
                           day(static_cast<unsigned>(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  const auto secs = sys_days(ymd).time_since_epoch() + hours(h) + minutes(mi) + seconds(s);
  return static_cast<double>(duration_cast<milliseconds>(secs).count()) + fraction;
}

Json AutosaveRecord::toJson() const {
  return Json{{"projectId", projectId},
              {"name", name},
              {"savedAt", savedAt},
              {"filePath", filePath ? Json(*filePath) : Json(nullptr)},
              {"slot", slot}};
}

std::optional<AutosaveRecord> AutosaveRecord::fromJson(const Json& j) {
  auto text = [&](const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
  };
  if (!j.is_object() || text("slot").empty() || !j.contains("savedAt") || !j["savedAt"].is_string())
    return std::nullopt;
  AutosaveRecord r;
  r.projectId = text("projectId");
  r.name = text("name");
  r.savedAt = text("savedAt");
  if (j.contains("filePath") && j["filePath"].is_string())
    r.filePath = j["filePath"].get<std::string>();
  r.slot = text("slot");
  return r;
}

bool shouldOfferRecovery(const AutosaveRecord* record, std::optional<double> fileMtimeMs) {
  if (!record) return false;
  const auto savedAt = parseIsoTime(record->savedAt);
  if (!savedAt) return false;
  if (!record->filePath || !fileMtimeMs) return true;
  // The backup must be newer by more than the slack; a file saved at about the same time or later
  // is taken to hold the work already.
  return *savedAt - *fileMtimeMs > kRecoverySlackMs;
}

AutosaveFolder::AutosaveFolder(fs::path dataFolder) : dir_(std::move(dataFolder) / AUTOSAVE_DIR) {}

AutosaveRecord AutosaveFolder::write(const Project& project,
                                     const std::optional<std::string>& filePath,
                                     const std::string& savedAt) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) throw std::runtime_error("cannot create " + dir_.string() + ": " + ec.message());
  AutosaveRecord r;
  r.projectId = project.get("id").is_string() ? project.get("id").get<std::string>() : "";
  r.name = project.get("name").is_string() ? project.get("name").get<std::string>() : "";
  r.savedAt = savedAt;
  r.filePath = filePath;
  r.slot = autosaveSlot(r.projectId, filePath);
  // The project goes first: list finds backups by their records, so a new slot appears only once
  // its project file is in place.
  writeFileAtomically(dir_ / (r.slot + kProjectSuffix), serializeProject(project));
  writeFileAtomically(dir_ / (r.slot + kRecordSuffix), r.toJson().dump(2) + "\n");
  prune();
  return r;
}

std::vector<AutosaveRecord> AutosaveFolder::list() const {
  std::vector<std::pair<double, AutosaveRecord>> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string suffix = kRecordSuffix;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    try {
      auto record = AutosaveRecord::fromJson(Json::parse(readFileText(it->path())));
      // The slot names the files; a record naming another slot is not trusted.
      if (!record || record->slot + suffix != name) continue;
      // An unreadable time counts as 0, which sorts the record behind those with a later time and
      // so brings it closer to being pruned.
      found.emplace_back(parseIsoTime(record->savedAt).value_or(0), std::move(*record));
    } catch (const std::exception&) {
      // An unreadable record is skipped; its slot ages out with the others.
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<AutosaveRecord> out;
  for (auto& [at, r] : found) out.push_back(std::move(r));
  return out;
}

std::optional<Project> AutosaveFolder::read(const AutosaveRecord& record) const {
  try {
    return parseProject(readFileText(dir_ / (record.slot + kProjectSuffix))).project;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void AutosaveFolder::discard(const std::string& slot) {
  std::error_code ec;
  // Errors are ignored, so discarding a slot without files does nothing. With the project removed
  // first, a record left behind stays visible to list and can be pruned later.
  fs::remove(dir_ / (slot + kProjectSuffix), ec);
  fs::remove(dir_ / (slot + kRecordSuffix), ec);
}

void AutosaveFolder::prune(std::size_t keep) {
  const auto records = list();
  for (std::size_t i = keep; i < records.size(); ++i) discard(records[i].slot);
}

std::optional<double> fileModifiedMs(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(fs::path(path), ec);
  if (ec) return std::nullopt;
  // The file clock may have another epoch than the system clock; once converted, the value can be
  // compared with savedAt.
  const auto sys = std::chrono::file_clock::to_sys(t);
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count());
}

std::optional<Recovery> legacyRecovery(std::string_view text) {
  try {
    Json j = Json::parse(text);
    // The value may come as the record itself or as its JSON text.
    if (j.is_string()) j = Json::parse(j.get<std::string>());
    if (!j.is_object() || !j.contains("project")) return std::nullopt;
    const Json& p = j["project"];
    Recovery r;
    r.project = parseProject(p.is_string() ? p.get<std::string>() : p.dump()).project;
    r.legacy = true;
    r.record.projectId =
        r.project.get("id").is_string() ? r.project.get("id").get<std::string>() : "";
    r.record.name =
        r.project.get("name").is_string() ? r.project.get("name").get<std::string>() : "";
    // A text is kept as it is, and a number is read as milliseconds since the epoch. filePath
    // stays unset, so a recovered legacy project is loaded without a file.
    if (j.contains("savedAt") && j["savedAt"].is_string())
      r.record.savedAt = j["savedAt"].get<std::string>();
    else if (j.contains("savedAt") && j["savedAt"].is_number())
      r.record.savedAt = isoTime(j["savedAt"].get<double>());
    r.record.slot = LEGACY_AUTOSAVE_KEY;
    return r;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

std::optional<Recovery> readable(const AutosaveFolder& folder, const AutosaveRecord& record) {
  auto project = folder.read(record);
  if (!project) return std::nullopt;
  return Recovery{record, std::move(*project), false};
}

std::optional<Recovery> fromLegacy(const LegacyReadFn& legacy) {
  if (!legacy) return std::nullopt;
  const auto text = legacy();
  return text ? legacyRecovery(*text) : std::nullopt;
}

}  // namespace

std::optional<Recovery> findRecovery(const AutosaveFolder& folder, const FileTimeFn& fileTime,
                                     const LegacyReadFn& legacy) {
  const auto records = folder.list();
  // The limit counts the records looked at, including those not worth offering, so a backup beyond
  // it is not reached.
  for (std::size_t i = 0; i < records.size() && i < kRecoveryCandidates; ++i) {
    const AutosaveRecord& r = records[i];
    const std::optional<double> mtime = r.filePath ? fileTime(*r.filePath) : std::nullopt;
    if (!shouldOfferRecovery(&r, mtime)) continue;
    if (auto found = readable(folder, r)) return found;
  }
  return fromLegacy(legacy);
}

std::optional<Recovery> latestRecovery(const AutosaveFolder& folder, const FileTimeFn& fileTime,
                                       const LegacyReadFn& legacy) {
  // Takes the newest readable backup without asking whether it is newer than its file. If none can
  // be read, findRecovery is left with the legacy text.
  for (const AutosaveRecord& r : folder.list())
    if (auto found = readable(folder, r)) return found;
  return findRecovery(folder, fileTime, legacy);
}

void recover(Store& store, const Recovery& recovery) {
  store.load(recovery.project, recovery.record.filePath, true);
  // autosaveNow skips a clean project unless forced, so the recovered one is marked dirty after
  // the load to be backed up again.
  StateChange dirty;
  dirty.dirty = true;
  store.set(dirty);
}

void discardRecovery(AutosaveFolder& folder, const Recovery& recovery) {
  if (!recovery.legacy) folder.discard(recovery.record.slot);
}

void BackupStatus::set(BackupState state) {
  state_ = std::move(state);
  // The copy lets a listener subscribe or unsubscribe during the round without disturbing the
  // loop; one removed during the round is still called.
  const auto listeners = listeners_;
  for (auto& [handle, fn] : listeners) fn();
}

int BackupStatus::subscribe(std::function<void()> listener) {
  listeners_[next_] = std::move(listener);
  return next_++;
}

void BackupStatus::unsubscribe(int handle) { listeners_.erase(handle); }

std::string localTimeText(double msSinceEpoch, const char* format) {
  const std::time_t t = static_cast<std::time_t>(msSinceEpoch / 1000);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string localClock(double msSinceEpoch) { return localTimeText(msSinceEpoch, "%H:%M"); }

std::string backupStatusText(const BackupState& state) {
  if (state.error) return *state.error;
  return state.at ? localClock(*state.at) : "";
}

Autosaver::Autosaver(Store& store, fs::path dataFolder, std::function<double()> now)
    : store_(store),
      folder_(std::move(dataFolder)),
      now_(now ? std::move(now) : std::function<double()>(nowMs)) {}

bool Autosaver::autosaveNow(std::optional<Project> project, bool force) {
  const Project value = project ? *project : store_.project();
  // Nothing to write counts as success. force passes over both tests, the dirty flag and the
  // comparison with the last written project.
  if (!force && (!store_.state().dirty || (last_ && last_->sameAs(value)))) return true;
  // Starts from the current state, so a failure adds its message and keeps the time of the last
  // good backup.
  BackupState s = status_.get();
  try {
    const double at = now_();
    folder_.write(value, store_.state().filePath, isoTime(at));
    // Set only after the write succeeded, so a failed backup is tried again at the next call even
    // if nothing has changed.
    last_ = value;
    s.at = at;
    s.error.reset();
    status_.set(s);
    return true;
  } catch (const std::exception& e) {
    s.error = fill(tr("Autosave failed: {message}. Save your project now (Ctrl+S)."),
                   {{"message", e.what()}});
    status_.set(s);
    return false;
  }
}

void Autosaver::afterSave(const Project& saved, const std::string& path,
                          const std::optional<std::string>& previousPath) {
  const std::string id = saved.get("id").is_string() ? saved.get("id").get<std::string>() : "";
  // A save makes up to three slots obsolete: that of the saved path, that of the path before it,
  // and the one without a path from before the first save.
  folder_.discard(autosaveSlot(id, path));
  if (previousPath) folder_.discard(autosaveSlot(id, previousPath));
  folder_.discard(autosaveSlot(id, std::nullopt));
  last_ = saved;
  BackupState s = status_.get();
  if (s.error) {
    s.error.reset();
    status_.set(s);
  }
}

void Autosaver::discardOpen() {
  const Project& p = store_.project();
  const std::string id = p.get("id").is_string() ? p.get("id").get<std::string>() : "";
  // The slot without a path goes too, as a backup may date from before the project had a file.
  folder_.discard(autosaveSlot(id, store_.state().filePath));
  folder_.discard(autosaveSlot(id, std::nullopt));
}

}  // namespace harv
