/*
 * Builds the font list in two stages. refresh collects the names in a temporary list with a source
 * mark under each name's index, then copies names and marks in sorted order into the public lists,
 * where equal positions belong together. setsource skips an unchanged source, so reading the same
 * sources again takes a direct call to refresh.
 */
#include "toolkit/fonts/fonts.h"

#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "core/general/substitution.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/gfx/font.h"

#include <memory>

namespace tolvex {

tfonts::tfonts() : names(new tdynamicname()), flags(new tdynamicbyte()) {
    screenfonts = [] { return plat::fontfamilies(); };
    // The printing layer does not list printer fonts yet.
    printerfonts = [] { return std::vector<std::string>(); };
}

tfonts::~tfonts() {
    freeobj(names);
    freeobj(flags);
}

void tfonts::create() {
    setsource(fromboth);
}

void tfonts::setsource(uint8_t newsource) {
    // source starts at 0, so the first call from create differs and loads the list.
    if (newsource == source) return;
    source = newsource;
    refresh();
}

void tfonts::refresh() {
    try {
        auto list = std::make_unique<tdynamicnamelist>();
        auto marks = std::make_unique<tdynamicbyte>();
        if (source & fromscreen)
            for (const std::string& name : screenfonts ? screenfonts() : std::vector<std::string>()) {
                const int index = list->addunique(cleanname(name));
                if (index >= 0) marks->setitem(index, fromscreen);
            }
        tmisc* misc = (source & fromprinter) ? getmisc() : nullptr;
        if (misc != nullptr && misc->hasprinter())
            for (const std::string& name : printerfonts ? printerfonts() : std::vector<std::string>()) {
                const int index = list->add(cleanname(name), false);
                if (index < 0) continue;
                const uint8_t was = marks->item(index);
                // A name marked 1 by the screen pass becomes 3, a repeated printer name keeps its
                // 3, and a name new here gets 2.
                marks->setitem(index, was == fromscreen || was == fromboth ? fromboth : fromprinter);
            }
        list->sort(true);
        // Emptied only now, so an exception while reading the sources leaves the previous list in
        // place.
        names->clear();
        flags->clear();
        for (int p = 0; p < list->count(); ++p) {
            const int index = list->sortedindex(p);
            names->setitem(p, list->item(index));
            flags->setitem(p, marks->item(index));
        }
        count = names->count();
    } catch (...) {
        swallowed();
    }
}

std::string tfonts::fontnames() const {
    std::string out;
    for (int i = 0; i < names->count(); ++i)
        out += names->item(i) + "\r\n";
    return out;
}

std::string tfonts::cleanname(const std::string& name) {
    std::string out = name;
    // fontnames ends each name with CR LF, so a line break inside a name would split it in two.
    for (char c : {'\r', '\n', '\t', '\0'})
        removechar(out, c);
    return out;
}

tfonts* getfonts() {
    return getservice<tfonts>(&fontsslot);
}

} // namespace tolvex
