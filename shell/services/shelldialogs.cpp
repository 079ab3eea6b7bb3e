// The shell's dialogs that other parts open by name. None of the print window, the replace
// question and the report page exists yet: each answers that nothing was done.
#include "core/services/shellservices.h"

namespace tolvex {

bool tmisc::printobject(tobjectex*, tobjectex*) {
    return false;
}

bool tmisc::printobject(tobjectex*, plat::bitmap*) {
    return false;
}

namespace {

std::function<int(const std::string&)>& replaceanswer() {
    static std::function<int(const std::string&)> answer;
    return answer;
}

} // namespace

int tmisc::replacequery(tobjectex*, const std::string& text) {
    const auto& answer = replaceanswer();
    return answer ? answer(text) : cancel;
}

void tmisc::setreplaceanswer(std::function<int(const std::string& text)> answer) {
    replaceanswer() = std::move(answer);
}

void tmisc::showreport(tobjectex*, const std::string& title, const std::string& text) {
    reporttitle = title;
    reporttext = text;
}

} // namespace tolvex
