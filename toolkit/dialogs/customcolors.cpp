/*
 * Keeps an array of colour cells and a page number in step with a name/value text on disk, and
 * turns the same cells into palette text and back. A save does not write from memory alone: it
 * loads the file again, sets entries in that text and writes the whole text out. File entries are
 * named "col" plus index, palette lines "COL" plus index. Reading, saving and pasting swallow
 * exceptions, so the caller learns of a failed read or save by the false result.
 */
#include "toolkit/dialogs/customcolors.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"

namespace tolvex {

namespace {

std::string cellname(int index) {
    return "col" + std::to_string(index);
}

} // namespace

std::string tcustomcolors::filename() {
    return makerfolder("System\\Critical\\Settings\\") + "custom-colors.txt";
}

bool tcustomcolors::read() {
    // Defaults go in first, so the early return below already leaves a valid state and an entry
    // absent from the file stays white.
    cells.fill(clwhite);
    page = 0;
    try {
        tio* io = getio();
        std::string data, error;
        if (io == nullptr || !io->loadfileretry(filename(), data, error, retries)) return false;
        tdynamictext text;
        text.settext(data);
        for (int i = 0; i < cellcount; ++i)
            if (text.vars().exists(cellname(i))) cells[static_cast<size_t>(i)] = text.getint(cellname(i));
        page = text.getint("page");
        return true;
    } catch (...) {
        swallowed();
        // The loop may have stopped halfway, so the cells already read are dropped again.
        cells.fill(clwhite);
        page = 0;
        return false;
    }
}

bool tcustomcolors::save(const std::array<bool, cellcount>& changed, int shownpage) const {
    try {
        tio* io = getio();
        if (io == nullptr) return false;
        const std::string name = filename();
        std::string data, error;
        tdynamictext text;
        // A file that does not exist passes both branches with an empty text, so the first save
        // creates it.
        if (io->loadfileretry(name, data, error, retries))
            text.settext(data);
        else if (plat::sys::fileexists(name))
            return false; // there but unreadable: another instance's colours stay
        bool set = false;
        for (int i = 0; i < cellcount; ++i)
            if (changed[static_cast<size_t>(i)]) {
                text.setint(cellname(i), cells[static_cast<size_t>(i)]);
                set = true;
            }
        if (text.getint("page") != shownpage) {
            text.setint("page", shownpage);
            set = true;
        }
        // False therefore covers "nothing to write" as well as a failure.
        if (!set) return false;
        std::string folder;
        makerfoldercreate("System\\Critical\\Settings\\", true, folder);
        std::string out = text.gettext();
        return io->savefileretry(name, out, error, retries);
    } catch (...) {
        swallowed();
        return false;
    }
}

std::string tcustomcolors::palettetext() const {
    std::string text;
    for (int i = 0; i < cellcount; ++i)
        text += "COL" + std::to_string(i) + ": " + std::to_string(cells[static_cast<size_t>(i)]) + "\r\n";
    return text;
}

// Cells the text does not name keep their colour. With "COL3: 255" as the whole text, cell 3
// becomes 255 and the other 59 stay.
void tcustomcolors::readpalette(const std::string& text) {
    try {
        tdynamictext lines;
        lines.settext(text);
        for (int i = 0; i < cellcount; ++i) {
            const std::string name = "COL" + std::to_string(i);
            if (lines.vars().exists(name)) cells[static_cast<size_t>(i)] = lines.getint(name);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
