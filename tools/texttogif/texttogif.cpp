/*
 * Runs a toolbar page around a single picture, which is kept nowhere but as encoded image data in
 * the glyph of the preview button. Designing text fills a fresh bitmap, while changing the rate
 * decodes the glyph into one; both then go through applyrate where needed and end in showpicture,
 * which encodes the bitmap back into the glyph. Saving works on a copy of those bytes and converts
 * them only for a format other than GIF. The rate and save links follow whether a glyph exists, so
 * a picture has to be designed first.
 */
#include "tools/texttogif/texttogif.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/textbrusheditor.h"
#include "toolkit/icons/builtinicons.h"

#include <algorithm>

namespace tolvex {

namespace {

void showfailure(tobjectex* anchor, const std::string& error) {
    showerrorpage(anchor, escapemarkup(error.empty() ? "Task failed" : error), true);
}

} // namespace

ttexttogif::ttexttogif(tvirtualform* owner) : ttoolpage(owner) {
    try {
        savename = windowsdrive() + "Untitled.gif";
        designtext = [](tbitmapenhanced* picture) { return edittextbrush(picture); };
        askrate = [this](std::string& answer) {
            tmisc* misc = getmisc();
            // With no tmisc at hand the answer is false, which setflashrate treats like a
            // cancelled question.
            return misc != nullptr && misc->askchoice(this, answer, "Flash rate in milliseconds",
                                                      escapemarkup("Type a flash rate"), "", ratechoices);
        };
        asksavepath = [this](const std::string& formats, const std::string& folder, std::string& path) {
            std::string entry;
            return savefiledialog(this, formats, folder, path, entry, "");
        };
        begintoolpage(-1, slotcheck::noslot);
        addtab(escapemarkup("Text to GIF"), "", "", "Text to GIF", builtinicon("*image*"));
        maketoolbar();
        textlink = addtoolbutton("graphical text", builtinicon("*new*"), "Customise graphical text");
        ratelink = addtoolbutton("flash rate", builtinicon("*play*"),
                                 "Set flash rate in milliseconds | 0=static, 1000=1fps, 700=1.4fps, 500=2fps, "
                                 "333=3fps, 250=4fps, 200=5fps, 100=10fps, 50=20fps");
        saveaslink = addtoolbutton("save as", builtinicon("*saveas*"), "Save graphical text (image) to file");
        addchild("label", captiontext("preview"), {}, placerow, "Graphical text preview");
        // The cast gives null if the child is missing or of another type, so later uses of preview
        // test it first, directly or through haspicture.
        preview = dynamic_cast<tvirtualbutton*>(
            addchild("button", "", notifyof<&ttoolpage::onbutton>(this), placerow, "Graphical text preview"));
        if (preview != nullptr) {
            preview->fillheight = 1;
            preview->setinteraction(0);
        }
        tick();
        settimer(500);
    } catch (...) {
        // An exception ends the setup but not the construction, so the page can exist with links
        // or preview still null.
        swallowed();
    }
}

ttexttogif::~ttexttogif() {
    try {
        teardown();
    } catch (...) {
        swallowed();
    }
}

ttexttogif* ttexttogif::create(tvirtualform* form) {
    return tvirtualcontrol::create<ttexttogif>(form);
}

// True also guarantees that preview is not null, which lets setflashrate and saveas read its glyph
// without a test of their own.
bool ttexttogif::haspicture() const {
    return preview != nullptr && !preview->glyphtext.empty();
}

// The frames lie side by side in one bitmap: a still 300 pixels wide becomes 600 with 2 frames,
// and rate 0 brings it back to 300 with 1. Going from one positive rate to another changes only
// the delay. On false the delay is left as it was.
bool ttexttogif::applyrate(tbitmapenhanced& picture, int32_t rate) {
    if (rate > 0 && picture.info.frames <= 1) {
        const int width = picture.width();
        picture.setfillcolor(0);
        // Testing against half the limit first keeps width * 2 within the largest allowed side.
        if (width > plat::maxbitmapside / 2 || !picture.setsize(width * 2, picture.height())) return false;
        picture.info.frames = 2;
    } else if (rate == 0 && picture.info.frames > 1) {
        if (!picture.setsize(std::max(picture.width() / 2, 1), picture.height())) return false;
        picture.info.frames = 1;
    }
    picture.info.delay = rate;
    return true;
}

bool ttexttogif::showpicture(tbitmapenhanced& picture) {
    picture.info.format = "gif";
    picture.info.subformat.clear();
    picture.info.transparent = 1;
    std::string data, error;
    if (!saveimage(&picture, data, error)) {
        showfailure(this, error.empty() ? "Out of memory" : error);
        return false;
    }
    if (preview != nullptr) preview->setglyph(data);
    // Updates the links at once instead of at the next timer tick.
    tick();
    return true;
}

void ttexttogif::edittext() {
    try {
        tbitmapenhanced picture;
        if (!designtext || !designtext(&picture)) return;
        if (flashrate > 0 && !applyrate(picture, flashrate)) {
            showfailure(this, "Out of memory");
            return;
        }
        showpicture(picture);
    } catch (...) {
        swallowed();
        showfailure(this, "Out of memory");
    }
}

void ttexttogif::setflashrate() {
    try {
        if (!haspicture() || !askrate) return;
        tbitmapenhanced picture;
        std::string data = preview->glyphtext, error;
        if (!loadimage(&picture, data, error)) {
            showfailure(this, error);
            return;
        }
        std::string answer = std::to_string(flashrate);
        if (!askrate(answer)) return;
        const int32_t rate = std::max(texttoint(answer), 0);
        // Stored before the comparison below, because edittext applies this rate to the next
        // designed picture even when the current one already has it.
        flashrate = rate;
        if (rate == picture.info.delay) return;
        if (!applyrate(picture, rate)) {
            showfailure(this, "Out of memory");
            return;
        }
        showpicture(picture);
    } catch (...) {
        swallowed();
    }
}

void ttexttogif::saveas() {
    try {
        if (!haspicture() || !asksavepath) return;
        std::string formats;
        for (const char* ext : {"gif", "san", "ean"}) {
            std::string name;
            // A format without a known name is listed under its extension, as in "san (san)".
            if (!imageformatname(ext, name)) name = ext;
            formats += name + " (" + ext + ")\r\n";
        }
        std::string path = savename;
        if (!asksavepath(formats, addbackslash(makerfolder("Files\\Animations")), path)) return;
        std::string data = preview->glyphtext, error;
        // The extension of the chosen path decides the format written, whatever savename held
        // before.
        const std::string format = lowerascii(imageextof(path));
        if (format != "gif" && !convertimagedata(data, format, "", error)) {
            showfailure(this, error);
            return;
        }
        tio* io = getio();
        if (io == nullptr || !io->savestring(path, data, error)) {
            showfailure(this, error);
            return;
        }
        // Reached only after a successful write, so a cancelled or failed save keeps the earlier
        // suggestion.
        savename = path;
    } catch (...) {
        swallowed();
    }
}

void ttexttogif::onbutton(tobjectex* sender) {
    // Without this test a null sender would match a link that is itself null and start its action.
    if (sender == nullptr) return;
    if (sender == textlink || sender == preview)
        edittext();
    else if (sender == ratelink)
        setflashrate();
    else if (sender == saveaslink && haspicture())
        saveas();
}

void ttexttogif::tick() {
    if (!maytick(tickafterstart)) return;
    for (tvirtualcontrol* link : {static_cast<tvirtualcontrol*>(ratelink), static_cast<tvirtualcontrol*>(saveaslink)})
        if (link != nullptr) link->setenabled(haspicture());
}

} // namespace tolvex
