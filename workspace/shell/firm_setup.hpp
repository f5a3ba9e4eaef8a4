#pragma once
// The first-start firm set-up: when to ask, and what saving or skipping does to the settings.
#include <string>

#include "workspace/doc/json.hpp"

namespace harv {

class SettingsStore;

// No firm, never asked, and the settings could be read.
bool shouldAskFirmSetup(const SettingsStore& settings);

// Saves the dialog's answers: `fields` holds userName and the firm fields (name, tagline,
// lines, registration, architect, logo, officeGrade, …, designers). Adds or updates the
// active firm, marks the set-up done and saves at once. Returns the message to show, or
// throws std::invalid_argument with "Type the firm name to save, or skip for now." when
// the firm name is empty.
std::string saveFirmSetup(SettingsStore& settings, const Json& fields);
// "Skip for now": never asked again.
void skipFirmSetup(SettingsStore& settings);

}  // namespace harv
