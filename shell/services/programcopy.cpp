#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"

#include "core/io/tio.h"
#include "core/startup/folders.h"

namespace tolvex {

bool tmisc::buildcopyfrom(const std::string& program, const std::string& settings, const std::string& content,
                          std::string& copy, std::string& error) {
    copy.clear();
    error = "Task failed";
    try {
        std::string before, after;
        splitatpackmarker(program, before, after);
        if (before.empty()) return false;
        error = "Out of memory";
        // The pack format counts its parts in 32 bits.
        if (settings.size() > 0x7FFFFFFFu || content.size() + 4 > 0x7FFFFFFFu) return false;
        const bool prefixed = content.size() >= 4 && content[3] == ':';
        const std::string marker = packmarker();
        copy = std::move(before);
        copy.reserve(copy.size() + marker.size() + 8 + settings.size() + content.size() + (prefixed ? 0 : 4));
        copy += marker;
        tio::appendpart(copy, settings);
        tio::appendpart(copy, prefixed ? content : "raw:" + content);
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        copy.clear();
        return false;
    }
}

bool tmisc::buildcopy(const std::string& settings, const std::string& content, std::string& copy, std::string& error) {
    return buildcopyfrom("", settings, content, copy, error);
}

} // namespace tolvex
