// The sound kinds, and the two sound codes of our own: PC-speaker tunes and system sounds.
#include "audio/services/audioservices.h"

#include "audio/sounds/toneplayer.h"
#include "core/diag/swallowed.h"
#include "core/general/general.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"

#include <algorithm>
#include <vector>

namespace tolvex {

namespace {

// The extension after the last "." in upper case; a text without one is the extension.
std::string extensionof(const std::string& nameorext) {
    const size_t dot = nameorext.rfind('.');
    return uppercase(dot == std::string::npos ? nameorext : nameorext.substr(dot + 1));
}

// A decimal integer, or 0 for an empty or non-numeric item.
int itemvalue(const std::string& item) {
    size_t at = item.size() > 0 && (item[0] == '-' || item[0] == '+') ? 1 : 0;
    // A sign with no digits behind it counts as 0.
    if (at >= item.size()) return 0;
    int64_t value = 0;
    for (; at < item.size(); ++at) {
        if (item[at] < '0' || item[at] > '9') return 0;
        // Capping after each digit keeps the 64-bit product small and lets the result fit an int
        // with either sign: 99999999999 becomes 2147483647.
        value = std::min<int64_t>(value * 10 + (item[at] - '0'), INT32_MAX);
    }
    return int(item[0] == '-' ? -value : value);
}

std::string cutat(const std::string& text, char c) {
    const size_t at = text.find(c);
    return at == std::string::npos ? text : text.substr(0, at);
}

} // namespace

// Judges by the first bytes, not by a file name, and ignores the case of the tags.
bool tass::soundkind(const std::string& data, std::string& kind) {
    kind.clear();
    try {
        const std::string head = uppercase(data.substr(0, 20));
        auto begins = [&](const char* text) { return head.rfind(text, 0) == 0; };
        if (begins("MTHD")) {
            kind = "MID";
        } else if (begins("RIFF")) {
            // RIFF is only a container, so the form name at bytes 8 to 11 decides. A shorter text
            // or another form leaves the kind empty, and the result is false.
            const std::string form = head.size() >= 12 ? head.substr(8, 4) : "";
            if (form == "RMID") kind = "RMI";
            if (form == "WAVE") kind = "WAV";
        } else if (begins("PCS1#")) {
            kind = "PCS";
        } else if (begins("SSD1#")) {
            kind = "SSD";
        }
    } catch (...) {
        swallowed();
        kind.clear();
    }
    return !kind.empty();
}

// An extension counts as a sound exactly when soundkindname has a name for it.
bool tass::issoundext(const std::string& nameorext) {
    std::string name;
    return soundkindname(nameorext, name);
}

bool tass::soundkindname(const std::string& nameorext, std::string& name) {
    name.clear();
    const std::string ext = extensionof(nameorext);
    if (ext == "MID" || ext == "RMI")
        name = captiontext("midi");
    else if (ext == "WAV")
        name = captiontext("wave");
    else if (ext == "PCS")
        name = captiontext("pc speaker");
    else if (ext == "SSD")
        name = captiontext("system sound");
    return !name.empty();
}

void tass::playpcspeaker(const std::string& text) {
    try {
        std::vector<int> items;
        std::string kind;
        if (soundkind(text, kind) && kind == "PCS") {
            std::string item;
            // Starts behind the five characters of "PCS1#" and runs one step past the end, so the
            // last item is closed without a separator.
            for (size_t at = 5; at <= text.size(); ++at) {
                if (at == text.size() || text[at] == ',' || text[at] == '|') {
                    // An empty item still takes its place as 0, which keeps the groups of three
                    // aligned: "3,,60" gives 3, 0, 60.
                    items.push_back(itemvalue(item));
                    item.clear();
                } else {
                    item += text[at];
                }
            }
        }
        // A text of another kind, or one with fewer than three items, plays this default group
        // instead of staying silent.
        if (items.size() < 3) items = {2, 50, 60};
        // The groups make one piece: a tune sounds whole and nothing waits for it.
        tonebatch batch;
        // An incomplete last group is dropped: seven items play as two groups.
        for (size_t g = 0; g + 3 <= items.size(); g += 3)
            beeprepeat(std::clamp(items[g], 0, 20), std::clamp(items[g + 1], 0, 500), std::clamp(items[g + 2], 0, 100));
    } catch (...) {
        swallowed();
    }
}

void tass::playsystemsound(const std::string& text) {
    try {
        std::string kind;
        // Unlike playpcspeaker, a text of another kind makes no sound at all.
        if (!soundkind(text, kind) || kind != "SSD") return;
        // The name ends at the first blank or line end, so "SSD1#Question now" gives "question".
        const std::string name = cutat(cutat(cutat(lowercase(text.substr(5)), ' '), '\n'), '\r');
        static const std::pair<const char*, tonekind> names[] = {
            {"asterisk", tonekind::asterisk},         {"exclamation", tonekind::exclamation},
            {"criticalstop", tonekind::criticalstop}, {"question", tonekind::question},
            {"defaultsound", tonekind::defaultsound}, {"beep", tonekind::beep},
        };
        // Stays in force when the name is empty or not in the list.
        tonekind tone = tonekind::beep;
        for (const auto& [n, t] : names)
            if (name == n) tone = t;
        playtone(tone);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
