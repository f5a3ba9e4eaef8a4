#pragma once
// Small helpers shared by the host tests: a temporary folder holding a data folder, and
// reading and writing whole files.
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "host/host.hpp"
#include "workspace/doc/host_commands.hpp"

namespace harv::host::test {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The text of the HostError that `step` throws; "" when it throws none.
inline std::string hostError(const std::function<void()>& step) {
  try {
    step();
  } catch (const HostError& e) {
    return e.what();
  }
  return "";
}

// A temporary folder with the data folder "Harvelo" (created) inside it.
struct TempHome {
  QTemporaryDir dir;
  fs::path root() const { return fs::path(dir.path().toStdString()); }
  fs::path data() const { return root() / "Harvelo"; }
  TempHome() { fs::create_directories(data()); }
  HostOptions options() const { return {data(), std::nullopt, "9.8.7"}; }
};

}  // namespace harv::host::test
