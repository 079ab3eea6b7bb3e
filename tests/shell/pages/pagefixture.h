// Reading the shell's page windows in tests: the markup their viewer shows, and a step that
// reads it (as plain text) and closes the window with its button.
#pragma once

#include <string>
#include <vector>

#include "core/services/shellservices.h"
#include "pageviewer/viewer/pageviewer.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex::testing {

// The page viewer in the dialog's body; none.
inline tpageviewer* pageviewerof(tvirtualdlg& dialog) {
    tvirtualpage* body = dialog.bodypage();
    if (body == nullptr) return nullptr;
    for (int i = 0; i < body->children->count(); ++i)
        if (auto* viewer = dynamic_cast<tpageviewer*>(body->children->item(i))) return viewer;
    return nullptr;
}

inline std::string pagemarkup(tvirtualdlg& dialog) {
    tpageviewer* viewer = pageviewerof(dialog);
    return viewer == nullptr ? std::string() : viewer->internalmarkup;
}

// Records the page as plain text and presses the close button.
inline dialogstep readpage(std::vector<std::string>& into) {
    return [&into](tvirtualdlg& dialog) {
        into.push_back(tmisc::markupplaintext(pagemarkup(dialog)));
        press(7)(dialog);
    };
}

} // namespace tolvex::testing
