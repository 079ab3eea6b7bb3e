#include "platform/sys/printers.h"

#include "platform/sys/lazylibrary.h"

#include <cups/cups.h>

// The printing system's client library is loaded when a printer is first asked for: it brings
// TLS, Kerberos and service discovery with it.
TOLVEX_LAZY_FORWARD(TOLVEX_CUPS_LIBRARY, const char*, cupsGetDefault2, (http_t * http), (http), nullptr)

namespace plat::sys {

std::string defaultprinter() {
    // The name alone: asking for the destination itself would need a scheduler even when the
    // environment names the printer.
    const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    return name ? std::string(name) : std::string();
}

} // namespace plat::sys
