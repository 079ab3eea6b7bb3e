// The shell's extension factory: the controls of keywords the toolkit does not know (page
// viewers, audio pages, players, managed servers, security filter pages, the folder panel).
// Of them the folder panel ("NAV"), the security filter editors and the system volume keeper
// ("MONVOL") are built so far.
#pragma once

#include <cstdint>
#include <string>

#include "core/services/objectex.h"

namespace tolvex {

class tvirtualcontrol;
class tvirtualform;

// True when it knows the keyword (upper case), with the control in result. It may clear the
// caption (when the control uses it itself) and set the slot to -1 (when the control took it).
bool createextensioncontrol(tvirtualform* form, const std::string& keyword, std::string& caption,
                            const std::string& extra, uint8_t placement, tvirtualcontrol* parent,
                            const tnotifyevent& handler, int& slot, int type, const std::string& defaulttext,
                            const std::string& limits, tvirtualcontrol*& result);

} // namespace tolvex
