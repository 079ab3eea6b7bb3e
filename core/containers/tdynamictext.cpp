/*
 * Writes the entries of a name/value store as lines of text and reads such lines back into it.
 * Both directions go through vars_, so reading a name that is already stored replaces its value.
 */
#include "core/containers/tdynamictext.h"

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/lines.h"

#include <algorithm>
#include <string_view>

namespace tolvex {

std::string tdynamictext::gettext() {
    std::string text;
    int used = 0;
    try {
        // The buffer grows in one step of the text's own size, not the general large step.
        size_t size = 0;
        for (int i = 0; i < vars_.count(); ++i) {
            const std::string* value = vars_.valueref(i);
            // The 4 covers ": " and CR LF. A missing line feed is npos, the largest size, so min
            // then picks the whole value. Name "a" with value "xy\nz" counts 1 + 4 + 2 = 7 bytes.
            size += vars_.nameat(i).size() + 4 + (value ? std::min(value->size(), value->find('\n')) : 0);
        }
        // The lower bound keeps the step positive for an empty store.
        const int step = static_cast<int>(std::clamp<size_t>(size, 1, bufferstep));
        for (int i = 0; i < vars_.count(); ++i) {
            const std::string name = vars_.nameat(i);
            if (name.empty()) continue;
            const std::string* value = vars_.valueref(i);
            const size_t lf = value ? value->find('\n') : std::string::npos;
            if (!bufferappendstep(used, step, text, name) || !bufferappendstep(used, step, text, ": ") ||
                (value && !bufferappendstep(used, step, text, value->substr(0, lf))) ||
                !bufferappendstep(used, step, text, "\r\n"))
                break;
        }
    } catch (...) {
        swallowed();
    }
    bufferappend(used, text, std::string());
    return text;
}

void tdynamictext::readtext(const std::string& text, bool emptyfirst) {
    if (emptyfirst) vars_.clear();
    try {
        int position = 1, start = 0, length = 0;
        while (nextlinepos(position, text, start, length)) {
            const std::string_view line(text.data() + start - 1, static_cast<size_t>(length));
            const size_t split = line.find(": ");
            // "a: b: c" stores "b: c" under "a"; a line starting with ": " has no name and is
            // skipped.
            if (split == std::string_view::npos || split == 0) continue;
            vars_.set(std::string(line.substr(0, split)), std::string(line.substr(split + 2)));
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
