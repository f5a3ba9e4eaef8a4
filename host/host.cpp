/*
 * Runs named commands on JSON arguments and passes events to listeners. The constructor registers
 * the built-in commands; each handler checks its arguments, then hands the work to the file
 * operations, the store, the write scope or a window function. Commands, listeners and window
 * functions each have their own mutex, held just long enough to change or copy the entries.
 * Handlers therefore run unlocked and may call back into the Host. Window functions are looked up
 * anew on each use, so they can be set after construction.
 */
#include "host/host.hpp"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "host/command_args.hpp"
#include "host/command_line.hpp"
#include "host/path_text.hpp"
#include "host/update_check.hpp"
#include "workspace/doc/log.hpp"

namespace harv::host {

namespace {

// Builds the filters in list order, and one malformed entry refuses the whole command. [{"name":
// "Project", "extensions": ["harv"]}] gives one filter with one extension; an empty list gives no
// filters.
std::vector<FileFilter> filtersField(const Json& args, std::string_view command) {
  const Json& list = anyField(args, command, "filters");
  std::vector<FileFilter> filters;
  auto refuse = [&] {
    throw HostError("Host command \"" + std::string(command) +
                    "\" needs the field \"filters\" as a list of {name, extensions}.");
  };
  if (!list.is_array()) refuse();
  for (const Json& item : list) {
    if (!item.is_object()) refuse();
    auto name = item.find("name");
    auto extensions = item.find("extensions");
    // The || chain stops at a missing field, so neither iterator is dereferenced at end(). refuse
    // always throws, so below this check both fields exist with the right type.
    if (name == item.end() || !name->is_string() || extensions == item.end() ||
        !extensions->is_array())
      refuse();
    FileFilter filter{name->get<std::string>(), {}};
    for (const Json& ext : *extensions) {
      if (!ext.is_string()) refuse();
      filter.extensions.push_back(ext.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Json pathOrNull(const std::optional<std::string>& path) { return path ? Json(*path) : Json(); }

[[noreturn]] void noWindow(std::string_view what) {
  throw HostError("This Harvelo runs without a window and cannot " + std::string(what) + ".");
}

// The scheme is compared in lower case, so "HTTPS" passes too. A "file:" or "mailto:" text fails
// on its scheme, and "http:" with nothing behind it fails on the empty host.
bool isWebAddress(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace

// Members are initialised in the order the class declares them, so options_ must stay declared
// before scope_ and store_, which are built from its data folder, and scope_ before files_, which
// keeps a reference to it.
Host::Host(HostOptions options)
    : options_([&] {
        // Normalised before the move, so the write scope, the store's path and the "app_data_dir"
        // answer all start from the same form of the folder.
        options.dataFolder = normalPath(options.dataFolder);
        return std::move(options);
      }()),
      scope_(options_.dataFolder),
      files_(scope_),
      store_(options_.dataFolder / "storage.json") {
  addBuiltInCommands();
}

Host::~Host() = default;

// Copies the handler out under the lock and runs the copy after releasing it. A handler can thus
// run or add other commands; with the lock held, that would deadlock on the non-recursive mutex.
Json Host::call(std::string_view name, const Json& args) {
  Command command;
  {
    std::lock_guard lock(commandsMutex_);
    auto it = commands_.find(name);
    if (it == commands_.end()) throw HostError("Unknown host command: " + std::string(name));
    command = it->second;
  }
  try {
    return command(args);
  } catch (const HostError&) {
    // Passed on unchanged, so a prefix such as "not-found: " stays at the start of the text, where
    // the Workspace looks for it. Other standard exceptions get the command's name in front.
    throw;
  } catch (const std::exception& e) {
    throw HostError("Host command \"" + std::string(name) + "\" failed: " + e.what());
  }
}

// Handles count up from 1 and are not handed out again after unlisten, so an old handle cannot
// remove a newer listener.
int Host::listen(std::string_view event, EventHandler handler) {
  std::lock_guard lock(eventsMutex_);
  const int handle = nextHandle_++;
  listeners_.push_back({handle, std::string(event), std::move(handler)});
  return handle;
}

// An unknown handle changes nothing. An emitEvent already under way works on its own copies and
// may still call the removed handler.
void Host::unlisten(int handle) {
  std::lock_guard lock(eventsMutex_);
  std::erase_if(listeners_, [handle](const Listener& l) { return l.handle == handle; });
}

// Collects the matching handlers in the order they were added, then calls them without the lock,
// so a handler may call listen or unlisten. A listener added meanwhile first hears the next event.
void Host::emitEvent(std::string_view event, const Json& payload) {
  std::vector<EventHandler> handlers;
  {
    std::lock_guard lock(eventsMutex_);
    for (const Listener& l : listeners_)
      if (l.event == event) handlers.push_back(l.handler);
  }
  for (const EventHandler& handler : handlers) {
    try {
      handler(payload);
    } catch (const std::exception& e) {
      logLine("Harvelo: a listener of \"" + std::string(event) + "\" failed: " + e.what());
    }
  }
}

// Check and insertion share one lock, so two threads cannot both add the same name. Without the
// check, emplace would silently keep the old handler.
void Host::addCommand(std::string name, Command command) {
  std::lock_guard lock(commandsMutex_);
  if (commands_.count(name)) throw std::logic_error("host command added twice: " + name);
  commands_.emplace(std::move(name), std::move(command));
}

bool Host::hasCommand(std::string_view name) const {
  std::lock_guard lock(commandsMutex_);
  return commands_.find(name) != commands_.end();
}

void Host::setWindowServices(WindowServices services) {
  std::lock_guard lock(servicesMutex_);
  services_ = std::move(services);
}

// Returns a copy, so the lock is not held while a dialog waits for the user.
WindowServices Host::services() const {
  std::lock_guard lock(servicesMutex_);
  return services_;
}

// The window is raised even when the arguments name no project. With no raise function set, that
// step is skipped and the event still goes out, which the headless program relies on.
void Host::secondStart(const std::vector<std::string>& args, const std::string& workingFolder) {
  if (auto raise = services().raiseWindow) raise();
  if (auto path = projectPathFromCommandLine(args, workingFolder))
    emitEvent("open-file", Json(*path));
}

// Commands with nothing to report answer null. The handlers capture this, so they must not run
// after the Host is gone.
void Host::addBuiltInCommands() {
  addCommand("startup_file", [this](const Json& a) {
    requireObject(a, "startup_file");
    return pathOrNull(options_.startupFile);
  });
  addCommand("allow_paths", [this](const Json& a) {
    scope_.allow(textListField(a, "allow_paths", "paths"));
    return Json();
  });
  addCommand("app_version", [this](const Json& a) {
    requireObject(a, "app_version");
    return Json(options_.version);
  });
  addCommand("app_data_dir", [this](const Json& a) {
    requireObject(a, "app_data_dir");
    return Json(textFromPath(options_.dataFolder));
  });

  addCommand("fs_read_text", [this](const Json& a) {
    return Json(files_.readText(textField(a, "fs_read_text", "path")));
  });
  addCommand("fs_write_text", [this](const Json& a) {
    const std::string& path = textField(a, "fs_write_text", "path");
    files_.writeBytes(path, textField(a, "fs_write_text", "text"));
    return Json();
  });
  addCommand("fs_write_bytes", [this](const Json& a) {
    const std::string& path = textField(a, "fs_write_bytes", "path");
    const std::string& base64 = textField(a, "fs_write_bytes", "base64");
    // The abort option makes a bad character fail the decoding; by default Qt skips such
    // characters and the file would get altered content.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
      throw HostError("Host command \"fs_write_bytes\" needs the field \"base64\" as base64 text.");
    // The size is passed explicitly, so zero bytes inside the content do not cut it short.
    files_.writeBytes(path, std::string_view((*decoded).constData(),
                                             static_cast<std::size_t>((*decoded).size())));
    return Json();
  });
  addCommand("fs_rename", [this](const Json& a) {
    const std::string& from = textField(a, "fs_rename", "from");
    files_.rename(from, textField(a, "fs_rename", "to"));
    return Json();
  });
  addCommand("fs_copy", [this](const Json& a) {
    const std::string& from = textField(a, "fs_copy", "from");
    files_.copy(from, textField(a, "fs_copy", "to"));
    return Json();
  });
  addCommand("fs_remove", [this](const Json& a) {
    files_.remove(textField(a, "fs_remove", "path"));
    return Json();
  });
  addCommand("fs_exists", [this](const Json& a) {
    return Json(files_.exists(textField(a, "fs_exists", "path")));
  });
  addCommand("fs_same_file", [this](const Json& a) {
    return Json(files_.sameFile(textField(a, "fs_same_file", "a"), textField(a, "fs_same_file", "b")));
  });
  addCommand("fs_stat", [this](const Json& a) {
    const FileStat st = files_.stat(textField(a, "fs_stat", "path"));
    return Json{{"mtime", st.mtimeMs}, {"size", st.size}};
  });
  addCommand("fs_mkdir", [this](const Json& a) {
    files_.makeFolder(textField(a, "fs_mkdir", "path"));
    return Json();
  });
  addCommand("fs_read_dir", [this](const Json& a) {
    // Starts as an array so that an empty folder answers [], not null.
    Json out = Json::array();
    for (const FolderEntry& e : files_.readFolder(textField(a, "fs_read_dir", "path")))
      out.push_back({{"name", e.name}, {"isFile", e.isFile}});
    return out;
  });

  // Arguments are read before the window check, so malformed ones get the same error with or
  // without a window. A dialog that returns no path answers null.
  addCommand("dialog_open", [this](const Json& a) {
    OpenDialogRequest request{textField(a, "dialog_open", "title"), filtersField(a, "dialog_open")};
    auto dialog = services().openDialog;
    if (!dialog) noWindow("show dialogs");
    return pathOrNull(dialog(request));
  });
  addCommand("dialog_save", [this](const Json& a) {
    SaveDialogRequest request{textField(a, "dialog_save", "title"), filtersField(a, "dialog_save"),
                              optionalTextField(a, "dialog_save", "proposed").value_or("")};
    auto dialog = services().saveDialog;
    if (!dialog) noWindow("show dialogs");
    // The scope is widened before the path is returned, so a write command that follows can
    // already use it.
    const std::optional<std::string> chosen = dialog(request);
    // The user chose this file for saving: it joins the write scope, whatever its extension.
    if (chosen) scope_.allowChosen(pathFromText(*chosen));
    return pathOrNull(chosen);
  });
  addCommand("message_box", [this](const Json& a) {
    MessageBoxRequest request{textField(a, "message_box", "title"),
                              textField(a, "message_box", "text"),
                              textListField(a, "message_box", "buttons"),
                              optionalTextField(a, "message_box", "default").value_or("")};
    if (request.buttons.empty())
      throw HostError(
          "Host command \"message_box\" needs the field \"buttons\" with at least one button.");
    auto box = services().messageBox;
    if (!box) noWindow("show messages");
    return Json(box(request));
  });
  addCommand("open_url", [this](const Json& a) {
    const std::string& url = textField(a, "open_url", "url");
    if (!isWebAddress(url))
      throw HostError("Harvelo opens only web addresses that start with http:// or https://: " +
                      url);
    auto open = services().openUrl;
    if (!open) noWindow("open " + url);
    open(url);
    return Json();
  });
  // A file from an earlier run is refused until this run writes it. The check comes before the
  // window lookup, so the refusal is the same when headless.
  addCommand("open_path", [this](const Json& a) {
    const std::string& path = textField(a, "open_path", "path");
    if (!files_.wroteThisRun(path))
      throw HostError("Harvelo opens only files it wrote in this session: " + path);
    auto open = services().openPath;
    if (!open) noWindow("open " + path);
    open(path);
    return Json();
  });

  // Answers null both for a key that is not set and for a stored null.
  addCommand("kv_get", [this](const Json& a) { return store_.get(textField(a, "kv_get", "key")); });
  addCommand("kv_set", [this](const Json& a) {
    const std::string& key = textField(a, "kv_set", "key");
    store_.set(key, anyField(a, "kv_set", "value"));
    return Json();
  });
  addCommand("kv_remove", [this](const Json& a) {
    store_.remove(textField(a, "kv_remove", "key"));
    return Json();
  });

  addCommand("update_check", [this](const Json& a) {
    requireObject(a, "update_check");
    return checkForUpdates(updateFeedSettings(options_.dataFolder));
  });
}

}  // namespace harv::host
