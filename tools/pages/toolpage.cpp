#include "tools/pages/toolpage.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/native/lanaddress.h"
#include "core/services/misc.h"

#include <cctype>
#include <cstdint>

namespace tolvex {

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
