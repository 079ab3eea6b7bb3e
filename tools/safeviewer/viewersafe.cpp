/*
 * Runs the page that shows content in an embedded viewer and replaces it with its sealed or
 * revealed form. The viewer holds the only lasting copy: sealing, saving and copying read it back
 * through content, and new content goes in through showcontent, or through openaddress for
 * something the viewer loads itself. Both set contentchanged, and a later tick then decides
 * whether encode or decode is enabled. Button and menu commands run inside a modalsection on the
 * viewer.
 */
#include "tools/safeviewer/viewersafe.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/tbt.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "imaging/transfer/imagetransfer.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "shell/services/imageformattable.h"
#include "tools/safeviewer/sealedtext.h"
#include "tools/textviewer/viewertext.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

// Images are shown in the program's own form, whose small pictures hold too few control
// bytes to count as binary: the form's header marks them.
bool isimage(const std::string& data) {
    if (tpageviewer::isbinary(data)) return true;
    std::string format;
    uint8_t binary = 1, a = 1, b = 1;
    return imageformatof(data, format, binary, a, b) && (sametext(format, "ean") || sametext(format, "anm"));
}

bool istext(const std::string& data) {
    // What is left after images and text pictures: plain text, page markup and sealed blocks. The
    // save command uses this to choose between a document dialog and an image dialog.
    return !isimage(data) && !istextpicture(data);
}

} // namespace

tviewersafe::tviewersafe(tvirtualform* owner) : ttoolpage(owner) {
    try {
        lastfilename = windowsdrive();
        begintoolpage(-1, slotcheck::noslot);
        maketoolbar();
        urllink = addtoolbutton("url", "", "Open content url");
        openlink = addtoolbutton("open", "", "Open content");
        savelink = addtoolbutton("save as", "", "Save content");
        printlink = addtoolbutton("print", "", "Print content");
        clearlink = addtoolbutton("clear", "", "Clear content");
        copylink = addtoolbutton("copy", "", "Copy content to clipboard");
        pastelink = addtoolbutton("paste", "", "Replace with clipboard content");
        encodelink =
            addtoolbutton("encode", "", "Secure content with a password | Password length 1-100 characters | ZEV Encryption");
        decodelink = addtoolbutton("decode", "", "Reveal content - password required");
        findlink = addtoolbutton("find", "", "Find text");
        optionslink = addtoolbutton("options", "", "Show options menu");
        // Both start disabled and stay so until content has been shown and a tick has examined it.
        for (tvirtuallink* link : {encodelink, decodelink})
            if (link != nullptr) link->setenabled(false);
        if (makeviewer(11) != nullptr) {
            viewer->wrapoverride = 1;
            viewer->acceptsdrops = 0; // drops go to the page
        }
        acceptsdrops = 1;
        // The tick is the only place in this class that enables encode, decode and paste, so these
        // links depend on the timer.
        settimer(500);
    } catch (...) {
        swallowed();
    }
}

tviewersafe::~tviewersafe() {
    try {
        // An exception that left a destructor would end the program, so teardown runs inside the
        // try.
        teardown();
    } catch (...) {
        swallowed();
    }
}

// Takes its own copy because an image may be converted in place before it is shown.
void tviewersafe::showcontent(std::string data) {
    if (viewer == nullptr) return;
    // Set before the viewer is touched, so the tick looks at the content again even if showing it
    // throws.
    contentchanged = true;
    if (!isimage(data)) {
        const bool picture = istextpicture(data);
        // True only for text that is neither a text picture nor page markup. The options menu is
        // built from this flag too, so each path that shows content has to set it.
        viewer->plainnotices = !picture && !tmisc::ishtml(data);
        viewer->showmarkup(data);
        return;
    }
    std::string format, error;
    uint8_t binary = 1, a = 1, b = 1;
    // Content already in "ean" or "anm" form skips the conversion and keeps its exact bytes, so a
    // sealed image comes back unchanged when revealed. Other known formats are converted first.
    const bool known = imageformatof(data, format, binary, a, b);
    // Shown, sealed and revealed in one image form: the content as it is shown.
    if (known && (sametext(format, "ean") || sametext(format, "anm") || convertimagedata(data, "ean", "", error))) {
        viewer->plainnotices = false;
        viewer->showmarkup(data);
        return;
    }
    // Image data that is not recognised or cannot be converted empties the viewer, so the earlier
    // content does not stay on show as if it were the new one.
    viewer->plainnotices = true;
    viewer->showmarkup("");
}

