#include "shell/services/filedialogs.h"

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

void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer) {
    filedialoganswer() = std::move(answer);
}

} // namespace tolvex
