// Error, information and files-not-copied pages, and the report page. Where no window can show
// (no display, the program closing, no fonts yet) a modal run would end at once and drop the
// message, so its plain text goes where the plain message box writes.
#include "core/services/messagepages.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/win/win.h"
#include "toolkit/fonts/fontmaps.h"

namespace tolvex {

namespace {

bool windowscanshow() {
    return programstate == 0 && uifontmap != nullptr && !plat::win::nodisplay();
}

// The heading must open the h2 element itself, since only its closing tag is added here.
std::string frame(bool wordwrap, const std::string& heading, const std::string& message) {
    return std::string("<html>\r\n<body wordwrap=") + (wordwrap ? "true" : "false") +
           " background=background.gif bgcolor=background text=font link=link alink=alink>\r\n" + heading +
           "</h2><hr>\r\n" + message + "</body>\r\n</html>\r\n";
}

} // namespace

// The title addition and the message go in as markup, so a caller with plain text must escape it
// first.
std::string tmisc::errormarkup(const std::string& titleaddition, bool wordwrap, const std::string& message) {
    return frame(wordwrap, "<h2><img src=http://*/error32.tep>" + captiontext("error") + titleaddition, message);
}

std::string tmisc::infomarkup(const std::string& message, bool wordwrap, const std::string& iconaddress,
                              const std::string& title) {
    const std::string icon = iconaddress.empty() ? "http://*/world32.tep" : iconaddress;
    // A given title is treated as plain text and has its angle brackets escaped, unlike the
    // message.
    const std::string heading = title.empty() ? captiontext("information") : escapeangles(title);
    return frame(wordwrap, "<h2><img src=" + icon + ">" + heading, message);
}

std::string tmisc::notcopiedmarkup(const std::string& heading, const std::string& list) {
    std::string lines;
    // The break after each line also serves the plain-text form, where markupplaintext turns it
    // into a line end.
    for (const std::string& line : splitlines(list)) lines += line + "<br>";
    return "<html>\r\n<body wordwrap=false bgcolor=background text=font link=font alink=alink>"
           "<h2><img src=http://*/folder32.tep>" +
           (heading.empty() ? captiontext("files not copied") : heading) + "</h2><hr>\r\n" + lines +
           "</body>\r\n</html>\r\n";
}

// Works in three passes: tags out, entities decoded, line ends tidied. A framed page with the
// heading "Error" and the message "Disk full" comes out as "Error", one line end and "Disk full".
std::string tmisc::markupplaintext(const std::string& markup) {
    // Line breaks and rules end lines; the other tags go without a trace.
    std::string text;
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            text += markup[i++];
            continue;
        }
        const size_t end = markup.find('>', i);
        // A "<" that is never closed ends the text: "a < b" leaves only "a".
        if (end == std::string::npos) break;
        std::string tag = lowercase(markup.substr(i + 1, end - i - 1));
        // The whole inside of the tag is compared, so "<br>" ends a line but a break with
        // attributes does not.
        if (tag == "br" || tag == "hr" || tag == "/h2" || tag == "li") text += "\n";
        i = end + 1;
    }
    // Decoded only after the tags are gone; the other way round, an escaped "<" in a message would
    // be taken for the start of a tag and its text lost.
    text = tpageviewer::decodeentities(text);
    // One line end for a run of them: the heading's rule and the line after it make no gap.
    std::string out;
    for (char c : text)
        if (c != '\r' && !(c == '\n' && !out.empty() && out.back() == '\n')) out += c;
    while (!out.empty() && (out.front() == '\n' || out.front() == ' '))
        out.erase(0, 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool tmisc::errorpage(tobjectex* anchor, const std::string& titleaddition, int height, int width, bool wordwrap,
                      const std::string& message) {
    try {
        // Built before the test because both ways need it: the window shows it and the message box
        // gets its plain text.
        const std::string markup = errormarkup(titleaddition, wordwrap, message);
        if (!windowscanshow()) {
            errorbox(markupplaintext(markup));
            return false;
        }
        std::string link;
        // A width or height of zero or less selects the defaults, 350 and 220. False may also mean
        // that the plain box was used or that the page threw.
        return pagewindow(anchor, width > 0 ? width : 350, link, "120", "", markup, height > 0 ? height : 220);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::showerrorpage(tobjectex* anchor, const std::string& message, bool wordwrap) {
    return errorpage(anchor, "", 0, 0, wordwrap, message);
}

bool tmisc::infopage(tobjectex* anchor, const std::string& message, std::string& link, int height, int width,
                     bool wordwrap, const std::string& iconaddress, const std::string& title) {
    // Cleared first, so the caller finds an empty link when the plain box stood in or an exception
    // ended the page.
    link.clear();
    try {
        const std::string markup = infomarkup(message, wordwrap, iconaddress, title);
        if (!windowscanshow()) {
            infobox(markupplaintext(markup));
            return false;
        }
        // The link the page reports goes back through the caller's parameter, and unlike the error
        // page this one passes a cancel caption.
        return pagewindow(anchor, width > 0 ? width : 350, link, "120", captiontext("&cancel"), markup,
                          height > 0 ? height : 220);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::showinfopagelink(tobjectex* anchor, const std::string& message, std::string& link, bool wordwrap,
                             const std::string& iconaddress, const std::string& title) {
    return infopage(anchor, message, link, 220, 350, wordwrap, iconaddress, title);
}

bool tmisc::showinfopage(tobjectex* anchor, const std::string& message, bool wordwrap, const std::string& iconaddress) {
    std::string link;
    // For callers that need no answer from the page; the link is dropped.
    return showinfopagelink(anchor, message, link, wordwrap, iconaddress, "");
}

bool tmisc::notcopiedpage(tobjectex* anchor, const std::string& heading, const std::string& list) {
    try {
        const std::string markup = notcopiedmarkup(heading, list);
        if (!windowscanshow()) {
            errorbox(markupplaintext(markup));
            return false;
        }
        std::string link;
        return pagewindow(anchor, 450, link, "120", "", markup, 320);
    } catch (...) {
        swallowed();
        return false;
    }
}

void tmisc::showreport(tobjectex* owner, const std::string& title, const std::string& text) {
    // Both globals keep the raw title and text, before any escaping.
    reporttitle = title;
    reporttext = text;
    // The text holds file names, which may hold markup characters.
    std::string lines;
    // The text is escaped before the breaks are put in, otherwise the breaks would be escaped too.
    // "a", CR LF, "b" becomes "a<br>", CR LF, "b".
    for (char c : escapemarkup(text)) {
        if (c == '\n')
            lines += "<br>\r\n";
        else if (c != '\r')
            lines += c;
    }
    std::string link;
    // The zeros select infopage's default height and width. The title goes in raw because
    // infomarkup escapes it.
    infopage(owner, lines, link, 0, 0, false, "http://*/folder32.tep", title);
}

bool showerrorpage(tobjectex* anchor, const std::string& markup, bool wordwrap) {
    // Without the service object the message still reaches the user through the plain box, and the
    // answer is false.
    tmisc* misc = getmisc();
    if (misc == nullptr) {
        errorbox(tmisc::markupplaintext(markup));
        return false;
    }
    return misc->showerrorpage(anchor, markup, wordwrap);
}

bool showerrorpage(const std::string& markup) {
    return showerrorpage(nullptr, markup, true);
}

} // namespace tolvex
