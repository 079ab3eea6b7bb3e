// The image properties page: format, dimensions, hot spot, depth, transparency, cells, delay and
// colours of a picture, in a page window.
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/colorcount.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/transfer/imagetransfer.h"
#include "shell/services/imageformattable.h"

#include <algorithm>
#include <memory>

namespace tolvex {

namespace {

// The defaults are what the page shows for a picture that did not load: no format, no size and one
// cell.
struct imagevalues {
    std::string format;
    int width = 0, height = 0, cells = 1, delay = 0, depth = 0, hotx = 0, hoty = 0, colors = 0;
    bool transparent = false;
};

void fromrecord(const tanimationinformation& info, int fullwidth, int fullheight, imagevalues& v) {
    v.format = info.format;
    // At least 1, because the width below is divided by it.
    v.cells = std::max(info.frames, 1);
    // Cells lie side by side, so only the width is divided: a strip 128 wide with 4 frames and no
    // recorded cell width gives 32. The height is taken whole.
    v.width = info.cellwidth > 0 ? info.cellwidth : fullwidth / v.cells;
    v.height = info.cellheight > 0 ? info.cellheight : fullheight;
    v.transparent = info.transparent != 0;
    v.delay = info.delay;
    v.depth = info.depth;
    v.hotx = info.hotx;
    v.hoty = info.hoty;
}

void fromanimated(tvirtualbitmapanimated* picture, imagevalues& v) {
    if (picture->isempty()) return;
    // fromrecord expects the width of the whole strip, so it is rebuilt from the cells: 4 cells of
    // 32 give 128.
    fromrecord(picture->info(), picture->cellwidth() * std::max(picture->frames(), 1), picture->cellheight(), v);
    v.colors = countcolors(picture);
}

// A drive or network path, as against image data.
bool ispathtext(const std::string& text) {
    // Accepts "\\server" and "C:\" forms. The size test must come before the second compare, which
    // throws on an empty text because its start lies past the end.
    return text.compare(0, 2, "\\\\") == 0 || (text.size() >= 3 && text.compare(1, 2, ":\\") == 0);
}

// The value goes in as markup, so callers escape whatever may hold markup characters.
void row(const char* name, const std::string& value, std::string& out) {
    out += "<li>" + captiontext(name) + "<tabto width=40%>" + value + "\r\n";
}

} // namespace

std::string tmisc::imagepropertiesmarkup(const timagesource& picture, const std::string& address,
                                         const std::string& data) {
    imagevalues v;
    // The richer type is tried first: a tbitmapenhanced would also pass the plain test below, and
    // its format, cells and hot spot would be lost. A null bitmap fails the cast and goes on to
    // the object and then the data.
    if (auto* enhanced = dynamic_cast<tbitmapenhanced*>(picture.bitmap)) {
        fromrecord(enhanced->info, enhanced->width(), enhanced->height(), v);
        v.colors = countcolors(enhanced);
    } else if (picture.bitmap != nullptr) {
        // A plain bitmap carries no record, so format and depth are fixed and the rest keeps its
        // defaults.
        v.format = "BMP";
        v.width = picture.bitmap->width();
        v.height = picture.bitmap->height();
        v.depth = 24;
        v.colors = countcolors(picture.bitmap);
    } else if (auto* animated = dynamic_cast<tvirtualbitmapanimated*>(picture.object)) {
        fromanimated(animated, v);
    } else if (!data.empty()) {
        // A temporary picture from the file or the data; one that does not load stays empty.
        auto temporary = std::make_unique<tvirtualbitmapanimated>();
        // The load error is not shown; an empty picture makes fromanimated return early and the
        // page lists the defaults.
        std::string error;
        if (ispathtext(data))
            temporary->loadfromfile(data, error);
        else
            temporary->setdata(data);
        fromanimated(temporary.get(), v);
    }
    std::string out = "<body wordwrap=false bgcolor=background text=font link=font alink=alink>"
                      "<h2><img src=http://*/world32.tep>" +
                      captiontext("image properties") + "</h2><hr>\r\n";
    // The address may be empty or name no file, as for a picture held in memory; both rows are
    // then left out.
    if (!address.empty() && fileexists(address)) {
        // File names may hold markup characters.
        row("address", attributeescaped(address), out);
        const int64_t size = filesize(address);
        row("size", size < 0 ? captiontext("unknown") : bytestext(true, size * fixedone), out);
    }
    std::string format = v.format.empty() ? "-" : escapemarkup(v.format), name;
    // The long name follows only when the table knows the format; otherwise the short one stands
    // alone.
    if (!v.format.empty() && imageformatname(v.format, name) && !name.empty()) format += " - " + escapemarkup(name);
    row("actual format", format, out);
    row("dimensions", thousands(v.height) + "h x " + thousands(v.width) + "w", out);
    // Only the comparison uses upper case; the format row shows the text as recorded.
    const std::string upper = uppercase(v.format);
    if (upper == "ICO" || upper == "CUR" || upper == "ANI")
        row("hot spot", thousands(v.hoty + 1) + "h x " + thousands(v.hotx + 1) + "w", out);
    row("color depth", v.depth != 0 ? std::to_string(v.depth) + " " + escapemarkup("bbp") : "-", out);
    std::string yes;
    yesno(v.transparent, yes);
    row("transparent", yes, out);
    row("cells", thousands(v.cells), out);
    row("delay", v.delay != 0 ? std::to_string(v.delay) + " ms" : "-", out);
    // Zero means no colours were counted, so the row is dropped instead of showing 0.
    if (v.colors > 0) row("colors", thousands(v.colors), out);
    return out;
}

void tmisc::imagepropertiespage(tobjectex* anchor, const timagesource& picture, const std::string& address,
                                const std::string& data) {
    try {
        // Without a bitmap, an object or data no page opens; an address alone is not enough.
        if (picture.bitmap == nullptr && picture.object == nullptr && data.empty()) return;
        std::string link;
        pagewindow(anchor, 450, link, "120", "", imagepropertiesmarkup(picture, address, data), 320);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
