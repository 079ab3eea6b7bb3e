// The process-wide list of installed font names (getfonts): screen fonts and, when there is a
// default printer, printer fonts, merged, sorted and each listed once with where it came from.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/rootobject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tfonts : public trootobject {
public:
    enum : uint8_t { fromscreen = 1, fromprinter = 2, fromboth = 3 };

    tfonts();
    ~tfonts() override;
    // Made by the service registry: loads both sources.
    void create() override;

    tdynamicname* names; // sorted ascending
    tdynamicbyte* flags; // per name: 1 screen, 2 printer, 3 both
    uint8_t source = 0;  // 0 none yet, else the flags of the sources asked for
    int32_t count = 0;   // names after the last refresh

    // Where the names come from: the platform's font families, and the default printer's fonts
    // (read only when the system has a default printer). Tests put in their own.
    std::function<std::vector<std::string>()> screenfonts;
    std::function<std::vector<std::string>()> printerfonts;

    // Stores a new source and refreshes; nothing when the source is the same.
    void setsource(uint8_t newsource);
    void refresh();
    // Every name followed by CR LF, in sorted order.
    std::string fontnames() const;
    // The name without CR, LF, TAB and NUL.
    static std::string cleanname(const std::string& name);
};

} // namespace tolvex
