/*
 * Keeps a JSON object in memory and writes it out whole on each change. A change is made on a
 * copy, saved, and only then moved into place, so a failed save leaves the values in memory as
 * they were. One mutex covers lookup, change and save, so concurrent changes cannot lose each
 * other's keys.
 */
#include "host/kv_store.hpp"

#include <QDateTime>
#include <nlohmann/json.hpp>
#include <system_error>

#include "host/file_ops.hpp"
#include "host/path_text.hpp"
#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/json_text.hpp"

namespace harv::host {

namespace fs = std::filesystem;

KvStore::KvStore(fs::path file)
    : file_(std::move(file)), values_(std::make_unique<Json>(Json::object())) {
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  std::string text;
  try {
    text = readFileBytes(file_);
  } catch (const HostError& e) {
    // A non-empty readError_ is what makes save refuse for the rest of the run.
    readError_ = e.what();
    logLine("Harvelo: " + readError_ + " Remembered choices are not saved in this run.");
    return;
  }
  Json parsed = parseOutsideJson(text);
  // Valid JSON that is not an object, such as [1, 2], also counts as damaged, since the store
  // needs keys.
  if (parsed.is_object()) {
    *values_ = std::move(parsed);
    return;
  }
  // Local time: at 14:30:05 the name made from storage.json ends in "-143005.json".
  const std::string stamp =
      QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss").toStdString();
  const fs::path aside = file_.parent_path() /
                         pathFromText(textFromPath(file_.stem()) + ".corrupt-" + stamp + ".json");
  // With ec a failed rename does not throw; the log line then leaves out the "kept as" part.
  fs::rename(file_, aside, ec);
  logLine("Harvelo: the store " + textFromPath(file_) + " was damaged" +
          (ec ? "" : " and is kept as " + textFromPath(aside)) +
          "; remembered choices start empty.");
}

KvStore::~KvStore() = default;

Json KvStore::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_->find(key);
  return it == values_->end() ? Json() : *it;
}

void KvStore::set(const std::string& key, const Json& value) {
  std::lock_guard lock(mutex_);
  Json next = *values_;
  next[key] = value;
  save(next);
  *values_ = std::move(next);
}

void KvStore::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing an unset key writes nothing, so it succeeds even when saving is refused.
  if (!values_->contains(key)) return;
  Json next = *values_;
  next.erase(key);
  save(next);
  *values_ = std::move(next);
}

// Called with mutex_ already held by set or remove, so it must not lock it again.
void KvStore::save(const Json& values) const {
  if (!readError_.empty())
    throw HostError("Remembered choices are not saved in this run because " + textFromPath(file_) +
                    " could not be read. Restart Harvelo to try again.");
  writeFileAtomically(file_, values.dump(2) + "\n");
}

}  // namespace harv::host
