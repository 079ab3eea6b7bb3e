// Answering the text editor window in tests: steps for runduring (the pop-up fixture) that act
// on the editor window while its modal run is under way, the way a user does.
//
//     runduring({typing("abc"), answereditor(true)}, [&] { return edittext(text, true, 0); });
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/dialogs/dlgform.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex::testing {

using editorstep = std::function<void()>;

// The text editor window whose modal run is under way; none.
inline tdlgform* runningeditor() {
    for (auto it = openforms.rbegin(); it != openforms.rend(); ++it)
        if (auto* f = dynamic_cast<tdlgform*>(*it); f != nullptr && f->standardrun && f->isvisible() && !f->dying)
            return f;
    return nullptr;
}

// Key strokes (key symbols with shift bits) to the active window.
inline editorstep strokes(std::vector<std::pair<unsigned long, uint8_t>> keys) {
    return [keys] {
        for (const auto& [sym, shift] : keys)
            plat::win::headless::injectkeystroke(sym, shift);
    };
}

// The characters of the text typed one by one.
inline editorstep typing(const std::string& text) {
    return [text] {
        for (unsigned char c : text)
            plat::win::headless::injectkeystroke(c);
    };
}

// Clicks "Ok" or "Cancel" of the running editor (a failure when none runs).
inline editorstep answereditor(bool ok) {
    return [ok] {
        tdlgform* editor = runningeditor();
        ASSERT_NE(editor, nullptr) << "no text editor window runs";
        clickon(ok ? editor->okbutton : editor->cancelbutton);
    };
}

// Looks at the running editor (a failure when none runs).
inline editorstep lookateditor(std::function<void(tdlgform&)> f) {
    return [f] {
        tdlgform* editor = runningeditor();
        ASSERT_NE(editor, nullptr) << "no text editor window runs";
        f(*editor);
    };
}

} // namespace tolvex::testing
