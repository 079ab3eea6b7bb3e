// The print dialog's run on the headless back end: the network services, fake local printers
// (a tall 40 x 60 page by default) and a run helper that presses "print" and lets the service's
// tick drive the run inside the dialog's modal loop until the dialog closes by itself.
#pragma once

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imagefiles.h"
#include "net/lookups/lookups.h"
#include "net/sockets/network.h"
#include "net/tools/tools.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/print/print.h"
#include "platform/sys/paths.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace tolvex::testing {

// Twelve and more light colours, told apart by their values.
inline plat::color shade(int i) {
    return plat::rgb(90 + i * 13 % 160, 230 - i * 11 % 140, 120 + i * 29 % 130);
}

// Anything darker than the shades inside the rectangle from (left, top) to (right, bottom).
inline bool darkin(const plat::bitmap& b, int left, int top, int right = -1, int bottom = -1) {
    if (right < 0) right = b.width();
    if (bottom < 0) bottom = b.height();
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const plat::color c = b.pixel(x, y);
            if (plat::getr(c) + plat::getg(c) + plat::getb(c) < 200) return true;
        }
    return false;
}

// Opens the print dialog through the call, presses "print" and runs a round (which moves the
// clock on and runs the timers) each loop turn until the call returns; other dialogs (the
// messages) are read into the list and closed. True when the dialog was shown and closed by
// itself.
template <class F>
bool runprint(ttools* tools, std::function<void()> round, std::vector<std::string>& messages, F call) {
    constexpr int roundlimit = 3000;
    auto on = std::make_shared<bool>(true);
    auto rounds = std::make_shared<int>(0);
    auto pump = std::make_shared<std::function<void()>>();
    *pump = [tools, round, &messages, on, rounds, weak = std::weak_ptr<std::function<void()>>(pump)] {
        if (!*on) return;
        if (++*rounds > roundlimit) {
            ADD_FAILURE() << "the dialog did not close by itself";
            if (tools->printwindow != nullptr) tools->printwindow->endmodal(2);
            return;
        }
        // Posted first: a message opened by this round runs a modal loop of its own.
        if (auto again = weak.lock()) plat::app::post([again] { (*again)(); });
        tvirtualdlg* running = runningdialog();
        if (running != nullptr && running != tools->printwindow) {
            std::string text = messagetext(*running);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            messages.push_back(text);
            running->endmodal(1);
        } else {
            round();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const bool shown = answering({look([&](tvirtualdlg& d) {
                                     if (&d != tools->printwindow || !tools->ui.print->isenabled()) {
                                         ADD_FAILURE() << "not the print dialog, or no printer listed";
                                         d.endmodal(2);
                                         return;
                                     }
                                     clickon(tools->ui.print);
                                     plat::app::post([pump] { (*pump)(); });
                                 })},
                                 call);
    *on = false;
    return shown && *rounds <= roundlimit;
}

class printruntest : public dialogtest {
protected:
    testsupport::temporaryroot root;
    ttools* tools = nullptr;
    std::vector<std::string> messages; // the texts of the messages shown during runs
    std::vector<std::unique_ptr<tvirtualform>> forms;

    void SetUp() override {
        dialogtest::SetUp();
        plat::net::setloopbackonly(true);
        plat::net::setresolver([](const std::string&) { return 0u; });
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        trootobject::createinslot<tnetwork>(&networkslot);
        plat::print::setfake({{"Tall", {40, 60, 100, 1016, 1524, 0, 0}, false}}, "Tall");
        getmisc()->sethasprinter(true);
        tools = trootobject::createinslot<ttools>(&toolsslot);
    }
    void TearDown() override {
        delete toolsslot;
        forms.clear();
        delete networkslot;
        delete lookupsslot;
        plat::print::clearfake();
        plat::net::setresolver(nullptr);
        dialogtest::TearDown();
    }
    tvirtualform* newform() {
        forms.push_back(std::make_unique<tvirtualform>());
        return forms.back().get();
    }
    // A picture file of one colour below the root; its system path.
    std::string picturefile(const std::string& rel, plat::color colour, int width, int height) {
        std::filesystem::create_directories(std::filesystem::path(root.n(rel)).parent_path());
        plat::bitmap b(width, height);
        b.reset(width, height, colour);
        std::string syspath, error;
        plat::sys::fromnative(root.n(rel), syspath);
        EXPECT_TRUE(saveimagefile(&b, syspath, error)) << error;
        return syspath;
    }
    std::string notapicture() {
        root.put("notes.txt", "just text");
        std::string syspath;
        plat::sys::fromnative(root.n("notes.txt"), syspath);
        return syspath;
    }
    void writeprinters(const std::string& text) {
        std::string native;
        plat::sys::tonative(ttools::printersfile(), native);
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        std::ofstream(native, std::ios::binary) << text;
    }
    template <class F> bool printrun(F call) {
        return runprint(tools, [this] { advance(100); }, messages, call);
    }
};

} // namespace tolvex::testing
