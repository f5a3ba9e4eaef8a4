#pragma once
// The update check. Updates are accepted only from a release feed whose entries are signed with
// the maker's key; both are set per installation, and nothing is ever installed from here.
#include <filesystem>
#include <string>

#include "workspace/doc/json.hpp"

namespace harv::host {

struct UpdateFeed {
  std::string feed;       // https address of the release feed
  std::string publicKey;  // public half of the key the releases are signed with
};

// HARVELO_UPDATE_FEED and HARVELO_UPDATE_KEY when set, else "feed" and "publicKey" of
// "update.json" in the data folder; empty when neither names them.
UpdateFeed updateFeedSettings(const std::filesystem::path& dataFolder);

// Throws HostError with the reason the check cannot be made: no feed set up, a feed that is not
// an https address, or (this build carries no update client) where to get new versions.
Json checkForUpdates(const UpdateFeed& feed);

}  // namespace harv::host
