// The picture save dialog and the properties page, at their least: the image viewer calls
// them, and they do nothing until the dialogs and message pages that own them are built.
#include "core/services/filedialogs.h"
#include "core/services/shellservices.h"
#include "imaging/transfer/imagetransfer.h"

namespace tolvex {

bool saveimageas(tvirtualcontrol*, const timagesource&, bool& saved, std::string&, const std::string&) {
    saved = false; // as if cancelled
    return true;
}

void tmisc::imagepropertiespage(tobjectex*, const timagesource&, const std::string&, const std::string&) {}

} // namespace tolvex
