#pragma once
// One running Harvelo per user and data folder. A later start hands its arguments and working
// folder to the running one over a local socket that only the same user may open, and ends.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace harv::host {

// The socket of the instance that owns `dataFolder`: in $XDG_RUNTIME_DIR when there is one,
// else in the (owner-only) data folder itself; the user id and a digest of the folder keep
// users and data folders apart. On Windows a pipe name with the user name.
std::string instanceServerName(const std::filesystem::path& dataFolder);

class SingleInstance {
 public:
  using SecondStart =
      std::function<void(const std::vector<std::string>& args, const std::string& workingFolder)>;
  enum class Role { Primary, Forwarded };

  explicit SingleInstance(std::string serverName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Hands `args` and `workingFolder` to a running instance (Forwarded; the caller then ends with
  // status 0), or becomes the running instance and listens (Primary). A socket left behind by
  // an instance that crashed is replaced. Starts that race are serialised by a lock file beside
  // the socket. Throws std::runtime_error with a text when neither works.
  Role claim(const std::vector<std::string>& args, const std::string& workingFolder);

  // Called on the thread of the event loop for every later start; starts that arrived before a
  // handler was set are delivered when it is set.
  void onSecondStart(SecondStart handler);

  const std::string& serverName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace harv::host
