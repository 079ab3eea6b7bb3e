/*
 * Builds the table of card frame styles and answers lookups in it by name. The constructor passes
 * its list through registerframestyle, so the built-in styles hold the low indices in list order
 * and later registrations follow. Callers turn a name into an index with styleindex and read the
 * entry by that index.
 */
#include "tools/ecard/framestyles.h"

#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"

namespace tolvex {

tframestyles::tframestyles() {
    const struct {
        const char *name, *caption, *bands;
    } builtin[] = {
        {"traditional", "traditional", "80,s60,d\r\nr,d,s60"},
        {"traditional2", "traditional", "70,s60,d\r\nr,d,s60"},
        {"oldworld", "old world", "50,s60,d\r\nr,d,s60"},
        {"modern", "modern", "100,s60,d"},
        {"postmodern", "post-modern", "10,s62,d\r\n55,d,s62\r\n28,s55,s55\r\nr,s120,s120"},
        {"contemporary", "contemporary", "100,d,s60"},
        {"coloredinsert", "colored insert", "40,s60,d\r\n15,d,s60\r\n38,s60,s60\r\nr,s120,s120"},
        {"postmoderninsert", "post-modern insert", "10,s62,d\r\n55,d,s62\r\n28,s55,s55\r\nr,s120,s120"},
        {"classic", "classic", "10,s60,d\r\n20,d,s60\r\n30,s80,s80\r\n5,d,s60\r\n5,d,s60\r\nr,d,s60"},
        {"gallery", "gallery", "10,s60,d\r\n10,d,s60\r\n67,s80,s80\r\nr,d,s120"},
    };
    for (const auto& s : builtin) {
        std::string caption = captiontext(s.caption);
        // Both traditional entries look up the same caption text, so the second gets a suffix to
        // tell them apart.
        if (std::string(s.name) == "traditional2") caption += " II";
        registerframestyle(s.name, caption, s.bands);
    }
}

bool tframestyles::registerframestyle(const std::string& name, const std::string& caption, const std::string& bands) {
    if (int(styles_.size()) >= capacity) return false;
    // A name registered twice takes two slots; styleindex then finds the earlier one.
    styles_.push_back({lowerascii(name), caption, bands});
    return true;
}

int tframestyles::styleindex(const std::string& name) const {
    for (size_t i = 0; i < styles_.size(); ++i)
        if (sametext(styles_[i].name, name)) return int(i);
    return 0;
}

} // namespace tolvex
