// The pages the viewer writes itself (the page head, the blank page and the four notices) and
// the rebuild that turns the current source into the document.
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageformats.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

const char crlf[] = "\r\n";

// An address as a notice writes it into an attribute: markup escaped, then the double quote,
// control bytes, the blank and bytes above 126 percent-encoded, so that nothing of the address
// can end the attribute.
std::string attributeaddress(const std::string& address) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte is taken as unsigned, so one above 127 does not turn negative and the shift gives
    // a valid index into hex. A blank, 32, becomes %20 and byte 233 becomes %E9. A percent sign
    // passes unchanged, so an address that is already encoded is not encoded twice.
    for (unsigned char c : escapemarkup(address)) {
        if (c == '"' || c < 33 || c > 126) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The two addresses are encoded here but the text is inserted as it is, so callers escape it
// first. The default ending closes the link and the line; a caller that wants more on the same
// line passes its own, which must close the link itself.
std::string linkline(const std::string& address, const std::string& icon, const std::string& text,
                     const std::string& ending = std::string("</a><br>") + crlf) {
    return "<a href=\"" + attributeaddress(address) + "\"><img src=\"" + attributeaddress(icon) + "\" height=20>" +
           text + ending;
}

std::string noticeheading(const std::string& icon, const std::string& caption) {
    return "<h1><img src=\"" + attributeaddress(icon) + "\" height=32>" + caption + "</h1><br>" + crlf;
}

} // namespace

// Writes the head and opens the body, which the caller then fills. An empty icon means the site's
// favicon.ico, while "[none]" leaves the icon link out altogether. An empty title becomes the file
// browser caption.
void tpageviewer::pagehead(const std::string& icon, const std::string& title, std::string& out,
                           const std::string& suffix) const {
    const std::string i = icon.empty() ? "http://*/favicon.ico" : icon == "[none]" ? "" : icon;
    const std::string t = title.empty() ? captiontext("file browser") : title;
    // Assigns instead of appending, so whatever out held is lost. The notices therefore call this
    // before they add their own text.
    out = std::string("<head>") + crlf + " <title>" + t + (suffix.empty() ? "" : " " + suffix) + "</title>" + crlf;
    if (!i.empty()) out += " <link rel=\"shortcut icon\" href=\"" + attributeaddress(i) + "\">" + crlf;
    out += std::string("</head>") + crlf + "<body wordwrap=false bgcolor=background text=font link=font alink=alink>" +
           crlf;
}

// A page with a head and an empty body, carrying the default title and icon.
void tpageviewer::blankpage(std::string& out) const {
    pagehead("", "", out);
}

// Under plainnotices the caption alone is the whole page, with no markup or links.
void tpageviewer::datanotice(std::string& out) const {
    const std::string caption = captiontext("binary content");
    if (plainnotices) {
        out = caption;
        return;
    }
    const std::string icon = "http://*/download32.tep";
    // thousands() gets an int, so the size is capped before the cast: data of 3,000,000,000 bytes
    // is reported as 2,147,483,647 instead of a negative number. Without a resource the length is
    // 0.
    const int length = resdata.empty() ? 0 : static_cast<int>(std::min<size_t>(resdata[0].size(), INT32_MAX));
    pagehead(icon, caption, out);
    out += noticeheading(icon, caption) + escapemarkup("Requested page possesses binary data of") + " " +
           thousands(length) + " " + escapemarkup("bytes") + "<br>" + crlf + "<br>" + crlf + "<b>" +
           captiontext("options") + "</b><br>" + crlf;
    out += linkline("http://*/uc.savepage", "http://*/saveas.tep", escapemarkup("Save to disk"));
    out += linkline("http://*/uc.viewexternally", "http://*/find.tep", escapemarkup("View with external viewer"));
    out += linkline("http://*/uc.viewbinary", "http://*/new.tep", escapemarkup("View as text"));
}

// The one notice that is empty under plainnotices. datapage() clears its text and calls this as
// its last resort, so its result can be empty as well.
void tpageviewer::nocontentnotice(std::string& out) const {
    out.clear();
    if (plainnotices) return;
    const std::string caption = captiontext("no content"), icon = "http://*/error32.tep";
    std::string address;
    currentaddress(address);
    pagehead(icon, caption, out);
    out += noticeheading(icon, caption) + escapemarkup("Requested page has no content to display") + "<br>" + crlf;
    // A custom ending puts the second link on the same line as the first.
    out += linkline(address, "http://*/nav.tep", escapemarkup("Click here to try again"),
                    "</a>, <a href=\"http://*/uc.proxydlg\">" + escapemarkup("or check proxy settings") + "</a><br>" +
                        crlf);
}

void tpageviewer::notfoundnotice(const std::string& address, std::string& out) const {
    const std::string caption = captiontext("404 not found"), icon = "http://*/error32.tep";
    if (plainnotices) {
        out = caption;
        return;
    }
    std::string full;
    fulladdress(address, full);
    pagehead(icon, caption, out);
    out += noticeheading(icon, caption) + escapemarkup("Requested page could not be found") + "<br>" + crlf;
    // The link carries the completed address so that a retry does not depend on the page it stands
    // in, while the line below shows the address as it was given.
    out += linkline(full, "http://*/nav.tep", escapemarkup("Click here to try again"));
    out += "<br>" + captiontext("page") + ": " + escapemarkup(address) + "<br>" + crlf;
}

