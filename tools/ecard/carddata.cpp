// The card's data: its keys, the item table, the shared image cores, loading a card (outside
// input: checked before use), and building and saving the card program.
#include "tools/ecard/electroniccard.h"

#include <algorithm>

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/parseurl.h"
#include "core/general/tbt.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/windowhelpers.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/startup/builtinkeys.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "platform/sys/files.h"
#include "shell/services/imageformattable.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

// Moves the card between three forms: the keyed settings in card, the working table in items, and
// the enciphered text carried inside a card program. load deciphers a text, unpacks it into card
// and has readitems fill the table; buildprogram goes the other way, with writeitems putting the
// table back before packing. Pictures sit in numbered core slots that items refer to, and
// storecore hands out those slots. Table changes are lost if readitems runs before writeitems, so
// the order of the two matters.
constexpr int cardrounds = 1000;
// One item record is three 4-byte fields in the order core, left, top, which makes 12 bytes;
// writeitems and readitems both depend on this layout.
constexpr int recordsize = 12;

std::string corekey(int n) {
    return "core." + std::to_string(n);
}

std::string linkkey(int n) {
    return "weblink." + std::to_string(n);
}

// Formats that are stored converted to the program's own compact image form.
bool compressible(const std::string& format) {
    static const char* const formats[] = {"VBMP", "BMP", "WMF", "EMF", "PPM", "PGM",
                                          "PBM",  "XBM", "EXE", "DLL", "LNK"};
    for (const char* f : formats)
        if (sametext(format, f)) return true;
    return false;
}

int32_t fieldat(const std::string& data, size_t at) {
    return int32_t(bytestoint(data.substr(at, 4)));
}

} // namespace

// Leaves a blank card of 400 by 400 with nothing selected. Clearing card also drops the protect
// key, the music and the stored cores, so the core images and their flags are cleared with it.
void telectroniccard::reset() {
    card->clear();
    card->setint("frame.size", 52);
    card->setint("frame.color", int32_t(plat::rgb(199, 223, 252)));
    card->set("frame.style", "gallery");
    card->setint("background.color", int32_t(plat::rgb(255, 255, 255)));
    card->setint("background.width", 400);
    card->setint("background.height", 400);
    for (tcarditem& item : items)
        item = tcarditem();
    for (tcardcore& core : cores) {
        core.image.reset();
        core.animated = core.reload = false;
        core.frame = 0;
    }
    selected = -1;
    if (form != nullptr) form->draganywhere = 1;
}

int telectroniccard::framesize() {
    return std::clamp(card->getint("frame.size"), 0, 200);
}

int telectroniccard::cardwidth() {
    return std::clamp(card->getint("background.width"), minside, maxside);
}

int telectroniccard::cardheight() {
    return std::clamp(card->getint("background.height"), minside, maxside);
}

bool telectroniccard::isprotected() {
    return !card->get("protect").empty();
}

void telectroniccard::writeitems() {
    std::string records;
    // Every old link goes first, so that a link never outlives its item.
    for (int n = 0; n <= lastitem; ++n)
        if (int index = card->indexof(linkkey(n)); index >= 0) card->clearat(index);
    // Links are numbered by records written, not by slot, so they stay in step once the gaps are
    // gone. With slots 0 and 2 in use, slot 2 becomes record 1 and its link goes under weblink.1.
    int written = 0;
    for (const tcarditem& item : items) {
        if (!item.used) continue;
        records += inttobytes(item.core) + inttobytes(item.left) + inttobytes(item.top);
        if (!item.link.empty()) card->set(linkkey(written), item.link);
        ++written;
    }
    card->set("animations", records);
}

void telectroniccard::readitems() {
    for (tcarditem& item : items)
        item = tcarditem();
    const std::string records = card->get("animations");
    // A trailing piece shorter than a record is ignored: 30 bytes give records 0 and 1, as a third
    // would need 36. Records past lastitem are dropped too.
    for (size_t n = 0; (n + 1) * recordsize <= records.size() && n <= size_t(lastitem); ++n) {
        const int32_t core = fieldat(records, n * recordsize);
        // A core number outside this range would index past cores, so the record is skipped. Its
        // slot stays unused and later records keep their own number, which their link keys need.
        if (core < 0 || core > lastcore) continue;
        tcarditem& item = items[n];
        item.used = true;
        item.core = core;
        item.left = fieldat(records, n * recordsize + 4);
        item.top = fieldat(records, n * recordsize + 8);
        item.link = card->get(linkkey(int(n)));
    }
    selected = -1;
    if (form != nullptr) form->draganywhere = 1;
}

// Returns the slot that holds the picture: an existing one when the same bytes are already stored,
// otherwise the first empty one. Gives -1 for empty data or when no slot is free.
int telectroniccard::storecore(std::string data) {
    if (data.empty()) return -1;
    if (automaticcompression) {
        std::string format, error;
        uint8_t binary = 1, a = 1, b = 1;
        if (imageformatof(data, format, binary, a, b) && compressible(format)) {
            std::string converted = data;
            // Works on a copy, so a failed conversion stores the picture as it came. It runs
            // before the comparison below because slots filled this way hold converted data.
            if (convertimagedata(converted, "ean", "", error)) data = std::move(converted);
        }
    }
    for (int n = 0; n <= lastcore; ++n)
        if (card->get(corekey(n)) == data) return n;
    for (int n = 0; n <= lastcore; ++n)
        if (card->get(corekey(n)).empty()) {
            card->set(corekey(n), data);
            cores[size_t(n)].reload = true;
            return n;
        }
    return -1;
}

