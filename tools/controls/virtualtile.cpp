/*
 * Holds one image, shows it fitted and framed in a preview, and changes it through the clear,
 * copy, paste and open links. The links share one handler, which works under the busy flag and
 * notifies the storage and the page only when the image's text has changed. The settings exchange
 * compares the same text form, and leaves a repaint request that the next timer tick carries out.
 * That tick also refreshes which links are enabled, since the clipboard can change at any time.
 */
#include "tools/controls/virtualtile.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmap.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/icons/builtinicons.h"

namespace tolvex {

tvirtualtile::tvirtualtile(tvirtualform* owner, const std::string& title)
    : tvirtualpage(owner), image(std::make_unique<tvirtualbitmap>()) {
    try {
        setcaption(title);
        border = 0;
        // One handler serves the four links; linkclicked tells them apart by comparing the sender
        // with the stored pointers.
        const tnotifyevent handler = notifyof<&tvirtualtile::linkclicked>(this);
        if (tvirtualcontrol* bar = addchild("titlegrid", title, {}, placerow)) {
            clearlink = bar->addlinkright(captiontext("clear"), builtinicon("*close*"), handler,
                                          tolvex::hinttext("Restore defaults - no image"));
            copylink = bar->addlinkright(captiontext("copy"), builtinicon("*copy*"), handler,
                                         tolvex::hinttext("Copy image to Clipboard"));
            pastelink = bar->addlinkright(captiontext("paste"), builtinicon("*paste*"), handler,
                                          tolvex::hinttext("Paste image from Clipboard"));
            openlink = bar->addlinkright(
                captiontext("open"), builtinicon("*open*"), handler,
                tolvex::hinttext("Specify custom image - an \"Open Image\" window will display, select image and "
                                 "click \"Open\" button"));
        }
        preview = addchild("control", "", {}, placerow, tolvex::hinttext("Preview"));
        if (preview != nullptr) {
            preview->border = 1;
            preview->fillheight = 1;
            preview->setinteraction(0);
            preview->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintpreview(c, canvas); };
        }
        height = 250;
        heightmode = 1;
        cursorkind = 1;
        // The timer starts tick(), which keeps the paste link in step with the clipboard and does
        // delayed preview repaints.
        settimer(1000);
        updatelinks();
    } catch (...) {
        swallowed();
    }
}

// Stops the timer before the teardown so that ticks end first, and releases the image after it
// because the preview's paint handler draws from it. The destructor must be defined where
// tvirtualbitmap is a complete type, as unique_ptr needs that to delete it.
tvirtualtile::~tvirtualtile() {
    try {
        settimer(0);
        teardown();
        image.reset();
    } catch (...) {
        swallowed();
    }
}

// Centres the fitted image inside a 2-pixel margin, which paintpreview fills with its frame. For a
// client area of 204 by 104 and an image fitted to 100 by 100, x is 2 + (200 - 100) / 2 = 52 and y
// is 2, giving {52, 2, 152, 102}. An image without width or height gives an empty rectangle at 2,
// 2.
plat::rect tvirtualtile::previewrect(int clientwidth, int clientheight, int imagewidth, int imageheight) {
    if (imagewidth <= 0 || imageheight <= 0) return {2, 2, 2, 2};
    int w = 0, h = 0;
    // The lower bound of 1 keeps the box passed to fitsize positive when the client area is 4
    // pixels or less.
    fitsize(std::max(clientwidth - 4, 1), std::max(clientheight - 4, 1), imagewidth, imageheight, w, h);
    const int x = 2 + (clientwidth - 4 - w) / 2, y = 2 + (clientheight - 4 - h) / 2;
    return {x, y, x + w, y + h};
}

void tvirtualtile::updatelinks() {
    try {
        if (copylink != nullptr) copylink->setenabled(busy == 0 && image != nullptr && !image->isempty());
        if (pastelink != nullptr) pastelink->setenabled(busy == 0 && plat::win::hasclipboardpicture());
        if (openlink != nullptr) openlink->setenabled(busy == 0);
    } catch (...) {
        swallowed();
    }
}

