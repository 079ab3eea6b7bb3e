#include "core/services/filedialogs.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtualcontrol.h"

#include <vector>

namespace tolvex {

namespace {

std::function<bool(bool, const std::string&, std::string&)>& filedialoganswer() {
    static std::function<bool(bool, const std::string&, std::string&)> answer;
    return answer;
}

bool answered(bool save, const std::string& formats, std::string& path) {
    const auto& answer = filedialoganswer();
    return answer ? answer(save, formats, path) : false;
}

std::function<bool(bool, std::string&)>& folderanswer() {
    static std::function<bool(bool, std::string&)> answer;
    return answer;
}

bool folderanswered(bool favourite, std::string& folder) {
    const auto& answer = folderanswer();
    return answer ? answer(favourite, folder) : false;
}

} // namespace

bool askfolder(tvirtualcontrol*, std::string& folder) {
    return folderanswered(false, folder);
}

bool choosefavfolder(tvirtualcontrol* anchor, std::string& folder) {
    if (folderanswer()) return folderanswered(true, folder);
    tmisc* misc = getmisc();
    return misc != nullptr && misc->choosefavfolder(anchor, folder);
}

void setfolderdialoganswer(std::function<bool(bool favourite, std::string& folder)> answer) {
    folderanswer() = std::move(answer);
}

bool opendialog(tvirtualcontrol*, const std::string& formats, const std::string&, std::string& path, std::string&,
                const std::string&) {
    return answered(false, formats, path);
}

bool savefiledialog(tvirtualcontrol*, const std::string& formats, const std::string&, std::string& path, std::string&,
                    const std::string&) {
    return answered(true, formats, path);
}

bool openpicturedialog(tvirtualcontrol* anchor, std::string& path) {
    try {
        std::string filter, formats, entry;
        picturefilterlist(true, false, filter, "|", ";", "");
        filtertoformatlist(filter, formats);
        return opendialog(anchor, formats, "", path, entry, "");
    } catch (...) {
        swallowed();
        return false;
    }
}

bool opencursordialog(tvirtualcontrol* anchor, std::string& path) {
    std::string entry;
    const std::string formats = safecaptiontext("all cursors") + " (ico;cur;ani)\r\n" +
                                safecaptiontext("animated cursor") + " (ani)\r\n" + safecaptiontext("cursor") +
                                " (cur)\r\n" + safecaptiontext("icon") + " (ico)";
    return opendialog(anchor, formats, makerfolder("Files\\Cursors\\"), path, entry, "");
}

bool systemopendialog(const std::string&, const std::string& filter, std::string& path, int filterindex,
                      const std::string& initialfolder) {
    try {
        // The filter's name and mask pairs as the format lines of our own dialog.
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
            parts.push_back(filter.substr(start, bar - start));
            start = bar + 1;
        }
        if (start < filter.size()) parts.push_back(filter.substr(start));
        std::string formats, entry;
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            const std::string line = parts[i] + " (" + parts[i + 1] + ")";
            formats += (formats.empty() ? "" : "\r\n") + line;
            if (int(i / 2) + 1 == filterindex) entry = line;
        }
        const std::string& from = initialfolder.empty() ? path : initialfolder;
        const size_t cut = from.find_last_of("\\:");
        std::string chosen =
            cut == std::string::npos ? path : from.substr(0, cut + 1) + path.substr(path.find_last_of("\\:") + 1);
        if (!opendialog(nullptr, formats, "", chosen, entry, "") || chosen.empty()) return false;
        path = chosen;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer) {
    filedialoganswer() = std::move(answer);
}

} // namespace tolvex
