#pragma once
// The MCP server's configuration file "mcp-server.json" in the data folder: the port to serve
// on, the bearer token AI applications must present, and whether the server runs. The file
// holds a secret, so it is written owner-only and never logged.
#include <filesystem>
#include <string>

namespace harv::host {

inline constexpr int kMcpDefaultPort = 47832;
// A token shorter than this is not trusted and is replaced by a new one.
inline constexpr std::size_t kMcpMinTokenLength = 32;

struct McpConfig {
  int port = kMcpDefaultPort;  // 1…65535
  std::string token;
  bool enabled = true;
};

std::filesystem::path mcpConfigPath(const std::filesystem::path& dataFolder);

// 32 bytes of the operating system's secure random source as 64 lower-case hexadecimal
// digits. Throws std::runtime_error when the source fails (there is no weaker fallback).
std::string newMcpToken();

// Reads the file. A missing or unreadable file, or a field that is missing or out of its
// rule, gives that field's default (port 0 means the default port; a missing or short token is
// replaced by a new one); whenever something had to be repaired, or the file could be read by
// other users, the repaired record is written back. Fields other than these three are kept.
// Never throws for a bad file; a failure to write back is logged and the values are still used.
McpConfig loadMcpConfig(const std::filesystem::path& dataFolder);

// Writes the three fields, keeping the file's other fields, atomically and owner-only (0600).
// Throws HostError when the file cannot be written.
void saveMcpConfig(const std::filesystem::path& dataFolder, const McpConfig& config);

}  // namespace harv::host
