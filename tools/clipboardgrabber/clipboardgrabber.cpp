/*
 * Polls the clipboard from a timer and turns a picture found there into an image file. The
 * constructor builds the capture and settings pages and starts the timer. On a changed clipboard
 * serial, tick runs capture, which decodes, names and saves the picture, and then popup, which
 * reports the outcome. The shake, show and extension values that settingsnotify reads steer those
 * two steps, and the ticking flag spans both so that messages pumped on the way cannot start a
 * second capture.
 */
#include "tools/clipboardgrabber/clipboardgrabber.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/general.h"
#include "core/general/randomsource.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/native/systemhelpers.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/shutdown.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/transfer/imagetransfer.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/text/virtualdroplist.h"
#include "tools/imagetools/imageformatlist.h"

namespace tolvex {

namespace {

constexpr int flag = tvirtualstorage::typeflag, number = tvirtualstorage::typeint;

} // namespace

tclipboardgrabber::tclipboardgrabber(tvirtualform* owner, int slot) : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::indexoutofrange);
        previewbitmap = newbitmap24(1, 1);
        // A negative slot gives -1 for each child instead of an index that looks real: -1 plus
        // slotformat would be 2. A slot of 40 gives 43 for the image format.
        const auto at = [&](int offset) { return slot < 0 ? -1 : slot + offset; };
        const tnotifyevent onclick = notifyof<&tclipboardgrabber::click>(this);
        tvirtualpages* own = tabs();
        if (own != nullptr) {
            if (tvirtualpage* page = own->addheadedpage(captiontext("&capture"), builtinicon("*pix*"), true,
                                                        tolvex::hinttext("Clipboard Grabber"))) {
                tvirtualpage* client = page->clientpage();
                capturetick = dynamic_cast<tvirtualtick*>(client->addsettingchild(
                    "tick", escapemarkup("Capture images from clipboard and save"), "", "1", flag, at(slotcapture),
                    onclick, placerow, tolvex::hinttext("Bullet: Capture images from clipboard")));
                preview = dynamic_cast<tvirtualpaint*>(client->addchild("paint", captiontext("captured image"), {},
                                                                        placerow,
                                                                        tolvex::hinttext("Preview of captured image")));
                if (preview != nullptr) {
                    // The control gets a bare pointer while previewbitmap keeps the ownership.
                    // capture copies new pixels into this same bitmap, so the pointer stays good
                    // from one picture to the next.
                    preview->bitmap = previewbitmap.get();
                    preview->fillheight = 1;
                }
            }
            if (tvirtualpage* page = own->addscrollpageex(captiontext("&settings"), builtinicon("*settings*"), false,
                                                          false, tolvex::hinttext("Program settings"))) {
                tvirtualpage* client = page->clientpage();
                client->addchild("titlesmall", captiontext("actions"), {}, placerow,
                                 tolvex::hinttext("Perform actions on capture"));
                client->addsettingchild("tick", captiontext("shake window"), "", "1", flag, at(slotshake), {},
                                        placerow, tolvex::hinttext("Shake window"));
                client->addsettingchild("tick", captiontext("show window"), "", "1", flag, at(slotshow), {}, placerow,
                                        tolvex::hinttext("Show window"));
                if (tvirtualcontrol* title = client->addchild("titlesmall", captiontext("save format"), {}, placerow,
                                                              tolvex::hinttext("Save settings")))
                    title->topgap = 5;
                formatlist = dynamic_cast<tvirtualdropliststatic*>(client->addsettingchild(
                    "dropliststatic", captiontext("image format"), "", "0", number, at(slotformat), {}, placerow,
                    tolvex::hinttext("Destination image format"), writableformatitems()));
                if (formatlist != nullptr) formatlist->setglyph(builtinicon("*filebmp*"));
            }
            if (own->bar != nullptr) {
                pixlink = dynamic_cast<tvirtuallink*>(own->bar->addlinkleft(
                    captiontext("pix"), builtinicon("*pix*"), onclick, tolvex::hinttext("Launch Diz browser")));
                folderlink = dynamic_cast<tvirtuallink*>(own->bar->addlinkleft(
                    captiontext("capture folder"), builtinicon("*open*"), onclick,
                    tolvex::hinttext("Show capture folder")));
            }
        }
        // Phase 3 is run by hand so that shake, show and the extension are loaded before the first
        // tick. It has to follow the building of the pages, because the extension is read from
        // formatlist.
        settingsnotify(3);
        settimer(100);
    } catch (...) {
        swallowed();
    }
}

tclipboardgrabber* tclipboardgrabber::create(tvirtualform* form, int slot) {
    return tvirtualcontrol::create<tclipboardgrabber>(form, slot);
}

tclipboardgrabber::~tclipboardgrabber() {
    try {
        // The bitmap is released only after teardown, since the preview control was given its bare
        // pointer.
        teardown();
        previewbitmap.reset();
    } catch (...) {
        swallowed();
    }
}

void tclipboardgrabber::settingsnotify(int phase) {
    try {
        ttoolpage::settingsnotify(phase);
        if (phase != 3) return;
        tvirtualstorage* store = getstorage();
        // With no storage or a negative sysptr both options keep the values they had, at first 1.
        if (store != nullptr && sysptr >= 0) {
            shake = store->getbool(sysptr + slotshake) ? 1 : 0;
            show = store->getbool(sysptr + slotshow) ? 1 : 0;
        }
        // The extension comes from the text of the chosen list entry, not from the slot. If it
        // ends up empty, newfilename falls back to bmp.
        extension = entryextension(formatlist != nullptr ? formatlist->itemtext() : std::string());
    } catch (...) {
        swallowed();
    }
}

