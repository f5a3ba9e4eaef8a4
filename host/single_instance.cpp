/*
 * Lets one process per server name listen on a local socket and later starts pass their arguments
 * to it. Under a lock file, claim first tries to forward and listens only if no connection was
 * made. A message is one line of JSON with "args" and "cwd", answered by "ok" and a newline. On
 * the listening side it goes through accept and a queued call to deliver, which runs the handler
 * or keeps the start in pending until onSecondStart sets one.
 */
#include "host/single_instance.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "host/path_text.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/json_text.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace harv::host {

namespace {

// A start's arguments fit easily; anything larger is not a start of ours.
constexpr qsizetype kMaxMessage = 1 << 20;
// These waits are in milliseconds. A start that waits for the lock outlasts one connection and one
// answer wait of the start before it: 2000 + 10000 is less than 20000.
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 10000;
constexpr int kLockMs = 20000;
// Longest server path that still fits a Unix socket address on every system.
constexpr std::size_t kMaxSocketPath = 100;

QString qt(const std::string& s) { return QString::fromStdString(s); }

// "/run/a.sock" gives "/run/a.sock.lock"; a bare name, which has no folder of its own, gets its
// lock file in the temporary folder.
QString lockPathFor(const QString& serverName) {
  const QString base =
      QDir::isAbsolutePath(serverName) ? serverName : QDir::tempPath() + "/" + serverName;
  return base + ".lock";
}

}  // namespace

std::string instanceServerName(const std::filesystem::path& dataFolder) {
  // Starts find each other only by computing the same name, so different spellings of one folder
  // must be made equal before hashing.
  const std::string folder = textFromPath(normalPath(dataFolder));
  const std::string digest =
      QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256)
          .toHex()
          .left(16)
          .toStdString();
#ifdef _WIN32
  QString user = qEnvironmentVariable("USERNAME");
  for (QChar& c : user)
    if (!c.isLetterOrNumber()) c = u'_';
  return "harvelo-" + user.toStdString() + "-" + digest;
#else
  const std::string uid = std::to_string(::getuid());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
    // With "/run/user/1000" and user id 1000 this is 14 + 9 + 4 + 1 + 16 + 5 = 49 bytes, well
    // within the limit. A longer runtime folder falls through to the next choice.
    std::string path = runtime.toStdString() + "/harvelo-" + uid + "-" + digest + ".sock";
    if (path.size() <= kMaxSocketPath) return path;
  }
  // No digest is needed here, since the folder itself tells the sockets apart.
  std::string inFolder = folder + "/harvelo-" + uid + ".sock";
  if (inFolder.size() <= kMaxSocketPath) return inFolder;
  // Qt places a bare name in the temporary folder; the socket is still owner-only.
  return "harvelo-" + uid + "-" + digest;
#endif
}

struct SingleInstance::Impl {
  std::string name;
  // Null until claim has started to listen; claim uses it to tell that this process is already the
  // primary one.
  std::unique_ptr<QLocalServer> server;
  SecondStart handler;
  // Starts that came in while no handler was set, in order of arrival.
  std::vector<std::pair<std::vector<std::string>, std::string>> pending;

  bool forward(const std::vector<std::string>& args, const std::string& workingFolder);
  void accept(QLocalSocket* socket);
  void deliver(std::vector<std::string> args, std::string workingFolder);
};

SingleInstance::SingleInstance(std::string serverName) : impl_(std::make_unique<Impl>()) {
  impl_->name = std::move(serverName);
}

SingleInstance::~SingleInstance() {
  // Members are destroyed in reverse order, the server after handler and pending, so it stops
  // listening before they go.
  if (impl_->server) impl_->server->close();
}

