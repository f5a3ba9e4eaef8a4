#pragma once
// The file operations the Workspace asks for. Paths are absolute UTF-8 texts; every failure
// is a HostError with a text for the user. A missing file is reported as "not-found: …" so
// the Workspace can tell it from other failures.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/write_scope.hpp"

namespace harv::host {

// Replaces `path` with `bytes` through a new temporary file in the same folder and a rename:
// readers never see half a file, and a link planted at `path` is replaced, never followed.
// An existing file's permissions are kept. Throws HostError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The whole file. Throws HostError ("not-found: …" when there is no such file).
std::string readFileBytes(const std::filesystem::path& path);

struct FileStat {
  std::int64_t mtimeMs = 0;  // modification time, ms since 1970-01-01 UTC
  std::uint64_t size = 0;
};

struct FolderEntry {
  std::string name;
  bool isFile = false;
};

class FileOps {
 public:
  explicit FileOps(WriteScope& scope) : scope_(scope) {}

  std::string readText(std::string_view path) const;  // UTF-8 text as stored
  bool exists(std::string_view path) const;
  // Both paths name one existing file on disk (links and letter case resolved by the file
  // system, not by comparing the texts).
  bool sameFile(std::string_view a, std::string_view b) const;
  FileStat stat(std::string_view path) const;
  std::vector<FolderEntry> readFolder(std::string_view path) const;  // sorted by name

  // The writing operations check the write scope first.
  void writeBytes(std::string_view path, std::string_view bytes);
  void rename(std::string_view from, std::string_view to);
  void copy(std::string_view from, std::string_view to);
  void remove(std::string_view path);      // a file or an empty folder
  void makeFolder(std::string_view path);  // with its parents

  // Whether this run wrote the file (created, replaced, copied or renamed to it).
  bool wroteThisRun(std::string_view path) const;

 private:
  void remember(const std::filesystem::path& path);

  WriteScope& scope_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> written_;
};

}  // namespace harv::host