void tclipboardgrabber::click(tobjectex* sender) {
    try {
        const std::string folder = tmisc::userfolder();
        if (sender == pixlink) {
            if (tmisc* misc = getmisc()) misc->runinstance("/pix", folder);
        } else if (sender == folderlink) {
            shellopen(folder, "");
        } else if (sender == capturetick) {
            // Only the storage is told here: tick reads the checkbox itself, so there is no second
            // copy of the capture option to keep in step.
            if (tvirtualstorage* store = getstorage()) store->changed();
        }
    } catch (...) {
        swallowed();
    }
}

bool tclipboardgrabber::newfilename(std::string& name) {
    const std::string folder = tmisc::userfolder();
    for (int i = 0; i < maxnametries; ++i) {
        std::string stamp;
        // An injected clock goes before the dates service. With the stamp "7" and the extension
        // "png" the name ends in "Grabbed__7.png".
        if (timestamp) {
            stamp = timestamp();
        } else if (tdates* dates = getdates()) {
            stamp = dates->filestampwide();
        }
        name = folder + "Grabbed__" + stamp + "." + (extension.empty() ? "bmp" : extension);
        // A folder of that name counts as taken too, since no file could be created in its place.
        if (!plat::sys::fileexists(name) && !plat::sys::folderexists(name)) return true;
        // The pause lets the time stamp move on, and its random part keeps two programs saving to
        // the same folder from retrying in step.
        const int ms = 50 + randomint(100);
        if (wait)
            wait(ms);
        else
            sleepms(ms);
    }
    // Cleared so that the caller is not left with the last name tried, which belongs to an
    // existing file.
    name.clear();
    return false;
}

bool tclipboardgrabber::capture(std::string& error) {
    // Set in advance for a failure that leaves no text of its own; the check below restores it
    // when the call has emptied it.
    error = "Out of memory";
    tbitmapenhanced picture;
    if (!imagefromobject(&picture, timagesource::fromclipboard(), false, false, error)) {
        if (error.empty()) error = "Out of memory";
        return false;
    }
    if (!valid24bit(&picture)) {
        error = "Unknown format";
        return false;
    }
    // The format the picture arrived with is not carried into the save, whose file name takes its
    // extension from the user's choice.
    picture.info.format.clear();
    picture.info.subformat.clear();
    std::string name;
    if (!newfilename(name)) {
        error = "Task failed";
        return false;
    }
    if (!saveimagefile(&picture, name, error)) return false;
    // Only a picture that is safely in its file leaves the clipboard.
    plat::win::clearclipboard();
    // The preview is secondary: if the copy fails only the repaint is skipped, and the capture
    // still counts as done because the file is written.
    if (previewbitmap != nullptr && copybitmap24(previewbitmap.get(), &picture) && preview != nullptr)
        preview->invalidate();
    error.clear();
    return true;
}

void tclipboardgrabber::popup(bool captured, const std::string& error) {
    tpg* pg = runningpg();
    if (show && pg != nullptr) {
        if (pg->isminimised()) {
            pg->setminimised(0);
        } else {
            // A window that is not minimised is minimised first, so that both branches end with a
            // change from minimised to shown.
            pg->setminimised(1);
            pg->setminimised(0);
        }
    }
    if (captured) {
        // The shake confirms a success only. A failure is reported through showerror whether or
        // not the show option is on.
        if (shake)
            if (auto* front = dynamic_cast<tvirtualform*>(mainform())) shakecontrol(front->placeable());
        if (pg != nullptr) pg->showactivity();
    } else {
        showerror(error);
    }
    if (show && pg != nullptr) {
        // The window stays up for 600 ms while messages run. Timer ticks arriving in that time
        // return at once because ticking is still set.
        pumpwait(600);
        pg->setminimised(1);
    }
}

void tclipboardgrabber::tick() {
    if (ticking) return; // the pauses below let messages, and so this tick, run again
    try {
        // Leaving here does not touch lastserial, so a picture copied while the option was off is
        // still picked up by the first tick after it is turned on.
        if (!maytick(tickafterstart) || capturetick == nullptr || !capturetick->checked()) return;
        // The owner is asked what it holds only after the clipboard changed: a failed capture
        // is reported once, and a hung owner is not asked ten times a second.
        const uint32_t serial = plat::win::clipboardserial();
        // serialseen is needed because lastserial starts at 0: without it a first serial of 0
        // would pass for one already handled.
        if (serialseen && serial == lastserial) return;
        serialseen = true;
        // Noted before the picture test, so that copied text is looked at once and not on each
        // tick.
        lastserial = serial;
        if (!plat::win::hasclipboardpicture()) return;
        ticking = true;
        // The shake and the pop-up let messages run: a close asked for meanwhile waits for them.
        const tshutdownhold hold;
        std::string error;
        const bool captured = capture(error);
        // Clearing the clipboard changes its serial as well. If the picture came with serial 7 and
        // the clearing made it 8, 8 is stored and the next tick does nothing. Reading it before
        // popup means that a picture copied during the pop-up still counts as new.
        lastserial = plat::win::clipboardserial();
        popup(captured, error);
    } catch (...) {
        swallowed();
    }
    // Placed after the try block so that an exception resets it too; left set, it would end all
    // further captures.
    ticking = false;
}

} // namespace tolvex
