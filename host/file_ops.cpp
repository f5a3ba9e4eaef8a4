/*
 * Carries out the file commands of the host and turns their failures into HostError texts for the
 * user. The FileOps methods first demand a full path; those that change something then ask scope_
 * before touching the disk. Writing and copying both go through writeFileAtomically, which fills a
 * temporary file and renames it over the target. Successful writes, copies and renames put their
 * target into written_, which wroteThisRun looks up under the same mutex.
 */
#include "host/file_ops.hpp"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "host/path_text.hpp"
#include "workspace/doc/host_commands.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace harv::host {

namespace fs = std::filesystem;

namespace {

QString qtPath(const fs::path& p) { return QString::fromStdString(textFromPath(p)); }

// symlink_status looks at the entry itself, so a link whose target is gone still counts as
// present.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

[[noreturn]] void notFound(const fs::path& path) {
  throw HostError("not-found: There is no file or folder " + textFromPath(path) + ".");
}

[[noreturn]] void fail(std::string_view doing, const fs::path& path, std::string_view reason) {
  throw HostError("Could not " + std::string(doing) + " " + textFromPath(path) + ": " +
                  std::string(reason) + ".");
}

// Runs a filesystem step and turns its failure into a text for the user.
template <class F>
auto guarded(std::string_view doing, const fs::path& path, F&& step) {
  try {
    return step();
  } catch (const fs::filesystem_error& e) {
    // "No such file" may refer to another path of the step. When a rename fails because the
    // target's folder is missing, the source is still present, so the general message is used and
    // not "not-found".
    if (e.code() == std::errc::no_such_file_or_directory && !present(path)) notFound(path);
    fail(doing, path, e.code().message());
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool isUtf8(std::string_view text) {
  // Reads one character per round: n is the number of bytes that must follow the lead byte, and lo
  // and hi narrow the second byte where the full range would let bad forms through.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b < 0x80)
      n = 0;
    else if (b >= 0xC2 && b <= 0xDF)
      n = 1;
    else if (b >= 0xE0 && b <= 0xEF) {
      // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
      // would be a surrogate.
      n = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
      // pass U+10FFFF.
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // A continuation byte without a lead, the overlong leads 0xC0 and 0xC1, or a byte from 0xF5
      // up.
      return false;
    }
    // Too few bytes left: for a text ending in E3 81, two bytes remain and n is 2, so the
    // character is cut off.
    if (text.size() - i <= n) return n == 0;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

fs::path absoluteArg(std::string_view text) {
  fs::path p = pathFromText(text);
  if (!p.is_absolute()) throw HostError("Harvelo needs a full path: " + std::string(text));
  return p;
}

}  // namespace

// Readers of `path` see either the old content or the whole new one. Up to the rename the target
// is untouched, and a failure removes the temporary file and throws.
void writeFileAtomically(const fs::path& path, std::string_view bytes) {
  // The temporary file is made in the target's own folder, because a rename cannot cross file
  // systems.
  const fs::path folder = path.parent_path();
  std::error_code folderError;
  if (!fs::is_directory(folder, folderError))
    fail("write", path, "the folder " + textFromPath(folder) + " does not exist");
  // A fresh name and an exclusive create: nothing already there, link or file, is opened.
  const std::string name = textFromPath(path.filename());
  QFile temp;
  fs::path tempPath;
  // Another round is worth it only when the name was already taken. If nothing is there, the open
  // failed for another reason, such as missing rights, and is reported at once. Nine attempts at
  // most.
  for (int attempt = 0;; ++attempt) {
    // Sixteen hex digits and the closing zero.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    tempPath = folder / pathFromText("." + name + "." + tag + ".part");
    temp.setFileName(qtPath(tempPath));
    if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    if (!present(tempPath) || attempt >= 8) fail("write", path, temp.errorString().toStdString());
  }
  // Does not return, since fail throws. The file is closed first because Windows does not remove
  // an open one.
  auto discard = [&](std::string_view reason) {
    temp.close();
    std::error_code ignored;
    fs::remove(tempPath, ignored);
    fail("write", path, reason);
  };
  // flush() empties Qt's buffer into the system and fsync then pushes the data to the disk.
  // Without them the rename could survive a power cut while the content did not.
  const auto size = static_cast<qint64>(bytes.size());
  if (temp.write(bytes.data(), size) != size || !temp.flush())
    discard(temp.errorString().toStdString());
#ifndef _WIN32
  if (::fsync(temp.handle()) != 0) discard(std::generic_category().message(errno));
#endif
  temp.close();
  std::error_code ec;
  // Carries the mode of an existing regular file over to its replacement. A failure here is not
  // fatal, as rename() sets ec anew.
  const fs::file_status old = fs::symlink_status(path, ec);
  if (fs::is_regular_file(old))
    fs::permissions(tempPath, old.permissions(), fs::perm_options::replace, ec);
  // rename() replaces the directory entry itself; a link at `path` is not followed.
  fs::rename(tempPath, path, ec);
  if (ec) discard(ec.message());
}

// Follows links, so a link to a regular file is read through.
std::string readFileBytes(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) notFound(path);
  if (fs::is_directory(status)) fail("read", path, "it is a folder");
  // A device or pipe could block or never end (/dev/zero); only files are read.
  if (!fs::is_regular_file(status)) fail("read", path, "it is not a file");
  QFile f(qtPath(path));
  if (!f.open(QIODevice::ReadOnly)) fail("read", path, f.errorString().toStdString());
  const QByteArray data = f.readAll();
  // readAll() returns what it got even when it stopped on an error; without this test a partial
  // file would pass for a complete one.
  if (f.error() != QFileDevice::NoError) fail("read", path, f.errorString().toStdString());
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string FileOps::readText(std::string_view text) const {
  std::string bytes = readFileBytes(absoluteArg(text));
  // JSON carries only valid text; a file in another encoding is refused here, not later.
  if (!isUtf8(bytes)) throw HostError("The file " + std::string(text) + " is not UTF-8 text.");
  return bytes;
}

// An error while looking gives false, but a path that is not absolute still throws.
bool FileOps::exists(std::string_view text) const {
  std::error_code ec;
  return fs::exists(absoluteArg(text), ec);
}

// If the comparison fails, for instance because neither file exists, the answer is false.
bool FileOps::sameFile(std::string_view a, std::string_view b) const {
  std::error_code ec;
  const bool same = fs::equivalent(absoluteArg(a), absoluteArg(b), ec);
  return !ec && same;
}

FileStat FileOps::stat(std::string_view text) const {
  const fs::path path = absoluteArg(text);
  return guarded("read the details of", path, [&] {
    FileStat st;
    // file_clock may count from a different epoch; to_sys brings the time to the system clock, so
    // mtimeMs counts from 1970.
    const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    st.mtimeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(modified.time_since_epoch()).count();
    // Anything but a regular file reports size 0, because file_size is not meaningful for folders.
    st.size = fs::is_regular_file(path) ? static_cast<std::uint64_t>(fs::file_size(path)) : 0;
    return st;
  });
}

std::vector<FolderEntry> FileOps::readFolder(std::string_view text) const {
  const fs::path path = absoluteArg(text);
  return guarded("read the folder", path, [&] {
    std::vector<FolderEntry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      std::error_code ec;
      // With the error_code form, an entry that cannot be examined is listed as not a file and
      // does not make the whole listing fail.
      entries.push_back({textFromPath(entry.path().filename()), entry.is_regular_file(ec)});
    }
    // The directory iterator promises no order. Names are compared by bytes, so "Z" comes before
    // "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
  });
}

// The path is remembered last, so a refused or failed write leaves no trace in written_.
void FileOps::writeBytes(std::string_view text, std::string_view bytes) {
  const fs::path path = absoluteArg(text);
  scope_.checkWrite(path);
  writeFileAtomically(path, bytes);
  remember(path);
}

// Both ends are checked, as the rename takes one entry away and may replace the other.
void FileOps::rename(std::string_view fromText, std::string_view toText) {
  const fs::path from = absoluteArg(fromText);
  const fs::path to = absoluteArg(toText);
  scope_.checkWrite(from);
  scope_.checkWrite(to);
  guarded("rename", from, [&] { fs::rename(from, to); });
  remember(to);
}

// The source is only read, so only the target is checked for writing. The whole file is held in
// memory in between, and a target that exists keeps its own mode.
void FileOps::copy(std::string_view fromText, std::string_view toText) {
  const fs::path from = absoluteArg(fromText);
  const fs::path to = absoluteArg(toText);
  scope_.checkWrite(to);
  writeFileAtomically(to, readFileBytes(from));
  remember(to);
}

void FileOps::remove(std::string_view text) {
  const fs::path path = absoluteArg(text);
  scope_.checkWrite(path);
  // fs::remove returns false when nothing was there, which is reported as not found. A folder that
  // still has content throws and is reported through guarded.
  if (!guarded("remove", path, [&] { return fs::remove(path); })) notFound(path);
}

void FileOps::makeFolder(std::string_view text) {
  const fs::path path = absoluteArg(text);
  scope_.checkWrite(path, true);
  // create_directories also makes missing parents and accepts a folder that already exists.
  guarded("create the folder", path, [&] { fs::create_directories(path); });
}

// Unlike the other methods, this one answers false for a relative path and does not throw. Paths
// are normalised here as in remember, so two spellings such as /a/./b and /a/b meet.
bool FileOps::wroteThisRun(std::string_view text) const {
  const fs::path path = pathFromText(text);
  if (!path.is_absolute()) return false;
  std::lock_guard lock(mutex_);
  return written_.count(normalPath(path)) > 0;
}

void FileOps::remember(const fs::path& path) {
  std::lock_guard lock(mutex_);
  written_.insert(normalPath(path));
}

}  // namespace harv::host
