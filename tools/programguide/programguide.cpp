/*
 * Turns the program catalogue into one markup page and answers the commands behind that page's
 * links. The constructor builds the page with guidemarkup and gives it to the viewer. The links in
 * it carry "switch=" and "help=" pairs, the same pairs that oncommand splits and acts on. Page and
 * commands both look a switch up through listedprogram, so a command naming a program that the
 * page would leave out starts nothing.
 */
#include "tools/programguide/programguide.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageformats.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";
const std::string quote = "\"";

// The catalogue's entry of a switch it lists among the available built-in programs.
bool listedprogram(const std::string& programswitch, tcatalogueentry& entry) {
    // The flags are read only after the lookup has succeeded, so an entry that was not found is
    // never judged by its flags.
    return programcatalogue(programswitch, entry) && (entry.flags & builtinprogram) != 0;
}

// The value goes in as markup, which lets the help row pass a whole link. Plain text that may hold
// angle brackets has to be escaped by the caller, as the description is.
std::string row(const std::string& caption, const std::string& value) {
    return "<b>" + captiontext(caption) + "</b><tabto width=30%>" + value + "<br>" + crlf;
}

} // namespace

tprogramguide::tprogramguide(tvirtualform* owner, const std::string& icon, const std::string& caption)
    : ttoolpage(owner) {
    try {
        begintoolpage(-1, slotcheck::noslot);
        addtab(caption, icon, "&program guide", "Program Guide");
        if (form != nullptr) form->esccancels = form->enteraccepts = 0;
        // The page is built once here, so an open guide keeps showing the catalogue as it was at
        // this moment.
        if (makeviewer(13, true) != nullptr) viewer->showmarkup(guidemarkup());
    } catch (...) {
        swallowed();
    }
}

tprogramguide* tprogramguide::create(tvirtualform* form, const std::string& icon, const std::string& caption) {
    return tvirtualcontrol::create<tprogramguide>(form, icon, caption);
}

std::string tprogramguide::guidedate(const std::string& date) {
    if (date.empty()) return "-";
    // "01FEB2012" splits into "01", "FEB" (title-cased to "Feb") and "2012". The min keeps the
    // start position within the text, because substr throws when it starts past the end: a lone
    // "5" gives "5--" instead of an exception.
    return date.substr(0, 2) + "-" + titlecase(date.substr(std::min<size_t>(2, date.size()), 3)) + "-" +
           (date.size() > 5 ? date.substr(5) : std::string());
}

std::string tprogramguide::guidemarkup() {
    // Declared outside the try so that an exception keeps the entries gathered so far, and the
    // page is still closed properly around them.
    std::string entries;
    try {
        tio* io = getio();
        int k = 0;
        std::string programswitch;
        // The switch is cleared before each call so that no text of the previous round remains.
        // The call is qualified because the local string hides the function of the same name. n
        // counts every switch while k counts the listed ones: if only switches 0 and 2 are listed,
        // they are headed 1 and 2 but keep the picture names 0.img and 2.img.
        for (int n = 0; programswitch.clear(), tolvex::programswitch(n, programswitch); ++n) {
            tcatalogueentry entry;
            if (!listedprogram(programswitch, entry)) continue;
            ++k;
            const std::string stored = std::to_string(n) + ".img";
            const std::string icon = istextpicture(entry.largeicon) ? "anm:t1#" + entry.largeicon : entry.largeicon;
            const std::string encoded = io != nullptr && !icon.empty() ? io->base64encode(icon, 100) : std::string();
            // The img tag and the store tag must use the same name, since the store tag carries
            // the icon's bytes for that picture.
            entries += "<a href=" + quote + "http://*/uc.cmd?switch=" + programswitch + quote + "><img src=" + quote +
                       "http://*/stored/" + stored + quote + " width=32 height=32><store name=" + quote + stored +
                       quote + " value=" + quote + "b64:" + encoded + quote + "><font size=+2><b>" + std::to_string(k) +
                       ". " + tmisc::escapeangles(entry.title) + "</b></font></a><br>" + crlf;
            entries += row("version", entry.version);
            entries += row("release date", guidedate(entry.date));
            entries += row("command line", programswitch);
            if (!entry.help.empty())
                entries += row("integrated help",
                               "<a href=" + quote + "http://*/uc.cmd?help=" + programswitch + quote + ">View Help</a>");
            entries += row("description", tmisc::escapeangles(entry.description));
            entries += "<br>" + crlf;
        }
    } catch (...) {
        swallowed();
    }
    return "<html>" + crlf +
           "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           entries + crlf + "</body>" + crlf + "</html>" + crlf;
}

void tprogramguide::oncommand(const std::string& command) {
    try {
        const size_t equals = command.find('=');
        // The first "=" divides name from value, so a value may itself contain "=". Only the name
        // is lowercased.
        if (equals == std::string::npos) return;
        const std::string name = lowerascii(command.substr(0, equals));
        const std::string value = command.substr(equals + 1);
        tmisc* misc = getmisc();
        if (misc == nullptr) return;
        tcatalogueentry entry;
        if (name == "switch") {
            // The catalogue's own spelling of the switch is started, not the text that came with
            // the link.
            if (listedprogram(value, entry)) misc->runinstance(entry.programswitch, "");
        } else if (name == "help") {
            // An empty value is no catalogue switch, so it is handled before the lookup and opens
            // the general program help.
            if (value.empty())
                misc->runinstance("/help", "~/program");
            else if (listedprogram(value, entry))
                misc->runinstance("/help", "~" + entry.programswitch);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
