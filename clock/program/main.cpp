// The program's entry: the units' start (which starts the framework), the event loop, the
// shutdown and the units' end.
#include "clock/clockstartup.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/startup.h"
#include "core/startup/units.h"
#include "core/timers/timerservice.h"
#include "net/services/netunit.h"
#include "platform/app/app.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// For the program's own tests: the values start-up fixed and whether the shutdown freed
// every service, written to the file that TOLVEX_STATEFILE names.
void writestate(bool allfreed) {
    const char* file = std::getenv("TOLVEX_STATEFILE");
    if (file == nullptr || *file == 0) return;
    using namespace tolvex;
    std::FILE* f = std::fopen(file, "wb");
    if (f == nullptr) return;
    std::string components;
    for (char c : componentlist)
        if (c == '\t')
            components += ':';
        else if (c == '\n')
            components += '|';
        else if (c != '\r')
            components += c;
    std::fprintf(f,
                 "activeswitch=%s\nswitchargument=%s\nstandardinstance=%d\nmaywrite=%d\nisinstalled=%d\n"
                 "isportable=%d\nhostlink=%s\nprogramstate=%d\nallfreed=%d\ncomponents=%s\npresencefile=%s\n"
                 "applicationicon=%dx%d\n",
                 activeswitch.c_str(), switchargument.c_str(), int(standardinstance), int(maywrite), int(isinstalled),
                 int(isportable), hostlink.c_str(), int(programstate), int(allfreed), components.c_str(),
                 presencefile.c_str(), applicationicon.width, applicationicon.height);
    std::fclose(f);
}

bool registryempty() {
    for (int i = 1; i < tolvex::sysinfoentries; ++i)
        if (tolvex::sysinfo.items[i].object != nullptr) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    plat::app::blocksessionsignals();
    tolvex::setcommandline(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    // The units start in this order; the first of them starts the framework.
    tolvex::coredataunitinit();
    tolvex::networkunitinit();
    tolvex::clockunitinit();
    tolvex::frameworkunitinit();
    tolvex::gettimers(); // the timer service also turns SIGTERM into the closing path
    tolvex::clockstartuponce();
    if (tolvex::programstate == 0) plat::app::run();
    tolvex::frameworkshutdown();
    writestate(registryempty());
    // The units end in the reverse order; the framework is down already.
    tolvex::frameworkunitfin();
    tolvex::clockunitfin();
    tolvex::networkunitfin();
    tolvex::coredataunitfin();
    return 0;
}
