// The program's entry: the units' start (which starts the framework), the event loop, the
// shutdown and the units' end.
#include "clock/clockstartup.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/units.h"
#include "core/timers/timerservice.h"
#include "net/services/netunit.h"
#include "platform/app/app.h"
#include "platform/sound/midiout.h"
#include "platform/sys/datetime.h"
#include "platform/sys/time.h"
#include "program/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

uint32_t maintick = 0;   // the platform tick when the program entered
std::string soundopened; // the local time the sound device first opened, for the state file

// Passes everything to the chosen device and notes when it first opens.
class openwatch : public plat::sound::mididevice {
public:
    explicit openwatch(std::shared_ptr<plat::sound::mididevice> inner) : inner_(std::move(inner)) {}
    std::string name() const override { return inner_->name(); }
    bool open(int block) override {
        const bool ok = inner_->open(block);
        if (ok && soundopened.empty()) {
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
            plat::sys::decodedatetime(plat::sys::localnow(), y, mo, d, h, mi, s, ms);
            char text[40];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
            soundopened = text;
        }
        return ok;
    }
    bool close(int block) override { return inner_->close(block); }
    bool send(int block, uint32_t message) override { return inner_->send(block, message); }
    bool reset(int block) override { return inner_->reset(block); }
    std::string lasterror() const override { return inner_->lasterror(); }

private:
    std::shared_ptr<plat::sound::mididevice> inner_;
};

bool statewanted() {
    const char* file = std::getenv("TOLVEX_STATEFILE");
    return file != nullptr && *file != 0;
}

// For the program's own tests: the values start-up fixed, whether the shutdown freed every
// service, whether a dial was made with its paint count and the milliseconds from the program's
// entry to its first paint (-1 without one), and the local time the sound device first opened,
// written to the file that TOLVEX_STATEFILE names.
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
                 "applicationicon=%dx%d\ndial=%d\ndialpaints=%lld\nfirstpaint=%lld\nfirstpaintcpu=%lld\nsoundopened=%s\n"
                 "tabs=%s\nface=%d\ntabslots=%s\nwindow=%s\n",
                 activeswitch.c_str(), switchargument.c_str(), int(standardinstance), int(maywrite), int(isinstalled),
                 int(isportable), hostlink.c_str(), int(programstate), int(allfreed), components.c_str(),
                 presencefile.c_str(), applicationicon.width, applicationicon.height, int(dialrecord.made),
                 static_cast<long long>(dialrecord.paints),
                 dialrecord.paints > 0 ? static_cast<long long>(dialrecord.firstpainttick - maintick) : -1LL,
                 static_cast<long long>(dialrecord.firstpaintcpu),
                 soundopened.c_str(), dialrecord.tabs.c_str(), int(dialrecord.face), dialrecord.tabslots.c_str(),
                 dialrecord.window.c_str());
    std::fclose(f);
}

bool registryempty() {
    for (int i = 1; i < tolvex::sysinfoentries; ++i)
        if (tolvex::sysinfo.items[i].object != nullptr) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    maintick = plat::sys::tickcount();
    plat::app::blocksessionsignals();
    tolvex::setcommandline(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    // The units start in this order; the first of them starts the framework.
    tolvex::coredataunitinit();
    tolvex::networkunitinit();
    tolvex::clockunitinit();
    tolvex::frameworkunitinit();
    tolvex::gettimers(); // the timer service also turns SIGTERM into the closing path
    if (statewanted()) plat::sound::usedevice(std::make_shared<openwatch>(plat::sound::currentdevice()));
    tolvex::clockstartuponce();
    if (tolvex::programstate == 0) plat::app::run();
    tolvex::frameworkshutdown();
    writestate(registryempty());
    // The units end in the reverse order; the framework is down already.
    tolvex::frameworkunitfin();
    tolvex::clockunitfinal();
    tolvex::networkunitfin();
    tolvex::coredataunitfin();
    return 0;
}
