// The page viewer's shell services, answered by the shell's service object.
#include "core/services/pagewindows.h"

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "shell/services/imageformattable.h"

namespace tolvex {

// False covers both a missing service and a window the service did not show.
bool showpagewindow(const std::string& title, const std::string& icon, int height, int width,
                    const std::string& markup) {
    tmisc* misc = getmisc();
    return misc != nullptr && misc->showpagewindow(title, icon, height, width, markup);
}

// An empty list may also mean that there was no service to ask, so do not take it as proof that no
// folders are stored.
std::string loadfavfolders() {
    std::string list;
    if (tmisc* misc = getmisc()) misc->loadfavfolders(list);
    return list;
}

// Without the service the list is dropped and the caller is not told.
void savefavfolders(const std::string& list) {
    if (tmisc* misc = getmisc()) misc->savefavfolders(list);
}

bool showbookmarks(tobjectex* anchor, tvirtualcontrol* page) {
    tmisc* misc = getmisc();
    return misc != nullptr && misc->showbookmarks(anchor, page);
}

// Asks the format table directly, so it answers without the service object.
bool imageformatcaption(const std::string& extension, std::string& name) {
    return imageformatname(extension, name);
}

} // namespace tolvex