// Picks the page for content that is not shown as text: an image page, the binary notice, or the
// no content notice. The first two need resource 0 to be present, filled and binary.
void tpageviewer::datapage(std::string& out) const {
    out.clear();
    try {
        if (!resdata.empty() && !resdata[0].empty() && isbinary(resdata[0])) {
            if (isimagedata(resdata[0])) {
                const std::string length = thousands(static_cast<int>(std::min<size_t>(resdata[0].size(), INT32_MAX)));
                if (plainnotices) {
                    out = escapemarkup("Binary content is an image of") + " " + length + " " + escapemarkup("bytes");
                } else {
                    const std::string caption = captiontext("image"), icon = "http://*/image.tep";
                    std::string full;
                    fulladdress(resaddress[0], full);
                    pagehead(icon, caption, out);
                    out += noticeheading(icon, caption);
                    if (imagecaption)
                        out += escapemarkup("Content is an image of") + " " + length + " " + escapemarkup("bytes") +
                               "<br>" + crlf;
                    // The page points back to the document's own address, so the same data is
                    // shown as an image inside a page written around it.
                    out += "<img src=\"" + attributeaddress(full) + "\"><br>" + crlf;
                }
            } else {
                datanotice(out);
            }
        }
        // Catches both the case where no branch applied and the case where one wrote nothing.
        if (out.empty()) nocontentnotice(out);
    } catch (...) {
        swallowed();
    }
}

// With reset true this starts a new page and drops the old one's resources and state; with false
// the same source is parsed again and those are kept. withlayout false leaves the layout to the
// caller.
void tpageviewer::rebuild(bool reset, bool withlayout) {
    bool locked = false;
    try {
        if (content != nullptr) content->beginupdate();
        // Remembers that the update lock is held. It is released once, either before the layout
        // or, after an exception, at the end.
        locked = content != nullptr;
        const bool pagesource = !currentaddressvalue.empty() && !source.empty();
        // The defaults for colours and margins are set again before every parse, so values from an
        // earlier parse do not carry over. White is used when there is a page with source, the
        // program's own background otherwise.
        bgcolor = pagesource ? 0xFFFFFF : static_cast<uint32_t>(standardcolors.background);
        hilitecolor = static_cast<uint32_t>(standardcolors.hover);
        textcolor = 0;
        linkcolor = 0xFF0000;
        alinkcolor = 0x0000FF;
        marginleft = marginright = margintop = 5;
        if (logview) wrapoverride = 2;
        resetfonts(webfontname.empty() ? "Arial" : webfontname, plainfontname.empty() ? "Courier New" : plainfontname);
        resetparser(reset);
        std::string text = source;
        // The parser reads one blank past the source; a log report counts the log's own bytes.
        if (!text.empty() && !showslogreport()) text += ' ';
        if (reset) {
            muted = false;
            stilled = stilldefault;
            blinkphase = false;
            gourl.clear();
            gourlpending = false;
            firstresource = -1;
            soundindex = -1;
            soundloop = 0;
            background.reset();
            favicon.reset();
            resetpageicon();
            hoverlink.clear();
            hoverimage.clear();
            // Follows the clearing of hoverlink, because the hint is a copy made from it.
            sethoverhint();
            selectanchor = -1;
            // Resource 0 is the document itself, pending, sent with the document's post data.
            if (addresource(currentaddressvalue, false) == 0) {
                // Index 0 must exist before the post data is stored in it, and respost has to be
                // as long as the list of addresses.
                respost.resize(resaddress.size());
                respost[0] = postdata;
            }
            // The work bitmaps shrink to one pixel, which gives back the memory of the old page.
            // The back buffer is then marked as neither ready nor valid, so that its old content
            // is not drawn.
            for (auto* b : {&tile, &imagework, &cellbitmap, &backbuffer})
                b->reset(1, 1, 0);
            backbufferready = backbuffervalid = false;
            updatetab();
        }
        cleardocument();
        if (!resstatus.empty()) statuscode = resstatus[0];
        parsepage(text);
        // The parsed title is the caption a tabbed host shows.
        updatetab();
        loadmarkings();
        // Released before the layout; clearing locked keeps the last line of the method from
        // releasing it a second time.
        if (locked) content->unlockupdate(false);
        locked = false;
        if (withlayout) {
            layoutneeded = true;
            layout();
            if (layoutatonce || relayoutpending) refreshlayout();
        }
    } catch (...) {
        swallowed();
    }
    if (locked) content->unlockupdate(false);
}

// The hint does not follow hoverlink by itself, so this has to be called after each change to it.
void tpageviewer::sethoverhint() {
    if (content != nullptr) content->tooltiptext = "[raw]" + hoverlink;
}

// Retired controls are kept until retiredue and then freed together. Passing now as true skips the
// wait. The list is cleared afterwards, so no control is freed twice by a later call.
void tpageviewer::freeretired(bool now) {
    if (!now && tickms() < retiredue) return;
    for (tvirtualcontrol*& control : retired)
        tvirtualcontrol::freecontrol(control);
    retired.clear();
}

} // namespace tolvex
