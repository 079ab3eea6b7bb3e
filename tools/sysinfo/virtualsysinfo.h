// The options and information page every main window carries: six tabs of its own (help, the
// realtime report, program options, the program-wide settings, scheme files and the hidden
// translation tab), the window commands and the links to the local network pages.
#pragma once

#include "tools/sysinfo/sysinforeport.h"
#include "toolkit/pages/virtualpage.h"

#include <array>
#include <cstdint>
#include <string>

namespace tolvex {

class tpageviewerstatus;
class tvirtualbutton;
class tvirtuallink;
class tvirtuallist;
class tvirtualtextwrap;
class tvirtualtick;

class tvirtualsysinfo : public tvirtualpage {
public:
    enum : int { taghelp = 0, taginformation = 1, tagoptions = 2, tagusers = 3, tagschemes = 4, tagtranslation = 5 };
    static constexpr int tabcount = 6;
    static constexpr int64_t informationinterval = 1000, otherinterval = 5000;

    explicit tvirtualsysinfo(tvirtualform* owner);
    ~tvirtualsysinfo() override;

    // The caption of its tab bar.
    std::string caption() const override;
    void setcaption(const std::string& text) override;
    void tick() override;

    // Fields, in the designed order (the peak times live in the memory history).
    tvirtuallink* changelanguage = nullptr;
    tvirtuallink *moreinformation = nullptr, *clearlink = nullptr, *copylink = nullptr, *pastelink = nullptr;
    // Options tab.
    tvirtualbutton *systemmenu = nullptr, *about = nullptr, *newinstance = nullptr, *webpanel = nullptr,
                   *servicesmap = nullptr, *createcopy = nullptr, *unpack = nullptr, *closebutton = nullptr,
                   *website = nullptr, *contact = nullptr, *company = nullptr, *centerbutton = nullptr,
                   *enlarge = nullptr, *shrink = nullptr, *original = nullptr;
    std::array<tvirtualbutton*, 4> sizebuttons{};
    // The two links of the user management tab's title.
    tvirtualbutton *serviceslink = nullptr, *weblink = nullptr;
    std::array<tvirtualpage*, tabcount> tabpages{};
    std::array<tvirtualcontrol*, tabcount> contents{}; // only the information tab has one
    std::array<uint8_t, tabcount> periodic{1, 0, 1, 1, 1, 0};
    std::array<int32_t, tabcount> intervals{};
    int32_t watchtimer = 0, networktimer = 0;
    std::string lastpagetext;
    tvirtuallist *customlist = nullptr, *primarylist = nullptr;
    tvirtualtextwrap *customacknowledgement = nullptr, *primaryacknowledgement = nullptr;
    tvirtualbutton* customtabbutton = nullptr;
    tmemoryhistories memory{};
    tvirtualtick *webpaneltick = nullptr, *printertick = nullptr, *printerstick = nullptr, *servicesmaptick = nullptr;

    int tabindex() const;
    void tabchanged(tobjectex* sender);
    void refresh(bool force);
    std::string buildcontent(tvirtualcontrol* control, int index);
    void showcontent(int index, const std::string& text);
    void linkclicked(tobjectex* sender);
    void updatenetworkstatus(tobjectex* sender);
    void watchreportpage(tobjectex* sender);
    // The current report page's text; it records the stored page text it read.
    std::string buildreport();
    static std::string tabletomarkup(const std::string& table) { return tolvex::tabletomarkup(table); }
    // Whether the program carries support files to unpack; tests replace it.
    static bool (*hassupportfiles)();
    tpageviewerstatus* reportviewer() const;

private:
    // The help viewer of the running program; none for "/help" and programs without help.
    tvirtualpage* helpviewer();
    void buildoptions(tvirtualpage* page);
    void buildusers(tvirtualpage* page);
    void buildtranslation(tvirtualpage* page);
    void runaction(tobjectex* sender);
    bool fillsworkarea() const;
};

} // namespace tolvex
