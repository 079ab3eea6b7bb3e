#include "shell/services/shellservices.h"

#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"

namespace tolvex {

namespace {

// Nothing sets the duplicate flag at start-up, so no instance counts as one.
constexpr bool duplicateinstance = false;

} // namespace

std::string tpg::modeletters() {
    std::string letters;
    if (restricted) letters += 'R';
    if (isinstalled) letters += 'I';
    if (isportable) letters += 'P';
    if (letters.empty()) letters = "N";
    if (duplicateinstance) letters += 'D';
    if (!hostlink.empty()) letters += 'L';
    return letters;
}

std::string tpg::modetext() {
    std::string text;
    auto add = [&](const char* word) {
        if (!text.empty()) text += " + ";
        text += captiontext(word);
    };
    if (restricted) add("restricted");
    if (isinstalled) add("installed");
    if (isportable) add("portable");
    if (text.empty()) add("normal");
    if (duplicateinstance) add("duplicate");
    if (!hostlink.empty()) add("linked");
    return text;
}

void tpg::showactivity() {}

void tpg::noteinput() {
    lastinput = tickms();
}

void tpg::modalnesting(int flag) {
    plat::app::processmessages();
    if (flag != 0)
        ++modalnestingcount;
    else if (modalnestingcount > 0)
        --modalnestingcount;
}

} // namespace tolvex
