/*
 * Serves built-in content by name and decodes text constants whose prefix tells their encoding.
 * Start-up code hands over the icon image and the component streams; loadresource looks them up
 * later, and decodevalue calls it for "res:" texts. Neither the icon nor the streams are copied at
 * hand-over, so their bytes must stay valid as long as resources may be loaded.
 */
#include "core/services/resources.h"

#include <map>
#include <string_view>

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/shutdown.h"
#include "net/web/resdata.h"
#include "core/services/shellservices.h"
#include "toolkit/errorbox.h"

namespace tolvex {

namespace {

// Constant-initialised, so the hand-over at start-up may come before or after anything else.
const char* mainiconbytes = nullptr;
size_t mainiconsize = 0;

// The data resources: component streams by name (any case).
std::map<std::string, std::string_view>& dataresources() {
    static std::map<std::string, std::string_view> resources;
    return resources;
}

} // namespace

void setmainiconimage(const char* image, size_t size) {
    mainiconbytes = image;
    mainiconsize = size;
}

// Names are stored in lower case to match the lookup; a repeated name replaces the earlier stream.
void setdataresource(const std::string& name, std::string_view stream) {
    dataresources()[lowercase(name)] = stream;
}

bool loadresource(const std::string& name, std::string& data, std::string& error) {
    data.clear();
    error = "Out of memory";
    try {
        error = "Not found";
        if (sametext(name, "mainicon")) {
            if (mainiconbytes == nullptr || mainiconsize == 0 || mainiconsize > 0x7FFFFFFFu) return false;
            error = "Out of memory";
            // Reserved 0, type 1 (icon), one image; then its entry: 32 x 32, no palette count,
            // planes and bit count 0 (the image header has them), size, offset 22.
            std::string header("\0\0\1\0\1\0\x20\x20\0\0\0\0\0\0", 14);
            // The 14 bytes above and these two 4-byte fields make 22, so the image starts right at
            // the stated offset.
            putle<uint32_t>(header, static_cast<uint32_t>(mainiconsize));
            putle<uint32_t>(header, 22);
            data = header;
            data.append(mainiconbytes, mainiconsize);
            error.clear();
            return true;
        }
        const auto found = dataresources().find(lowercase(name));
        if (found == dataresources().end()) return false;
        tresdata resource(false, &data);
        if (!resource.readcomponent(std::string(found->second))) {
            // Drops whatever a failed read may have left behind.
            data.clear();
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        error = "Out of memory";
        return false;
    }
}

// Decodes in place. "b64:QUJD" becomes "ABC", and so does "QUJD", as text without a prefix is
// taken as base64. A colon is no base64 character, so plain base64 can't be mistaken for a prefix.
void tmisc::decodevalue(std::string& text) {
    if (text.empty()) return;
    std::string prefix;
    if (text.size() >= 4 && text[3] == ':') {
        prefix = lowercase(text.substr(0, 4));
        text.erase(0, 4);
    }
    std::string error;
    if (prefix == "res:") {
        std::string data;
        // The error isn't needed: a failed load leaves data empty, and so the text.
        loadresource(text, data, error);
        text = data;
    } else if (prefix == "raw:") {
    } else if (prefix == "b64:" || prefix.empty()) {
        text = getio()->base64decode(text);
    } else if (prefix == "c64:") {
        text = getio()->c64decode(text);
    } else {
        showerror("System var encoding type not supported \"" + prefix + "\"");
        fatalstop();
    }
}

} // namespace tolvex