void tviewersafe::openfile(const std::string& given) {
    try {
        modalsection modal(viewer);
        std::string name = given;
        // A native path as a Linux user types it is taken in the system's form.
        if (!name.empty() && name[0] == '/') {
            const std::string converted = plat::sys::systempath(name);
            // A failed conversion gives an empty text, and the name is then used as it was typed.
            if (!converted.empty()) name = converted;
        }
        if (name.empty() || iscommandaddress(name)) return;
        // Remembered before the file is read, so the next dialog starts from this path even if the
        // file could not be read.
        lastfilename = name;
        showcontent(tviewertext::readdocument(name));
    } catch (...) {
        swallowed();
    }
}

void tviewersafe::openaddress(const std::string& address) {
    // Trimming serves only the test for emptiness; the address itself is passed on as given.
    // Command addresses are refused, so the viewer is never sent to one from here.
    if (viewer == nullptr || trim(address).empty() || iscommandaddress(address)) return;
    lastaddress = address;
    viewer->plainnotices = false;
    viewer->navigate(address);
    // Navigation bypasses showcontent, so the flag has to be set here. The tick leaves it standing
    // until the viewer has finished loading.
    contentchanged = true;
}

bool tviewersafe::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        std::string name = filename;
        // A file that holds a web address has its name replaced by that address and is opened as
        // one. The modalsection is made only in this branch because openfile makes its own.
        if (tmisc::resolveurlfile(name)) {
            modalsection modal(viewer);
            openaddress(name);
        } else {
            openfile(name);
        }
    } catch (...) {
        swallowed();
    }
    // Not taken: of several dropped files only the first opens.
    return false;
}

void tviewersafe::seal(tobjectex* anchor) {
    tmisc* misc = getmisc();
    std::string data = content(), password;
    if (misc == nullptr || data.empty()) return;
    // The 1 asks for encryption, where reveal passes 0. The data is replaced by the ciphertext in
    // place. When the call returns false, the function leaves before showcontent and the viewer
    // keeps the unsealed content.
    if (!misc->cryptcontent(anchor, password, data, 1, "Type password to secure content",
                            "Long passwords present better security | Password length 1-100 characters",
                            "A password is required to secure content"))
        return;
    showcontent(sealedtext(data));
}

void tviewersafe::reveal(tobjectex* anchor) {
    tmisc* misc = getmisc();
    tio* io = getio();
    if (misc == nullptr || io == nullptr) return;
    // The block's lines are joined, then decoded to the ciphertext. Content without a start line
    // gives an empty block and so ends in the message below.
    std::string data = io->base64decode(sealedblock(content()));
    if (data.empty()) {
        showerrorpage("Content already revealed");
        return;
    }
    std::string password;
    if (!misc->cryptcontent(anchor, password, data, 0, "Type password to reveal content",
                            "A password is required to view secured content",
                            "A password is required to view secured content"))
        return;
    // The revealed bytes pass through the same type checks as any new content, so text, markup and
    // images each come back in their own form.
    showcontent(data);
}

void tviewersafe::tick() {
    try {
        if (!maytick(tickwhenshowing) || viewer == nullptr) return;
        const bool paste = plat::win::hasclipboardtext() || plat::win::hasclipboardpicture();
        // Checked on each permitted tick because the clipboard changes outside this page. The
        // comparison avoids setting a state the link already has.
        if (pastelink != nullptr && pastelink->isenabled() != paste) pastelink->setenabled(paste);
        // While a load is requested or running, the flag stays set and a later tick tries again.
        // Reading earlier could judge the previous document.
        if (!contentchanged || viewer->loadrequested || viewer->loading) return;
        contentchanged = false;
        const std::string data = content();
        const bool sealed = issealed(data);
        // Sealed content enables only decode, which keeps a sealed block from being sealed twice.
        // Other content enables only encode, and empty content neither.
        if (encodelink != nullptr) encodelink->setenabled(!sealed && !data.empty());
        if (decodelink != nullptr) decodelink->setenabled(sealed && !data.empty());
    } catch (...) {
        swallowed();
    }
}

