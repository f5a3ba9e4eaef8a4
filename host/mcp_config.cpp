#include "host/mcp_config.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "host/file_ops.hpp"
#include "host/path_text.hpp"
#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/json_text.hpp"

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#if defined(__linux__)
#include <sys/random.h>
#endif
#endif

namespace harv::host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "mcp-server.json";

// Fills `out` from the operating system's cryptographic random source.
void secureRandom(unsigned char* out, std::size_t size) {
#if defined(_WIN32)
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("the system's random source failed");
#elif defined(__linux__)
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == ENOSYS) {
      // A kernel older than 3.17: the same pool through the device.
      const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw std::runtime_error("the system's random source failed");
      while (done < size) {
        const ssize_t m = ::read(fd, out + done, size - done);
        if (m > 0)
          done += static_cast<std::size_t>(m);
        else if (m < 0 && errno == EINTR)
          continue;
        else
          break;
      }
      ::close(fd);
      if (done < size) throw std::runtime_error("the system's random source failed");
    } else if (n < 0 && errno != EINTR) {
      throw std::runtime_error("the system's random source failed");
    }
  }
#else
  arc4random_buf(out, size);
#endif
}

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
  return out;
}

std::string randomHex(std::size_t bytes) {
  unsigned char buffer[32];
  if (bytes > sizeof buffer) throw std::logic_error("randomHex: too many bytes");
  secureRandom(buffer, bytes);
  return hex(buffer, bytes);
}

// A token travels in an HTTP header and in the agent's command line: only visible ASCII,
// no spaces, is accepted from the file (our own tokens are hexadecimal).
bool usableToken(const Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() < kMcpMinTokenLength) return false;
  for (const char c : text)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

// The file's record when it can be read as a JSON object.
std::optional<Json> readRecord(const fs::path& path) {
  try {
    Json record = parseOutsideJson(readFileBytes(path));
    if (record.is_object()) return record;
  } catch (const std::exception&) {
    // Missing, unreadable or not JSON: the defaults apply.
  }
  return std::nullopt;
}

bool readableByOthers(const fs::path& path) {
#ifdef _WIN32
  (void)path;
  return false;  // the profile folder's access list keeps it the user's
#else
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0;
#endif
}

[[noreturn]] void cannotWrite(const fs::path& path, const std::string& reason) {
  throw HostError("Could not write " + textFromPath(path) + ": " + reason + ".");
}

// Replaces the file through a temporary file that is owner-only from its creation, so the
// secret is never readable by others, not even for a moment.
void writeOwnerOnly(const fs::path& path, std::string_view bytes) {
#ifdef _WIN32
  writeFileAtomically(path, bytes);
#else
  const fs::path temp =
      path.parent_path() / ("." + textFromPath(path.filename()) + "." + randomHex(8) + ".part");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) cannotWrite(path, std::generic_category().message(errno));
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    cannotWrite(path, std::generic_category().message(error));
  };
  // The creation mode is filtered by the umask; the file must end up exactly 0600.
  if (::fchmod(fd, 0600) != 0) fail(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    cannotWrite(path, std::generic_category().message(error));
  }
  // rename() replaces the directory entry itself; a link planted at `path` is not followed.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    cannotWrite(path, std::generic_category().message(error));
  }
#endif
}

void writeRecord(const fs::path& path, Json record, const McpConfig& config) {
  record["port"] = config.port;
  record["token"] = config.token;
  record["enabled"] = config.enabled;
  writeOwnerOnly(path, record.dump(2) + "\n");
}

}  // namespace

fs::path mcpConfigPath(const fs::path& dataFolder) { return dataFolder / kFileName; }

std::string newMcpToken() { return randomHex(32); }

McpConfig loadMcpConfig(const fs::path& dataFolder) {
  const fs::path path = mcpConfigPath(dataFolder);
  const std::optional<Json> read = readRecord(path);
  Json record = read.value_or(Json::object());
  bool repaired = !read || readableByOthers(path);

  McpConfig config;
  const auto port = record.find("port");
  if (port != record.end() && port->is_number_integer() && port->get<std::int64_t>() >= 1 &&
      port->get<std::int64_t>() <= 65535)
    config.port = port->get<int>();
  else
    repaired = true;  // missing, 0 or not a port: the default

  const auto token = record.find("token");
  if (token != record.end() && usableToken(*token)) {
    config.token = token->get<std::string>();
  } else {
    config.token = newMcpToken();
    repaired = true;
  }

  const auto enabled = record.find("enabled");
  if (enabled != record.end() && enabled->is_boolean())
    config.enabled = enabled->get<bool>();
  else
    repaired = true;

  if (repaired) {
    try {
      writeRecord(path, std::move(record), config);
    } catch (const std::exception& e) {
      // The server still runs with these values; only the next start will see another token.
      logLine(std::string("Harvelo: the MCP server settings were not saved: ") + e.what());
    }
  }
  return config;
}

void saveMcpConfig(const fs::path& dataFolder, const McpConfig& config) {
  const fs::path path = mcpConfigPath(dataFolder);
  writeRecord(path, readRecord(path).value_or(Json::object()), config);
}

}  // namespace harv::host
