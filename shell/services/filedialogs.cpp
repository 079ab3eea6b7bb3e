#include "core/services/filedialogs.h"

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

bool choosefavfolder(tvirtualcontrol*, std::string& folder) {
    return folderanswered(true, folder);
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
