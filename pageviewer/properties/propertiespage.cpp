// The object properties page: a small page of markup that describes the image, link or item
// under the pointer, or the page itself when the pointer is over no item.
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/pagewindows.h"
#include "core/services/shellservices.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/colorcount.h"

#include <algorithm>
#include <set>

namespace tolvex {

namespace {

const char crlf[] = "\r\n";

// Every text a page supplies goes in as text, never as markup.
std::string pagetextof(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

void propertyheading(const std::string& label, std::string& out) {
    out += "<h2><img src=http://*/world32.tep>" + captiontext(label) + "</h2><hr>" + crlf;
}

void secondheading(const std::string& label, std::string& out) {
    out += "<br><br><h2>" + captiontext(label) + "</h2><hr>" + crlf;
}

// Both label and value go in as markup. A caller with text from the page must pass it through
// pagetextof first.
void row(const std::string& label, const std::string& value, std::string& out) {
    out += "<li>" + label + "<tabto width=40%>" + value + crlf;
}

// The label is one of the viewer's own captions and goes through captiontext; the value is
// inserted as it is, so escaping it remains the caller's task.
void textrow(const std::string& label, const std::string& value, std::string& out) {
    row(captiontext(label), value, out);
}

// A negative count means the size is not known, as for an image without a resource; zero is a real
// size.
std::string sizetext(int64_t count) {
    return count < 0 ? captiontext("unknown") : tmisc::bytestext(true, count * fixedone);
}

std::string yesnotext(bool flag) {
    std::string text;
    tmisc::yesno(flag, text);
    return text;
}

} // namespace

// Takes raw addresses and does the completing and escaping itself, so callers must not escape them
// beforehand. An empty label becomes "link url", and an address that yields no full form shows as
// a dash.
void tpageviewer::addressrow(const std::string& label, const std::string& address, std::string& out) const {
    std::string full;
    fulladdress(address, full);
    textrow(label.empty() ? "link url" : label, full.empty() ? "-" : pagetextof(full), out);
}

// Combines two sources: the resource found through hoverimage, for format, depth, cells and data
// size, and the item's own columns, for address, layout size, filters and link. The resource may
// be missing, leaving image null and index -1, so each row built from it has a fallback or is left
// out.
void tpageviewer::imageproperties(int item, std::string& out) const {
    tbitmapenhanced* image = nullptr;
    int index = -1;
    findimageresource(hoverimage, image, index);
    const tanimationinformation* info = image ? &image->info : nullptr;
    const std::string src = items.itemsrc.at(size_t(item));
    propertyheading("image properties", out);
    addressrow("address", src, out);
    textrow("state",
            src.size() >= 13 && lowercase(src.substr(0, 13)) == "*/overridden." ? "internally overridden" : "live",
            out);
    textrow("size", sizetext(image && index >= 0 ? int64_t(resdata[size_t(index)].size()) : -1), out);
    std::string format = info ? (info->format.empty() ? "-" : pagetextof(info->format)) : captiontext("unknown");
    std::string described;
    if (info && !info->format.empty() && imageformatcaption(info->format, described) && !described.empty())
        format += " - " + pagetextof(described);
    textrow("actual format", format, out);
    // This is the size the item takes up on the page, height first, which may differ from the size
    // of the decoded picture.
    textrow("dimensions",
            thousands(items.itemheight[size_t(item)]) + "h x " + thousands(items.itemwidth[size_t(item)]) + "w", out);
    const std::string upper = info ? uppercase(info->format) : "";
    // The stored hot spot counts from zero and is shown from one, so 0,0 reads "1h x 1w". info
    // cannot be null here, because upper is empty without it.
    if (upper == "ICO" || upper == "CUR" || upper == "ANI")
        textrow("hot spot", thousands(info->hoty + 1) + "h x " + thousands(info->hotx + 1) + "w", out);
    textrow("color depth", info && info->depth != 0 ? std::to_string(info->depth) + " " + escapemarkup("bbp") : "-",
            out);
    textrow("transparent", yesnotext(info && info->transparent != 0), out);
    textrow("cells", std::to_string(info ? std::max(info->frames, 1) : 1), out);
    textrow("delay", info && info->delay != 0 ? std::to_string(info->delay) + " " + escapemarkup("ms") : "-", out);
    // The row shows what depthforcount makes of the number of colours, not the number itself, and
    // is left out if the count is not positive.
    if (image != nullptr)
        if (const int colors = countcolors(image); colors > 0)
            textrow("colors", std::to_string(depthforcount(image, colors)), out);
    const std::string filters = items.itemfilters.at(size_t(item));
    textrow("filters", filters.empty() ? "-" : pagetextof(filters), out);
    addressrow("link url", items.itemlink.at(size_t(item)), out);
    textrow("item id", std::to_string(item), out);
    if (index >= 0) textrow("data id", std::to_string(index), out);
}

void tpageviewer::pageproperties(std::string& out) {
    propertyheading("page properties", out);
    addressrow("address", currentaddressvalue, out);
    addressrow("proxy used", finaladdress, out);
    addressrow("go address", gourl, out);
    addressrow("background sound", soundaddress, out);
    textrow("size", sizetext(int64_t(source.size())), out);
    textrow("word count", thousands(tmisc::countwords(pagetext())), out);
    textrow("items", thousands(lastitem + 1), out);
    textrow("plain text", yesnotext(plainsource), out);
    textrow("average line height", std::to_string(avglineheight) + escapemarkup("px"), out);
    int links = 0;
    std::set<std::string> sources;
    // Bounded by both lastitem and the number of stored items, so that the loop stays inside the
    // item columns if the two differ.
    const int n = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    for (int i = 0; i < n; ++i) {
        if (items.itemislink[size_t(i)]) ++links;
        // A set, so an image used several times on the page counts once. Addresses without an
        // image resource are not counted.
        if (items.itemkind[size_t(i)] == itemimagekind && imageforaddress(items.itemsrc.at(size_t(i))) != nullptr)
            sources.insert(items.itemsrc.at(size_t(i)));
    }
    textrow("links", thousands(links), out);
    const int decoded = static_cast<int>(std::count_if(resimage_.begin(), resimage_.end(), [](auto* p) { return p; }));
    // Three different sources plus a background make 4 wanted images. If 5 resources are decoded,
    // the minimum below shows "4 / 4" rather than more loaded than wanted.
    const int wanted = static_cast<int>(sources.size()) + (background ? 1 : 0) +
                       (!faviconaddress.empty() && imageforaddress(faviconaddress) != nullptr ? 1 : 0);
    textrow("images",
            std::to_string(std::min(decoded, wanted)) + " / " + std::to_string(wanted) + " " + escapemarkup("loaded") +
                ", " + std::to_string(overrides ? overrides->count() : 0) + " " + escapemarkup("internally overridden"),
            out);
    if (metavalues && metavalues->vars().count() > 0) {
        secondheading("meta values", out);
        tdynamicvars& meta = metavalues->vars();
        // Names and values both come from the page, so both are escaped, and row is used directly
        // because the names are not captions of the viewer.
        for (int i = 0; i < meta.count(); ++i)
            row(pagetextof(meta.nameat(i)), pagetextof(meta.valueat(i)), out);
    }
    if (!replyheader.empty()) {
        secondheading("server header", out);
        // Splits the header at line feeds and drops a carriage return before each. Blank lines are
        // left out, and a last line without a line feed is taken up to the end of the text.
        size_t from = 0;
        while (from < replyheader.size()) {
            size_t to = replyheader.find('\n', from);
            if (to == std::string::npos) to = replyheader.size();
            std::string line = replyheader.substr(from, to - from);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            from = to + 1;
            if (!line.empty()) out += pagetextof(line) + "<br>" + crlf;
        }
    }
}

// Replaces whatever out held. If building fails midway, the rows added so far remain in out and
// the caller still gets a page.
void tpageviewer::propertiespage(std::string& out) {
    out = "<body wordwrap=false bgcolor=background text=font link=font alink=alink>";
    try {
        if (isitem(hoveritem)) {
            const int item = hoveritem;
            // Images are tested before links, so a linked image gets the image page, which has a
            // link row of its own.
            if (items.itemkind[size_t(item)] == itemimagekind) {
                imageproperties(item, out);
                return;
            }
            if (items.itemislink[size_t(item)]) {
                propertyheading("link properties", out);
                addressrow("link url", items.itemlink.at(size_t(item)), out);
            } else {
                propertyheading("data properties", out);
            }
            textrow("item id", std::to_string(item), out);
            return;
        }
        pageproperties(out);
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::showproperties() {
    try {
        std::string page;
        // propertiespage handles its own failures, so the window opens even if the page is
        // incomplete.
        propertiespage(page);
        showpagewindow(captiontext("properties"), "http://*/world32.tep", 320, 450, page);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
