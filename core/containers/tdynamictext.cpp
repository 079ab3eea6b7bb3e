#include "core/containers/tdynamictext.h"

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/lines.h"

#include <string_view>

namespace tolvex {

std::string tdynamictext::gettext() {
    std::string text;
    int used = 0;
    try {
        for (int i = 0; i < vars_.count(); ++i) {
            const std::string name = vars_.nameat(i);
            if (name.empty()) continue;
            const std::string* value = vars_.valueref(i);
            const size_t lf = value ? value->find('\n') : std::string::npos;
            if (!bufferappend(used, text, name) || !bufferappend(used, text, ": ") ||
                (value && !bufferappend(used, text, value->substr(0, lf))) || !bufferappend(used, text, "\r\n"))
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
            if (split == std::string_view::npos || split == 0) continue;
            vars_.set(std::string(line.substr(0, split)), std::string(line.substr(split + 2)));
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