void tvirtualtile::tick() {
    updatelinks();
    // settingsnotify only sets the flag; clearing it before invalidating makes one request cause
    // one repaint.
    if (repaintpreview != 0 && preview != nullptr) {
        repaintpreview = 0;
        preview->invalidate();
    }
}

void tvirtualtile::settingsnotify(int phase) {
    try {
        if (sysptr < 0 || image == nullptr) return;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        // No image is kept as an empty text.
        const std::string current = image->isempty() ? std::string() : image->savetotext();
        // Phase 1 writes the image to the slot and phase 2 reads it back. Reading skips the load
        // when the texts agree, so an unchanged setting costs no decoding or repaint.
        if (phase == 1) {
            storage->settext(sysptr, current);
        } else if (phase == 2) {
            const std::string stored = storage->gettext(sysptr);
            if (stored != current) {
                image->loadfromtext(stored);
                repaintpreview = 1;
            }
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualtile::linkclicked(tobjectex* sender) {
    // busy turns away a second click that arrives while messages are processed below or while a
    // dialog is open.
    if (busy != 0 || sender == nullptr || image == nullptr || !iswindowshown(mainform())) return;
    busy = 1;
    std::string error;
    bool changedimage = false;
    try {
        updatelinks();
        plat::app::processmessages(); // the links show as disabled while the action runs
        // Taken before the action so that the comparison at the end decides whether anything
        // really changed; pasting an identical image notifies nobody.
        const std::string before = image->savetotext();
        if (sender == pastelink) {
            countedbitmap pasted = newbitmap24(1, 1);
            if (pasted == nullptr)
                error = "Out of memory";
            else if (!plat::win::getclipboardpicture(*pasted) || !image->loadgraphic(pasted.get(), error))
                if (error.empty()) error = "Task failed";
        } else if (sender == openlink) {
            std::string path = lastpicture;
            // When the dialog returns false, both the image and lastpicture stay as they were.
            if (openpicturedialog(openlink, nullptr, path)) {
                lastpicture = path;
                countedbitmap opened = newbitmap24(1, 1);
                if (opened == nullptr)
                    error = "Out of memory";
                else if (loadimagefile(opened.get(), path, error))
                    image->loadgraphic(opened.get(), error);
            }
        } else if (sender == copylink) {
            countedbitmap copy = newbitmap24(1, 1);
            if (copy != nullptr && image->savetobitmap(copy.get())) plat::win::setclipboardpicture(*copy);
        } else if (sender == clearlink) {
            if (askquery(captiontext("clear") + "?")) image->setsize(0, 0);
        }
        changedimage = image->savetotext() != before;
    } catch (...) {
        swallowed();
        if (error.empty()) error = "Task failed";
    }
    // Must be cleared before the updatelinks() call below, which would otherwise leave the copy,
    // paste and open links disabled.
    busy = 0;
    if (changedimage) {
        if (tvirtualstorage* storage = getstorage()) storage->changed();
        changed();
        if (preview != nullptr) preview->invalidate();
    }
    updatelinks();
    // The error is shown last, when busy is clear and the links are current again; an empty text
    // means there was no failure to report.
    showifnotok(error);
}

void tvirtualtile::paintpreview(tvirtualcontrol* control, plat::canvas& canvas) {
    try {
        canvas.fillrect(control->clientrect());
        // Without an image the rectangle stays empty, and the frame around it collapses to a 4 by
        // 4 square in the corner.
        plat::rect r{2, 2, 2, 2};
        if (image != nullptr && !image->isempty()) {
            r = previewrect(control->clientwidth(), control->clientheight(), image->width(), image->height());
            countedbitmap picture = newbitmap24(1, 1);
            if (picture != nullptr && image->savetobitmap(picture.get())) canvas.stretchdraw(r, *picture);
        }
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = 0;
        // Four bars, each 2 pixels thick, lie just outside the image. The top and bottom ones span
        // the corners, so the side ones run only between them.
        const plat::rect frame[] = {{r.left - 2, r.top - 2, r.right + 2, r.top},
                                    {r.left - 2, r.bottom, r.right + 2, r.bottom + 2},
                                    {r.left - 2, r.top, r.left, r.bottom},
                                    {r.right, r.top, r.right + 2, r.bottom}};
        for (const plat::rect& side : frame) canvas.fillrect(side);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
