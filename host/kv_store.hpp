#pragma once
// The small persistent key–value store of the Workspace's remembered choices ("orlo-theme",
// "harvelo.update.firstSeen", …): one JSON object in a file, replaced atomically on every change.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"

namespace harv::host {

class KvStore {
 public:
  // Reads the file when it exists. A damaged file is set aside as
  // "{stem}.corrupt-{YYYY}-{MM}-{DD}-{hh}{mm}{ss}.json" and the store starts empty; a file that
  // cannot be read leaves the store empty and unsaveable for this run, so it is never overwritten.
  explicit KvStore(std::filesystem::path file);
  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  // The value, or null when the key is not set.
  Json get(std::string_view key) const;
  // Both throw HostError when the file cannot be written; the store is then unchanged.
  void set(const std::string& key, const Json& value);
  void remove(const std::string& key);

  const std::filesystem::path& file() const { return file_; }

 private:
  void save(const Json& values) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::unique_ptr<Json> values_;
  std::string readError_;  // why the file could not be read; empty when it could
};

}  // namespace harv::host
