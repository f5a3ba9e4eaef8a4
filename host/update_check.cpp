/*
 * Gathers the feed address and key, and answers every request for an update check with an error
 * that tells the user why none is made. Each value is settled on its own, so the address may come
 * from the environment and the key from update.json. Nothing here contacts the feed.
 */
#include "host/update_check.hpp"

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

#include "host/file_ops.hpp"
#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json_text.hpp"

namespace harv::host {

UpdateFeed updateFeedSettings(const std::filesystem::path& dataFolder) {
  UpdateFeed settings;
  const std::filesystem::path file = dataFolder / "update.json";
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    try {
      const Json json = parseOutsideJson(readFileBytes(file));
      if (json.is_object()) {
        settings.feed = json.value("feed", "");
        // value throws if the member exists but is not a string. A feed read just before then
        // stays set, while the key stays empty.
        settings.publicKey = json.value("publicKey", "");
      }
    } catch (const std::exception&) {
      // An unreadable file sets nothing up; the check then says so.
    }
  }
  const QString feed = qEnvironmentVariable("HARVELO_UPDATE_FEED");
  const QString key = qEnvironmentVariable("HARVELO_UPDATE_KEY");
  // A variable that is set but empty counts as not set and leaves the value from the file.
  if (!feed.isEmpty()) settings.feed = feed.toStdString();
  if (!key.isEmpty()) settings.publicKey = key.toStdString();
  return settings;
}

Json checkForUpdates(const UpdateFeed& settings) {
  if (settings.feed.empty() || settings.publicKey.empty())
    throw HostError("Updates cannot be checked: no release feed is set up.");
  if (!settings.feed.starts_with("https://"))
    throw HostError("Updates cannot be checked: the release feed must be an https address, not " +
                    settings.feed + ".");
  throw HostError(
      "Updates cannot be checked: this build of Harvelo does not download updates. Get new "
      "versions from " +
      settings.feed + ".");
}

}  // namespace harv::host
