#pragma once
// The Workspace's only road to the Host: named commands with JSON arguments that answer a
// JSON result or an error text, and Host events (a name and a JSON payload).
//
// The Workspace never touches files, dialogs, sockets or the network itself; it asks the
// Host through this interface. The Host implements it (host/), and tests may run the real
// Host side against a temporary data folder.
//
// Command names (arguments → result; every error is a HostError with the text to show):
//   startup_file        {}                                → path text or null
//   allow_paths         {paths: [text]}                   → null
//   app_version         {}                                → text
//   app_data_dir        {}                                → absolute path of the data folder
//   fs_read_text        {path}                            → text
//   fs_write_text       {path, text}                      → null   (write scope applies)
//   fs_write_bytes      {path, base64}                    → null   (write scope applies)
//   fs_rename           {from, to}                        → null   (write scope applies to both)
//   fs_copy             {from, to}                        → null   (write scope applies to `to`)
//   fs_remove           {path}                            → null   (write scope applies)
//   fs_exists           {path}                            → true/false
//   fs_same_file        {a, b}                            → true when both name one file on disk
//   fs_stat             {path}                            → {mtime: ms since epoch, size}
//   fs_mkdir            {path}                            → null   (with parents; scope applies)
//   fs_read_dir         {path}                            → [{name, isFile}]
//   dialog_open         {title, filters: [{name, extensions}]}          → path or null
//   dialog_save         {title, filters, proposed}                       → path or null
//   message_box         {title, text, buttons: [text], default}         → the chosen button text
//   open_url            {url}                             → null (http/https only)
//   open_path           {path}                            → null (files the program wrote)
//   kv_get / kv_set / kv_remove   {key[, value]}          → value or null (the key–value store)
// Later parts register more (ai_http, mcp_reply, ...).
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"

namespace harv {

// A refused or failed host command; `what()` is the text for the user.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostCommands {
 public:
  using EventHandler = std::function<void(const Json& payload)>;

  virtual ~HostCommands() = default;
  // Runs a command. Throws HostError with the error text when it fails or is refused.
  virtual Json call(std::string_view name, const Json& args) = 0;
  // Subscribes to a Host event ("open-file", "mcp-request", ...); returns a handle for `unlisten`.
  virtual int listen(std::string_view event, EventHandler handler) = 0;
  virtual void unlisten(int handle) = 0;
};

}  // namespace harv
