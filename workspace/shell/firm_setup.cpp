/*
 * Decides whether to ask for the firm at first start and records the outcome. Saving and skipping
 * both set firmSetupAsked, which shouldAskFirmSetup reads, so either answer ends the asking.
 */
#include "workspace/shell/firm_setup.hpp"

#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/settings.hpp"

namespace harv {

bool shouldAskFirmSetup(const SettingsStore& settings) {
  const Json& s = settings.settings();
  return settings.loaded() && settings.saveable() && s["firms"].empty() && s["firmSetupAsked"] != true &&
         s["firmSetupDone"] != true;
}

std::string saveFirmSetup(SettingsStore& settings, const Json& fields) {
  const std::string name = fields.contains("name") && fields["name"].is_string() ? fields["name"].get<std::string>() : "";
  // A name of only spaces and tabs counts as missing. The throw comes before the first write, so a
  // refused save leaves the settings as they were.
  if (name.find_first_not_of(" \t") == std::string::npos)
    throw std::invalid_argument(tr("Type the firm name to save, or skip for now."));
  Json firm = fields;
  // userName is a setting beside the firms, written further down, so it must not end up inside the
  // firm record.
  firm.erase("userName");
  const Json& s = settings.settings();
  std::string id = s["activeFirm"].is_string() ? s["activeFirm"].get<std::string>() : "";
  // An active firm keeps its id and is updated; a new id is drawn only when there is none.
  if (id.empty()) id = workspaceIds()("firm");
  settings.updateFirm(id, firm);
  Json change = Json::object();
  change["activeFirm"] = id;
  change["userName"] = fields.value("userName", "");
  change["firmSetupDone"] = true;
  change["firmSetupAsked"] = true;
  settings.update(change, true);
  if (!settings.saveError().empty())
    return fill(tr("Firm set for this session, but it could not be saved: {error}"), {{"error", settings.saveError()}});
  return fill(tr("{name} is now in the title block."), {{"name", name}});
}

void skipFirmSetup(SettingsStore& settings) { settings.update(Json{{"firmSetupAsked", true}}, true); }

}  // namespace harv