std::string telectroniccard::webaddress(const std::string& link) {
    const int kind = addresskind(link);
    if (kind < 5 || kind > 9) return {};
    std::string full;
    linkaddress(link, full);
    // The program's own internal host runs commands: never from a card.
    const size_t host = full.find("://");
    // With a four-letter scheme the mark is found at 4, so the star is looked for at 7.
    if (host != std::string::npos && full.compare(host + 3, 1, "*") == 0) return {};
    return full;
}

std::string telectroniccard::musicfilename() const {
    return makertempfolder() + safefilename(apptitle, false) + "_" + uniquename + ".snd";
}

// Takes either a drive path, known by a colon and backslash at positions 1 and 2, or the
// enciphered card text itself. The current card is kept until the new text has been deciphered.
bool telectroniccard::load(const std::string& source) {
    loading = true;
    try {
        std::string content = source;
        if (source.size() >= 3 && source.compare(1, 2, ":\\") == 0) {
            tio* io = getio();
            std::string data, error, settings, payload;
            // Emptied first, so a file that cannot be read or holds no raw pack ends in the
            // Unknown format branch.
            content.clear();
            // Only a raw pack is a card.
            if (io != nullptr && io->loadfile(source, data, error) && readappendedpack(data, settings, payload) &&
                sametext(payload.substr(0, 4), "raw:"))
                content = payload.substr(4);
        }
        std::string plain, error;
        if (content.empty() || !tbtcrypttext(builtinkeys::cardkey, content, plain, error, cardrounds, 0)) {
            loading = false;
            showerrorpage(escapemarkup("Unknown format"));
            if (!editing) fatalstop();
            return false;
        }
        reset();
        card->unpackex("ecard", plain, error, true);
        playstate = 0;
        if (editing && isprotected()) {
            tmisc* misc = getmisc();
            std::string password, check;
            // The stored value is the password enciphered under itself, so deciphering it with the
            // right password gives that password back, and the comparison tells a wrong one.
            const bool opened = misc != nullptr && misc->askpassword(this, password, 1000) &&
                                tbtcrypttext(password, card->get("protect"), check, error, cardrounds, 0) &&
                                check == password;
            if (!opened) {
                // A refused card is replaced by a blank one, and the steps below then run on that.
                reset();
                showerrorpage(captiontext("Access Denied"));
            }
        }
        // Out of sight until the tick's start-up step has the card ready.
        if (tpg* pg = getpg(); pg != nullptr && !pg->isminimised()) pg->setminimised(1);
        for (int n = 0; n <= lastcore; ++n) {
            tcardcore& core = cores[size_t(n)];
            core.animated = false;
            core.reload = !card->get(corekey(n)).empty();
        }
        readitems();
        applysize();
        if (form != nullptr) centerwindow(form->placeable(), form->width(), form->height(), false);
        musicpending = cursorspending = true;
    } catch (...) {
        swallowed();
    }
    loading = false;
    startuppending = true;
    return true;
}

bool telectroniccard::buildprogram(std::string& program, std::string& error) {
    error = "Task failed";
    program.clear();
    try {
        // New links and order changes live in the table until this call, so without it the saved
        // card would miss them.
        writeitems();
        std::string icon = card->get("icon");
        if (icon.empty()) icon = programicon;
        std::string packed, enciphered;
        if (!card->packex("ecard", packed, error)) return false;
        // Must use the same key and cardrounds as load, which deciphers this text with mode 0
        // where this uses 1.
        if (!tbtcrypttext(builtinkeys::cardkey, packed, enciphered, error, cardrounds, 1)) return false;
        tmisc* misc = getmisc();
        if (misc == nullptr) return false;
        return misc->packprogram("/ecc", "", "Electronic Card", "", icon, "", "", enciphered, false, program, error,
                                  programbytes);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool telectroniccard::saveas(const std::string& filename) {
    std::string program, error;
    tio* io = getio();
    bool saved = io != nullptr && buildprogram(program, error) && io->savefile(filename, program, error);
    if (saved && !plat::sys::setexecutable(filename)) {
        saved = false;
        error = "Task failed";
    }
    if (!saved) {
        showerrorpage(escapemarkup(error.empty() ? "Task failed" : error));
        return false;
    }
    // Remembered only once the file is written and marked executable, so a failed save leaves the
    // former name.
    cardfilename = filename;
    return true;
}

void telectroniccard::protect(tobjectex* anchor) {
    if (isprotected()) {
        card->set("protect", "");
        return;
    }
    tmisc* misc = getmisc();
    std::string password, enciphered, error;
    if (misc == nullptr || !misc->askpassword(anchor, password, 1000)) return;
    // Kept only enciphered under itself: it guards editing, and opens nothing else.
    if (tbtcrypttext(password, password, enciphered, error, cardrounds, 1)) card->set("protect", enciphered);
}

} // namespace tolvex
