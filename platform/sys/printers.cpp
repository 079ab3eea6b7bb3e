#include "platform/sys/printers.h"

#include <cups/cups.h>

namespace plat::sys {

std::string defaultprinter() {
    // The name alone: asking for the destination itself would need a scheduler even when the
    // environment names the printer.
    const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    return name ? std::string(name) : std::string();
}

} // namespace plat::sys