void tviewersafe::onbutton(tobjectex* sender) {
    try {
        modalsection modal(viewer);
        button(sender);
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

void tviewersafe::save() {
    const std::string data = content();
    std::string path = lastfilename, entry, error;
    // A text picture or an image: saved in the format of the chosen extension.
    if (!istext(data)) {
        bool saved = false;
        // The path is remembered only when the call succeeds and also reports that a file was
        // saved, so a cancelled dialog leaves the last name alone.
        if (saveimageas(this, timagesource(nullptr), saved, path, data) && saved) lastfilename = path;
        return;
    }
    tio* io = getio();
    if (io == nullptr) return;
    const std::string filter = tmisc::ishtml(data) ? safecaptiontext("html document") + " (html)" + crlf
                                                   : safecaptiontext("text document") + " (txt)" + crlf;
    if (!savefiledialog(this, filter, makerfolder("Files\\Documents\\"), path, entry, "")) return;
    std::string out = data;
    if (!io->savefile(path, out, error)) {
        showerror(escapemarkup(error.empty() ? "Task failed" : error));
        return;
    }
    lastfilename = path;
}

void tviewersafe::copy() {
    const std::string data = content();
    // Text pictures and sealed blocks are copied as text. Only images go on to be decoded, since
    // the clipboard takes a bitmap and not the encoded file.
    if (!isimage(data)) {
        if (!plat::win::setclipboardtext(data)) showerror(escapemarkup("Task failed"));
        return;
    }
    tbitmapenhanced picture;
    std::string encoded = data, error;
    if (!loadimage(&picture, encoded, error)) {
        showerror(escapemarkup(error.empty() ? "Task failed" : error));
        return;
    }
    if (!plat::win::setclipboardpicture(picture)) showerror(escapemarkup("Task failed"));
}

void tviewersafe::paste() {
    std::string text;
    // Text wins when the clipboard offers both text and a picture.
    if (plat::win::getclipboardtext(text)) {
        showcontent(text);
        return;
    }
    tbitmapenhanced picture;
    std::string data, error;
    if (!plat::win::getclipboardpicture(picture) || picture.empty()) return;
    // saveimage has no format argument, so the format is set on the picture. The bitmap data is an
    // intermediate step: showcontent converts it to "ean".
    picture.info.format = "BMP";
    if (saveimage(&picture, data, error))
        showcontent(data);
    else
        showerror(escapemarkup(error.empty() ? "Task failed" : error));
}

void tviewersafe::button(tobjectex* sender) {
    tmisc* misc = getmisc();
    // A null sender must be refused before the comparisons, because a link that could not be
    // created is null as well and would match it.
    if (sender == nullptr || viewer == nullptr) return;
    if (sender == urllink) {
        // Edited in a copy, so cancelling the question keeps the last address. openaddress stores
        // the new one once it has accepted it.
        std::string address = lastaddress;
        if (misc != nullptr && misc->asktextorfile(this, 0, tolvex::hinttext("Type document url to view"),
                                                   captiontext("document url"), address, true))
            openaddress(address);
    } else if (sender == openlink) {
        std::string path = lastfilename, entry, filter, pictures;
        // The picture filters arrive divided by "|" and are reworked into the line-by-line list
        // that the two document formats start.
        picturefilterlist(false, false, filter, "|", "|", "");
        filtertoformatlist(filter, pictures);
        const std::string filters = safecaptiontext("text document") + " (txt)" + crlf +
                                    safecaptiontext("html document") + " (htm;html)" + crlf + pictures;
        if (opendialog(this, filters, makerfolder("Files\\Documents\\"), path, entry, "")) {
            lastfilename = path;
            showcontent(tviewertext::readdocument(path));
        }
    } else if (sender == savelink) {
        save();
    } else if (sender == printlink) {
        viewer->printcontent();
    } else if (sender == clearlink) {
        if (misc != nullptr && misc->askyescancel(this, escapemarkup("Clear content?"))) showcontent("");
    } else if (sender == copylink) {
        copy();
    } else if (sender == pastelink) {
        paste();
    } else if (sender == encodelink) {
        // The state is checked again at the click, so a command for a disabled link does nothing.
        if (encodelink->isenabled()) seal(sender);
    } else if (sender == decodelink) {
        if (decodelink->isenabled()) reveal(sender);
    } else if (sender == findlink) {
        viewer->findtext();
    } else if (sender == optionslink) {
        // A menu that is still open blocks a second one. A tag of 0 means that there is no command
        // to carry out.
        if (popmenu != nullptr) return;
        std::string menu = optionsmenu();
        const int32_t tag = popupmenutext(form, popmenu, menu);
        if (tag != 0) menucommand(tag);
    }
}

std::string tviewersafe::optionsmenu() {
    std::string menu;
    if (getmenus() != nullptr) addvieweroptions(menu, viewer != nullptr && viewer->plainnotices);
    return menu;
}

void tviewersafe::menucommand(int32_t tag) {
    try {
        if (viewer == nullptr) return;
        modalsection modal(viewer);
        vieweroption(tag, content());
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

} // namespace tolvex
