#include "shell/services/filedialogs.h"

#include "core/general/textcodecs.h"
#include "core/startup/folders.h"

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

} // namespace

bool opendialog(tvirtualcontrol*, const std::string& formats, const std::string&, std::string& path, std::string&,
                const std::string&) {
    return answered(false, formats, path);
}

bool savefiledialog(tvirtualcontrol*, const std::string& formats, const std::string&, std::string& path, std::string&,
                    const std::string&) {
    return answered(true, formats, path);
}

bool opencursordialog(tvirtualcontrol* anchor, std::string& path) {
    std::string entry;
    const std::string formats = safecaptiontext("all cursors") + " (ico;cur;ani)\r\n" +
                                safecaptiontext("animated cursor") + " (ani)\r\n" + safecaptiontext("cursor") +
                                " (cur)\r\n" + safecaptiontext("icon") + " (ico)";
    return opendialog(anchor, formats, makerfolder("Files\\Cursors\\"), path, entry, "");
}

void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer) {
    filedialoganswer() = std::move(answer);
}

} // namespace tolvex
