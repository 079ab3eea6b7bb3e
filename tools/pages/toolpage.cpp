#include "tools/pages/toolpage.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/lanaddress.h"
#include "core/services/misc.h"
#include "core/startup/shutdown.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace tolvex {

tvirtualpages* begintoolpage(tvirtualpage* page, tvirtualform* owner, int slot) {
    page->placement = placerow;
    page->fillheight = 1;
    page->sysptr = slot;
    auto* pages = owner != nullptr ? dynamic_cast<tvirtualpages*>(owner->pageset) : nullptr;
    if (pages == nullptr) showerror("Invalid control");
    if (slot < 0) {
        errorbox("Invalid sysptr");
        fatalstop();
    }
    return pages;
}

tvirtualpage* scrollingpage(tvirtualpage* page) {
    tvirtualcontrol* scroll = page->addchild("pagescroll", "", {}, placerow);
    tvirtualpage* inner = nullptr;
    if (auto* p = dynamic_cast<tvirtualpage*>(scroll)) inner = p->clientpage();
    return inner != nullptr ? inner : page;
}

int boundednumber(const std::string& text, int low, int high, int fallback) {
    const std::string t = trim(text);
    if (t.empty()) return fallback;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str() || *end != 0) return fallback;
    if (errno == ERANGE) return v < 0 ? low : high;
    return int(std::clamp<long long>(v, low, high));
}

std::string intranetaccesstext() {
    try {
        if (lanprefix.empty()) return captiontext("offline") + " <img src=\"http://*/close.tep\">";
        std::string text = captiontext("online") + " (" + lanprefix + "*";
        uint32_t first = 0;
        char kind = 0;
        if (parseip(lanprefix + "0", first) && classifyip(first, kind))
            text += " / " + captiontext("class") + " " + char(std::toupper(static_cast<unsigned char>(kind)));
        return text + ")";
    } catch (...) {
        swallowed();
        return {};
    }
}

std::string statusrow(const std::string& caption, const std::string& value) {
    return "<arrow> " + captiontext(caption) + "<tabto width=30%>" + value + "<br>\r\n";
}

} // namespace tolvex
