// The card's item operations: adding from data, a file or another item's core, duplicating,
// removing, the drawing order, the background item, links and the music.
#include "tools/ecard/electroniccard.h"

#include <algorithm>

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/transfer/imagetransfer.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

// Changes the list of items on the card. The place in items is the drawing order, slot 0 at the
// bottom, and several items may share one picture core. Adding and removing go through writeitems
// and readitems, which rebuild the table without gaps and clear the selection, so indexes, cores
// and links needed afterwards are held in locals. Reordering and link edits change the table alone
// and reach card with the next writeitems.
std::string corekey(int n) {
    return "core." + std::to_string(n);
}

bool ask(tobjectex* anchor, const std::string& question) {
    tmisc* misc = getmisc();
    return misc != nullptr && misc->askyescancel(anchor, escapemarkup(question));
}

} // namespace

bool telectroniccard::isfullname(const std::string& name) {
    return name.size() >= 3 && name.compare(1, 2, ":\\") == 0;
}

// Gives the highest used slot, not a count: with slots 0 and 2 in use it is 2.
int telectroniccard::lastused() const {
    for (int n = lastitem; n >= 0; --n)
        if (items[size_t(n)].used) return n;
    return -1;
}

bool telectroniccard::hasselection() const {
    return selected >= 0 && selected <= lastitem && items[size_t(selected)].used;
}

bool telectroniccard::addanimation(int left, int top, const std::string& data, std::string& error) {
    return addanimation(left, top, false, data, "", &error);
}

// Takes the picture from one of three places: data if it is not empty, else a file if source is a
// full name, else the core whose number source spells out. The last is how duplicate shares a
// picture without storing it again.
bool telectroniccard::addanimation(int left, int top, bool report, const std::string& data, const std::string& source,
                                   std::string* errorout) {
    std::string error = "Task failed";
    bool added = false;
    try {
        std::string content = data, link;
        bool ok = true;
        int core = -1;
        if (content.empty() && isfullname(source)) {
            tio* io = getio();
            ok = extractext(source, true) == "AAS" ? moviefiletodata(source, "EAN", content, error)
                                                   : io != nullptr && io->loadfile(source, content, error);
        } else if (content.empty()) {
            core = std::clamp(texttoint(source), 0, lastcore);
            ok = !card->get(corekey(core)).empty();
            if (!ok) error = "Not found";
            // A copy takes over the selected item's link, which is held in a local because
            // readitems clears the selection.
            if (hasselection()) link = items[size_t(selected)].link;
        }
        if (ok && lastused() >= lastitem) {
            ok = false;
            error = "Capacity reached";
        }
        if (ok && core < 0) {
            core = storecore(content);
            if (core < 0) {
                ok = false;
                error = "Capacity reached";
            }
        }
        if (ok) {
            // Table changes not yet in card must be stored first, since readitems rebuilds the
            // table from it. The new record goes at the end, which makes the item the topmost.
            writeitems();
            card->set("animations", card->get("animations") + inttobytes(core) + inttobytes(left) + inttobytes(top));
            readitems(); // this also closes the gaps
            const int last = lastused();
            if (last >= 0) {
                // writeitems has removed the link keys beyond its own records, so the new item
                // comes back without a link and gets it here; the next writeitems stores it.
                items[size_t(last)].link = link;
                select(last);
            }
            repaintpending = true;
            added = true;
        }
    } catch (...) {
        swallowed();
    }
    if (!added) {
        if (errorout != nullptr) *errorout = error;
        if (report) showerrorpage(escapemarkup(error));
    }
    return added;
}

bool telectroniccard::canadd() {
    if (lastused() < lastitem) return true;
    showerrorpage(escapemarkup("Capacity reached"));
    return false;
}