const std::string& SingleInstance::serverName() const { return impl_->name; }

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& args,
                                           const std::string& workingFolder) {
  // Forwarding now would connect to this very server and wait for an answer that the blocked
  // thread cannot give.
  if (impl_->server) return Role::Primary;
  const QString name = qt(impl_->name);
  // Two starts at once (a file manager opening two files) must not both become the running one.
  QLockFile guard(lockPathFor(name));
  // The guard is held until claim returns, so the next start tries to connect only when this one
  // is listening or has given up.
  if (!guard.tryLock(kLockMs))
    throw std::runtime_error("another start of Harvelo holds " + lockPathFor(name).toStdString() +
                             "; try again in a moment");
  // This throws if a connection was made but no "ok" came back. The socket of a running but busy
  // instance is therefore not removed below.
  if (impl_->forward(args, workingFolder)) return Role::Forwarded;

  // Nobody answered: a socket file still there was left by an instance that ended without
  // closing it.
  QLocalServer::removeServer(name);
  auto server = std::make_unique<QLocalServer>();
  // Has to be set before listen, which creates the socket with these access rights.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name))
    throw std::runtime_error("could not listen on " + impl_->name + ": " +
                             server->errorString().toStdString());
  // The address of Impl stays the same for its whole life, and the server that holds this
  // connection is one of its members.
  Impl* impl = impl_.get();
  QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [impl] {
    while (QLocalSocket* socket = impl->server->nextPendingConnection()) impl->accept(socket);
  });
  // Stored only after listen has succeeded, so a failed claim can be repeated. New connections are
  // reported by the event loop, and by then the lambda finds the server here.
  impl_->server = std::move(server);
  return Role::Primary;
}

bool SingleInstance::Impl::forward(const std::vector<std::string>& args,
                                   const std::string& workingFolder) {
  QLocalSocket socket;
  socket.connectToServer(qt(name));
  if (!socket.waitForConnected(kConnectMs)) return false;
  const Json message = {{"args", args}, {"cwd", workingFolder}};
  // dump escapes line breaks inside strings, so the newline added here is the only one and marks
  // the end of the message.
  const std::string line = message.dump() + "\n";
  socket.write(line.data(), static_cast<qint64>(line.size()));
  // Waiting for the answer also sends what is still buffered.
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs)) answer += socket.readAll();
  // Takes what is left when the wait ended, for instance because the other side closed the
  // connection.
  answer += socket.readAll();
  if (!answer.startsWith("ok\n"))
    throw std::runtime_error("another Harvelo is running but did not take this start (" +
                             socket.errorString().toStdString() + ")");
  return true;
}

void SingleInstance::Impl::accept(QLocalSocket* socket) {
  // One buffer per connection, shared with the slot because a message may arrive in several
  // pieces.
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf('\n');
    if (end < 0) {
      // Limits what is gathered while the newline is still to come, 1048576 bytes.
      if (buffer->size() > kMaxMessage) socket->abort();
      return;
    }
    std::vector<std::string> args;
    std::string cwd;
    try {
      const Json message = parseOutsideJson(buffer->left(end).toStdString());
      // Turned into an exception so that bad JSON and missing or wrongly typed fields share one
      // way out.
      if (message.is_discarded()) throw std::invalid_argument("not JSON");
      args = message.at("args").get<std::vector<std::string>>();
      cwd = message.at("cwd").get<std::string>();
    } catch (const std::exception& e) {
      logLine(std::string("Harvelo: ignored a malformed message from a second start: ") + e.what());
      // Closing without "ok" makes the sender's forward throw, so the other start does not end as
      // if it had been taken.
      socket->abort();
      return;
    }
    // Emptied so that a further readyRead on this connection does not find the same message again.
    buffer->clear();
    socket->write("ok\n");
    // Sends the buffered answer before it closes. The call queued next has the server as its
    // context, so it is dropped if the server is destroyed first.
    socket->disconnectFromServer();
    // Handled after this slot returns, so a handler that runs its own event loop (a dialog)
    // does not run inside the socket's signal.
    QMetaObject::invokeMethod(
        server.get(), [this, args = std::move(args), cwd = std::move(cwd)] { deliver(args, cwd); },
        Qt::QueuedConnection);
  });
}

void SingleInstance::Impl::deliver(std::vector<std::string> args, std::string workingFolder) {
  if (!handler) {
    pending.emplace_back(std::move(args), std::move(workingFolder));
    return;
  }
  handler(args, workingFolder);
}

void SingleInstance::onSecondStart(SecondStart handler) {
  // Set before the waiting starts are delivered, or deliver would put them back into pending.
  impl_->handler = std::move(handler);
  // Taken out first, so that a handler which calls onSecondStart again neither receives these
  // starts twice nor changes the list during the loop.
  auto waiting = std::move(impl_->pending);
  impl_->pending.clear();
  for (auto& [args, cwd] : waiting) impl_->deliver(std::move(args), std::move(cwd));
}

}  // namespace harv::host
