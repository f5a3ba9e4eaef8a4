#include "workspace/tools/workspace.hpp"

#include <mutex>

#include "workspace/doc/derived.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/drawing/drawing_features.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/app_server.hpp"
#include "workspace/tools/mcp_bridge.hpp"

namespace harv {

Registries Registries::program() {
  static std::once_flag once;
  std::call_once(once, [] {
    installDocumentPasses();
    registerModelUpdates();
    registerDrawingFeatures();
  });
  return Registries{&harv::features(), &harv::derivedUpdates(), &harv::actionRegistry()};
}

namespace {

std::filesystem::path dataFolderOf(HostCommands& host, std::filesystem::path given) {
  if (!given.empty()) return given;
  return host.call("app_data_dir", Json::object()).get<std::string>();
}

}  // namespace

Workspace::Workspace(HostCommands& host, Options options)
    : host_(host), front_(options.front), dataFolder_(dataFolderOf(host, std::move(options.dataFolder))) {
  const Registries& registries = options.registries;
  // Only the window keeps the user's interface choices (snapping, module lines, language);
  // a script or an AI application leaves them as they were.
  if (front_ == Front::Window) {
    storage_ = std::make_unique<HostStorage>(host_);
    if (auto lang = storage_->get("orlo-ui-lang"); lang && (*lang == "en" || *lang == "ja")) setUiLang(*lang);
  } else {
    storage_ = std::make_unique<MemoryStorage>();
  }
  Store::Options storeOptions;
  storeOptions.storage = storage_.get();
  storeOptions.features = registries.features;
  storeOptions.derived = registries.derived;
  // A command opens its own project: the store's needs no sample house made for nothing.
  storeOptions.initial = options.initial;
  if (!storeOptions.initial && front_ == Front::Command) storeOptions.initial = Project();
  store_ = std::make_unique<Store>(std::move(storeOptions));
  settings_ = std::make_unique<SettingsStore>(host_, std::move(options.ui));
  // Opening and saving add to the recent list only for the user at the window.
  files_ = std::make_unique<ProjectFiles>(host_, front_ == Front::Window ? settings_.get() : nullptr);
  autosaver_ = std::make_unique<Autosaver>(*store_, dataFolder_);
  // A save, by the window or through the tools, ends the project's autosaves.
  files_->onSaved([this](const Project& saved, const std::string& path) {
    autosaver_->afterSave(saved, path, store_->state().filePath);
  });
  tools_ = std::make_unique<AppServer>(*store_, *files_, host_, *registries.actions, front_ != Front::Command);
  tools_->session.features = registries.features;
  tools_->session.derived = registries.derived;
}

Workspace::~Workspace() = default;

Json Workspace::serveTools(std::function<void(const std::string&)> busy) {
  bridge_ = std::make_unique<McpBridge>(host_, tools_->server, std::move(busy));
  return bridge_->start();
}

Workspace::Kept Workspace::keepWorkForExit() {
  settings_->flush();
  if (!store_->state().dirty) return Kept::Nothing;
  return autosaver_->autosaveNow(std::nullopt, true) ? Kept::Autosaved : Kept::Failed;
}

}  // namespace harv