void telectroniccard::duplicate() {
    try {
        if (!hasselection() || !canadd()) return;
        const tcarditem& item = items[size_t(selected)];
        const int width = surface != nullptr ? surface->clientwidth() : backgroundwidth;
        const int height = surface != nullptr ? surface->clientheight() : backgroundheight;
        // A copy that would leave the card starts at its top-left corner.
        const bool atedge = item.left + 15 >= width || item.top + 15 >= height;
        // On a width of 400, left 384 gives 399 and the copy goes to 389, while 385 reaches 400
        // and sends it to 0,0. The arguments are computed before the call, because addanimation
        // rebuilds the table that item refers into.
        addanimation(atedge ? 0 : item.left + 5, atedge ? 0 : item.top + 5, true, "", std::to_string(item.core));
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::remove(bool askfirst) {
    try {
        if (!hasselection()) return;
        if (askfirst && !ask(surface, "Remove animation?")) return;
        const int index = selected, core = items[size_t(index)].core;
        items[size_t(index)] = tcarditem();
        // A core goes only with its last item.
        if (std::none_of(items.begin(), items.end(), [core](const tcarditem& i) { return i.used && i.core == core; })) {
            card->set(corekey(core), "");
            cores[size_t(core)].reload = true;
        }
        writeitems();
        readitems();
        const int below = std::max(index - 1, 0);
        // Removing slot 2 selects slot 1. Removing slot 0 selects whatever moved into 0, and
        // lastused gives -1 if the card is now empty.
        select(items[size_t(below)].used ? below : lastused());
        repaintpending = true;
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::bringtotop() {
    try {
        if (!hasselection() || selected >= lastitem) return;
        const tcarditem taken = items[size_t(selected)];
        // Slots above the item slide down by one and it goes back in after the last used one: A B
        // C with A selected becomes B C A. The last slot must be cleared before lastused is asked,
        // or on a full table it would still count as used.
        std::move(items.begin() + selected + 1, items.end(), items.begin() + selected);
        items[size_t(lastitem)] = tcarditem();
        const int top = lastused() + 1; // 0 when no other item remains
        items[size_t(top)] = taken;
        selected = top;
        repaintpending = true;
        if (surface != nullptr) surface->repaint(true);
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::sendtobottom() {
    try {
        if (!hasselection()) return;
        const tcarditem taken = items[size_t(selected)];
        // The ranges overlap with the target above the source, so the move has to start from the
        // end. A B C with C selected becomes C A B; with slot 0 selected nothing moves.
        std::move_backward(items.begin(), items.begin() + selected, items.begin() + selected + 1);
        items[0] = taken;
        selected = 0;
        repaintpending = true;
        if (surface != nullptr) surface->repaint(true);
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::setasbackground() {
    try {
        if (!hasselection()) return;
        const tcardcore& core = cores[size_t(items[size_t(selected)].core)];
        if (core.image == nullptr || core.image->empty()) return;
        if (!ask(surface, "Make current animation the background layer and resize card to fit?")) return;
        // Frames lie side by side in one image, so one frame's width is the total divided by their
        // number, 1200 over 4 being 300. The lower bound of 1 prevents a division by zero.
        const int frames = std::max(core.image->info.frames, 1);
        const int minwidth = form != nullptr ? form->minwidth : minside;
        const int minheight = form != nullptr ? form->minheight : minside;
        card->setint("background.width", std::max(core.image->width() / frames, minwidth));
        card->setint("background.height", std::max(core.image->height(), minheight));
        // Needs the selection still in place, and afterwards the item is in slot 0; hence
        // select(-1) comes later.
        sendtobottom();
        items[0].left = items[0].top = 0;
        select(-1);
        applysize();
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::editlink() {
    try {
        tmisc* misc = getmisc();
        if (!hasselection() || misc == nullptr) return;
        std::string link = items[size_t(selected)].link;
        if (!misc->asktext(surface,
                           tolvex::hinttext("Type a website url or an email address or leave blank for no link"),
                           "Website url or email address", link))
            return;
        items[size_t(selected)].link = link;
        repaintpending = true;
    } catch (...) {
        swallowed();
    }
}

bool telectroniccard::loadmusic(const std::string& filename) {
    try {
        tio* io = getio();
        std::string content, error;
        if (io == nullptr || !io->loadfile(filename, content, error)) return false;
        // Reached only after a good read, so a failed file leaves the present music.
        card->set("sound", content);
        musicpending = true;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
