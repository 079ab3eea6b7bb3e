/*
 * Produces two gradient strips as GIF data and the program's main icon as ICO, GIF and JPG data,
 * and wraps them as replies through pageresponse. windowimage and backgroundimage keep the last
 * strip with the colour and screen size it was drawn for, and draw again when either changes. The
 * icon depends on neither, so converticons does its work once per object.
 */
#include "net/web/html.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/httpresponse.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/resources.h"
#include "core/settings/storage.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/win/win.h"

namespace tolvex {

namespace {

tcolor schemecolor(int slot) {
    tvirtualstorage* storage = getstorage();
    return storage != nullptr ? storage->getint(slot) : 0;
}

// The lower-cased extension of a name, or the name itself when it has none.
std::string formatword(const std::string& name) {
    // The last dot counts: "a.b.GIF" gives "gif", and a name ending in a dot gives an empty word.
    const size_t dot = name.rfind('.');
    return lowercase(dot == std::string::npos ? name : name.substr(dot + 1));
}

std::string encodegif(tbitmapenhanced& strip) {
    strip.info.format = "GIF";
    std::string data, error;
    return saveimage(&strip, data, error) ? data : std::string();
}

} // namespace

std::string thtml::windowstrip(tcolor scheme, int width) {
    try {
        tbitmapenhanced strip(std::max(width, 1), 1);
        const tcolor shifted = shiftcolor(scheme, 10);
        // The share grows by 1 every three pixels: x = 150 gives 50, and from x = 300 on it stays
        // at 100.
        for (int x = 0; x < strip.width(); ++x)
            setpixel24(&strip, x, 0, blendcolor(std::min(x / 3, 100), shifted, scheme));
        return encodegif(strip);
    } catch (...) {
        swallowed();
        return {};
    }
}

std::string thtml::backgroundstrip(tcolor scheme, int height) {
    try {
        const int h = std::max(height, 1);
        tbitmapenhanced strip(1, h);
        for (int i = 0; i < h; ++i) {
            // For h = 1000, row 250 gets 40 and row 499 gets 79; the rows from 500 on are replaced
            // by the mirror loop below.
            const int share = std::min(static_cast<int>(static_cast<double>(i) / h * 160), 100);
            setpixel24(&strip, 0, i, blendcolor(share, scheme, clwhite));
        }
        // Copies row 0 to the last row, row 1 to the one before it, and so on; with an odd height
        // the middle row keeps its own colour.
        for (int k = 0; k < h / 2; ++k)
            setpixel24(&strip, 0, h - 1 - k, getpixel24(&strip, 0, k));
        return encodegif(strip);
    } catch (...) {
        swallowed();
        return {};
    }
}

std::string thtml::windowimage() {
    const tcolor scheme = schemecolor(0);
    const int width = plat::win::screenwidth();
    // An empty strip also counts as stale, so a failed encoding is tried again on the next call.
    if (window_.empty() || scheme != windowcolor_ || width != windowwidth_) {
        window_ = windowstrip(scheme, width);
        windowcolor_ = scheme;
        windowwidth_ = width;
    }
    return window_;
}

std::string thtml::backgroundimage() {
    const tcolor scheme = schemecolor(11);
    const int height = plat::win::screenheight();
    if (background_.empty() || scheme != backgroundcolor_ || height != backgroundheight_) {
        background_ = backgroundstrip(scheme, height);
        backgroundcolor_ = scheme;
        backgroundheight_ = height;
    }
    return background_;
}

void thtml::backgroundreply(std::string& header, std::string& body) {
    pageresponse(header, body, "gif", backgroundimage());
}

void thtml::converticons() {
    if (iconsdone_) return;
    // Set before the attempt, so a failed load or conversion is not repeated on later requests.
    iconsdone_ = true;
    try {
        std::string icon, error;
        if (!loadresource("mainicon", icon, error)) return;
        // Each format converts on its own: one that fails stays empty.
        ico_ = icon;
        gif_ = icon;
        jpg_ = icon;
        if (!convertimagedata(ico_, "ICO", "", error)) ico_.clear();
        if (!convertimagedata(gif_, "GIF", "", error)) gif_.clear();
        if (!convertimagedata(jpg_, "JPG", "", error)) jpg_.clear();
    } catch (...) {
        swallowed();
    }
}

std::string thtml::iconimage(const std::string& name) {
    const std::string word = formatword(name);
    // Other words return here and do not set off the conversion.
    if (word != "ico" && word != "gif" && word != "jpg") return {};
    converticons();
    return word == "ico" ? ico_ : word == "gif" ? gif_ : jpg_;
}

void thtml::iconreply(const std::string& filename, std::string& header, std::string& body) {
    const std::string word = formatword(filename);
    // The word holds no dot, so formatword inside iconimage returns it unchanged.
    pageresponse(header, body, word, iconimage(word));
}

thtml* gethtml() {
    return getservice<thtml>(&htmlslot);
}

} // namespace tolvex
