// The "STORAGE" block, the settings file and the scheme text of the settings store.
#include "core/containers/tnv.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/lines.h"
#include "core/general/scrambler.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/pixels/colorvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"

#include <cstdio>

namespace tolvex {

namespace {

constexpr int fileretries = 20;
constexpr int linewidth = 72;
// A pasted scheme text larger than this is no scheme of ours.
constexpr size_t maxschemetext = 16u * 1024 * 1024;

// Builds the key under which a slot travels in the block: one type byte, then the slot number in
// four bytes, lowest first. Slot 300 (0x12C) of type 2 becomes the bytes 02 2C 01 00 00.
// unpackslotsex takes the name apart in the same order, so the two must change together.
std::string recordname(uint8_t type, int32_t slot) {
    std::string name(1, static_cast<char>(type));
    for (int i = 0; i < 4; ++i)
        name += static_cast<char>((static_cast<uint32_t>(slot) >> (8 * i)) & 0xFF);
    return name;
}

// Fills a boundary line with dashes up to linewidth: the 14 characters of "-- Scheme end " get 58
// dashes. A head that is already long enough is returned unchanged, which also keeps the unsigned
// subtraction from wrapping.
std::string padded(const std::string& head) {
    return head.size() < linewidth ? head + std::string(linewidth - head.size(), '-') : head;
}

} // namespace

// Lets slot 138 through the appearance-only filter of unpackslotsex when the run's switch has a
// settings file of its own.
bool languageslotforswitch(int slot) {
    return slot == 138 && !switchfilesuffix().empty();
}

// Renames a damaged settings file beside itself, replacing an older copy, and says so once.
void keepbadfile(const std::string& filename) {
    const std::string kept = filename + ".bad";
    if (plat::sys::renamefile(filename, kept))
        std::fprintf(stderr, "tolvex: the settings file %s is damaged; it is kept as %s\n",
                     plat::sys::nativepath(filename).c_str(), plat::sys::nativepath(kept).c_str());
    else
        std::fprintf(stderr, "tolvex: the settings file %s is damaged and could not be renamed\n",
                     plat::sys::nativepath(filename).c_str());
    std::fflush(stderr);
}

// An exception while asking counts as "no text", so pasteclipboard then returns without a message.
bool clipboardhastext() {
    try {
        return plat::win::hasclipboardtext();
    } catch (...) {
        swallowed();
        return false;
    }
}

// Runs under a switch with a suffix keep separate settings: "/view" gives the program name
// followed by ".switch-view.SCHEME". writefile and loadfile compare against this name to decide
// whether secrets may travel.
std::string tvirtualstorage::schemefilename() const {
    return makerfolder("System\\Critical\\Settings\\") + programname + switchfilesuffix() + ".SCHEME";
}

// --- the block ---

bool tvirtualstorage::packslotsex(const std::string& sig, std::string& block, bool all, bool secrets,
                                  std::string& error) {
    // Set in advance for the catch below, where no other text would be assigned.
    error = "Out of memory";
    try {
        tnv writer;
        writer.target = &block;
        if (!writer.beginwrite(sig, error)) return false;
        for (int slot = 0; slot < count(); ++slot) {
            const uint8_t type = types_[slot];
            // Type 0 marks an undeclared slot, which has nothing to store. Without "all", slots
            // not flagged as appearance are left out too.
            if (type == 0 || (!all && !appearance_[slot])) continue;
            if (type == typesecret && !secrets) continue;
            std::string value = textvalue(slot);
            // A secret is scrambled before it enters the block; the second argument is 1 here and
            // 0 in unpackslotsex, which turns the text back.
            if (type == typesecret) {
                std::string scrambled;
                scramble(value, 1, 0, scrambled);
                value = scrambled;
            }
            if (!writer.addref(recordname(type, slot), value, error)) return false;
        }
        // The last record has an empty name; unpackslotsex passes over such records.
        return writer.addref("", "", error);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualstorage::packslots(const std::string& sig, std::string& block, bool all, std::string& error) {
    return packslotsex(sig, block, all, false, error);
}

// Returns an empty string on failure, so a half-written block never reaches the caller.
std::string tvirtualstorage::storageblock(bool all) {
    std::string block, error;
    if (!packslots(signature, block, all, error)) block.clear();
    return block;
}

bool tvirtualstorage::unpackslots(const std::string& sig, const std::string& block, std::string& error, bool merge,
                                  bool all, int lowest, int highest) {
    return unpackslotsex(sig, block, error, merge, all, lowest, highest, false);
}

// Applies the block record by record. Unsuitable records are skipped, but an unreadable one ends
// the run with false, leaving the records before it applied and migrate not called.
bool tvirtualstorage::unpackslotsex(const std::string& sig, const std::string& block, std::string& error, bool merge,
                                    bool all, int lowest, int highest, bool secrets) {
    error = "Out of memory";
    try {
        // The reader takes a pointer to a writable string, so it gets a copy and the caller's
        // block stays untouched.
        std::string data = block;
        tnv reader;
        reader.target = &data;
        // The signature is checked before anything is reset, so a foreign block leaves the current
        // settings as they are.
        if (!reader.beginread(sig, error)) {
            error = "Unknown format";
            return false;
        }
        // One negative bound is enough to select the full range; the other bound is then replaced
        // as well.
        if (lowest < 0 || highest < 0) {
            lowest = 0;
            highest = maxslots - 1;
        }
        // Without merge, slots the block doesn't mention fall back to their defaults. Slot 89 is
        // zeroed after that, so a block bringing no value for it counts as below 3 and goes
        // through migrate.
        if (!merge) {
            resetdefaultsex(all, secrets);
            setint(89, 0);
        }
        std::string name, value;
        while (reader.hasmore()) {
            if (!reader.readrecord(name, value, error)) return false;
            if (name.empty()) continue;
            const int type = static_cast<uint8_t>(name[0]);
            // Reverses recordname: the bytes 2C 01 00 00 give 0x2C + (1 << 8) = 300.
            int32_t slot = 0;
            if (name.size() >= 5)
                for (int i = 0; i < 4; ++i)
                    slot |= static_cast<int32_t>(static_cast<uint8_t>(name[1 + i])) << (8 * i);
            // A high top byte in the name makes the slot negative, so both ends are tested before
            // the slot is used as an index.
            if (slot < 0 || slot >= maxslots || slot < lowest || slot > highest || type == 0 || type > 6) continue;
            if (!all && !isappearance(slot) && !languageslotforswitch(slot)) continue;
            if (isexcluded(slot)) continue;
            // Secrets travel only inside the program's own settings file; a record from
            // anywhere else neither brings one nor overwrites one.
            if (!secrets && (type == typesecret || (validslot(slot) && types_[slot] == typesecret))) continue;
            // A slot beyond every declared one keeps the record's type until its control
            // declares it (which then keeps the value); an undeclared slot below is skipped.
            if (slot >= count()) {
                if (!settype(slot, type)) continue;
                loaded_[slot] = true;
            }
            if (types_[slot] == 0) continue;
            if (type == typesecret) {
                std::string plain;
                scramble(value, 0, 0, plain);
                value = plain;
            }
            settext(slot, value);
        }
        if (getint(89) < 3) migrate();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Derives a set of colour slots from base ones for settings whose slot 89 is below 3. Writing 3
// there first marks the work as done, so a later merge doesn't overwrite these slots again.
void tvirtualstorage::migrate() {
    auto shifted = [&](int slot, int amount) { return std::to_string(shiftcolor(getint(slot), amount)); };
    setint(89, 3);
    // This must come before slot 13 is set, because slot 13 is derived from the value slot 1 has
    // by then.
    if (!colorsdiffer(getint(1), getint(0), 35)) settext(1, shifted(0, -40));
    settext(11, shifted(2, 5));
    setint(211, getint(204));
    settext(13, shifted(1, -20));
    settext(213, shifted(201, -20));
    settext(12, shifted(0, -20));
    settext(212, shifted(200, -20));
    settext(14, shifted(3, -50));
    settext(214, shifted(203, -50));
    // 255 * 65536 is 0xFF0000, with just the third byte filled; slot 22 gets just the lowest byte.
    setint(21, 255 * 65536);
    setint(22, 255);
}

// --- files ---

bool tvirtualstorage::writefileex(const std::string& filename, bool all, bool secrets, std::string& error) {
    // The whole block is packed in memory first, so a packing failure leaves the existing file
    // alone.
    std::string block;
    if (!packslotsex(signature, block, all, secrets, error)) return false;
    tio* io = getio();
    if (io == nullptr) return false;
    return io->savefileretry(filename, block, error, fileretries);
}

// Secrets are included when the name equals schemefilename() character for character; another
// spelling of the same path is written without them.
bool tvirtualstorage::writefile(const std::string& filename, bool all, std::string& error) {
    return writefileex(filename, all, filename == schemefilename(), error);
}

bool tvirtualstorage::loadfileex(const std::string& filename, std::string& error, bool merge, bool all, bool secrets,
                                  bool keepbad) {
    bool ok = false;
    try {
        std::string block;
        tio* io = getio();
        if (io != nullptr && io->loadfileretry(filename, block, error, fileretries)) {
            // What reads before a cut stays applied.
            ok = unpackslotsex(signature, block, error, merge, all, -1, -1, secrets);
            // A file that was read but did not unpack is set aside; one that could not be read at
            // all stays where it is.
            if (keepbad && !ok) keepbadfile(filename);
        }
    } catch (...) {
        swallowed();
        ok = false;
    }
    // Done on failure too, because defaults or the first records may already have changed the
    // slots.
    countchange();
    broadcast();
    return ok;
}

bool tvirtualstorage::loadfile(const std::string& filename, std::string& error, bool merge, bool all) {
    return loadfileex(filename, error, merge, all, filename == schemefilename());
}

bool tvirtualstorage::save() {
    std::string error;
    const bool ok = writefileex(schemefilename(), true, true, error);
    savedmark = changecounter;
    return ok;
}

bool tvirtualstorage::load(std::string& error, bool all) {
    // The final argument asks for a damaged file to be renamed, so that the next save doesn't
    // overwrite it.
    const bool ok = loadfileex(schemefilename(), error, false, all, true, true);
    // Taken after loadfileex, whose countchange call would otherwise make freshly loaded settings
    // look unsaved.
    savedmark = changecounter;
    return ok;
}

// Relies on readpackedoptionsfrom having filled packedscheme earlier. Slots from 500 up are not
// taken from the pack. The result tells whether a packed scheme was present, not whether it
// unpacked.
bool tvirtualstorage::loadpacked() {
    if (packedscheme.empty()) return false;
    std::string error;
    unpackslots(signature, packedscheme, error, false, true, 0, 499);
    countchange();
    broadcast();
    savedmark = changecounter;
    return true;
}

bool tvirtualstorage::loadblock(const std::string& block, bool all, std::string& error) {
    const bool ok = unpackslots(signature, block, error, false, all, -1, -1);
    countchange();
    broadcast();
    return ok;
}

// --- the scheme text ---

std::string tvirtualstorage::schemetext() {
    try {
        std::string text = padded("-- Scheme start for \"" + productname + "\" ") + "\r\n";
        tio* io = getio();
        std::string encoded = io != nullptr ? io->base64encode(fullblock(), linewidth) : std::string();
        // The end line must start on a line of its own, since pastescheme recognises a boundary by
        // "--" at the start of a line.
        if (encoded.size() < 2 || encoded.compare(encoded.size() - 2, 2, "\r\n") != 0) encoded += "\r\n";
        return text + encoded + padded("-- Scheme end ") + "\r\n";
    } catch (...) {
        swallowed();
        return {};
    }
}

void tvirtualstorage::copyscheme() {
    bool ok = false;
    try {
        ok = plat::win::setclipboardtext(schemetext());
    } catch (...) {
        swallowed();
    }
    if (!ok) messagehook()->showerror(escapemarkup("Task failed"));
}

void tvirtualstorage::pasteclipboard() {
    try {
        if (!clipboardhastext()) return;
        std::string text, error;
        if (!plat::win::getclipboardtext(text) || !pastescheme(text, true, error))
            messagehook()->showerror(escapemarkup("Task failed"));
    } catch (...) {
        swallowed();
    }
}

bool tvirtualstorage::pastescheme(const std::string& text, bool ask, std::string& error) {
    error = "Unknown format";
    if (text.empty() || text.size() > maxschemetext) return false;
    error = "Out of memory";
    bool ok = false;
    try {
        std::string collected, line;
        // The position counts from 1; the size limit above keeps it within an int.
        int boundaries = 0, pos = 1;
        // Stops at the second boundary, so whatever follows the end line in the pasted text is
        // ignored.
        while (boundaries < 2 && nextline(pos, text, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (line.compare(0, 2, "--") == 0) {
                ++boundaries;
                continue;
            }
            collected += line;
        }
        // Fewer than two boundaries means the text was cut, and nothing has been applied yet.
        if (boundaries < 2) {
            error = "Unknown format";
            return false;
        }
        bool all = true;
        if (ask) {
            const std::string question = captiontext("yes") + " = " + escapemarkup("Paste entire scheme") + ", " +
                                         escapemarkup("or") + "\r\n" + captiontext("no") + " = " +
                                         escapemarkup("Paste appearance only") + ".";
            const int answer = messagehook()->askyesnocancel(question, 60);
            // Cancelling returns true, so callers don't report it as an error; the settings are
            // unchanged.
            if (answer == answercancel) return true;
            all = answer == answeryes;
        }
        tio* io = getio();
        const std::string block = io != nullptr ? io->base64decode(collected) : std::string();
        ok = loadblock(block, all, error);
    } catch (...) {
        swallowed();
        ok = false;
    }
    // Without "ask" the caller gets the reason in "error" and no message appears.
    if (ask && !ok) messagehook()->showerror(escapemarkup(error));
    return ok;
}

} // namespace tolvex
