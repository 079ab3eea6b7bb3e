// The image viewer page: a folder panel on the left and an image area on the right showing the
// picture chosen in the panel, in four views and six adjustments, with a slide show, a fast
// view over cached previews made while the user is idle, full screen, copies to the clipboard,
// printing, saving and, started by another instance as a picker, an "open" that hands the
// chosen file to that instance.
#pragma once

#include "tools/imageviewer/viewerdisplay.h"
#include "tools/pages/toolpage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tolvex {

class tbitmapenhanced;
class tpopmenu;
class tvirtualbitmapanimated;
class tvirtualbutton;
class tvirtualnav;
class tvirtualpagevsplit;

class tvirtualbrowserbasic : public ttoolpage {
public:
    // Menu tags.
    enum : int32_t {
        tagview = 500, // 500..503
        tagcopy = 501,
        tagsnapshot = 502,
        tagadjustment = 510, // 510..515
        tagfastview = 520,
        tagfullscreen = 521,
        tagopen = 540,
        tagprint = 541,
        tagproperties = 542,
        tagscrolldelay = 550,
        tagscrollup = 560,
        tagscrolldown = 561
    };
    static constexpr int panelwidth = 250;
    static constexpr int blankside = 200;
    static constexpr int64_t cachingidle = 10000; // ms of idleness before previews are made
    static constexpr int cachingsteps = 20;

    tvirtualbrowserbasic(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~tvirtualbrowserbasic() override;
    static tvirtualbrowserbasic* create(tvirtualform* form, const std::string& icon, const std::string& caption,
                                        int slot);

    // Fields, in the designed order.
    std::unique_ptr<tbitmapenhanced> working;
    tvirtualbitmapanimated* shown = nullptr; // owned by the image area
    tvirtualnav* nav = nullptr;
    std::string savename;
    std::string openhint = "Double click to open image";
    std::string advancehint = "Click to show next image | Double click to discontinue full screen mode";
    std::string cachingcaption;
    std::string signature;
    tvirtuallink *cachinglink = nullptr, *saveaslink = nullptr, *flashlink = nullptr, *settingslink = nullptr,
                 *menulink = nullptr, *fullscreenlink = nullptr, *scrolldownlink = nullptr, *scrolluplink = nullptr,
                 *openlink = nullptr, *printlink = nullptr, *copylink = nullptr, *prevlink = nullptr,
                 *nextlink = nullptr;
    int32_t scrolldelay = 1000;
    uint8_t openresult = 0;
    uint8_t nextrequested = 0, previousrequested = 0, snapshotrequested = 0;
    uint8_t fastview = 0;
    int64_t nextstatustime = 0, nextscrolltime = 0; // fixed-point ms of the tick clock
    tvirtualpagevsplit* split = nullptr;
    tvirtualpage* imagearea = nullptr;
    int32_t topleftview = viewtopleft;
    int32_t view = viewbest;
    int32_t adjustment = adjustnone;
    int32_t panelsplit = -panelwidth;
    int32_t pressoffsetx = 0, pressoffsety = 0;
    int32_t offsetx = 0, offsety = 0;
    std::string captions[10];
    tpopmenu *copymenu = nullptr, *mainmenu = nullptr;
    // Set in hosted mode: hands the current file over; false when it was not taken.
    std::function<bool()> openhandler;
    // The caching indicator's position among the panel's entries.
    int32_t cachingposition = 0;
    // The load of the last signature change failed or found no file.
    uint8_t blankshown = 0;
    std::string lasterror;

    // What the page asks of the shell; tests replace them.
    std::function<bool(const std::string& text, bool showerrors)> hostsender;
    std::function<int64_t()> idleclock; // fixed-point ms since the last input
    std::function<bool(const std::string& text)> printer;

    void settingsnotify(int phase) override;
    void tick() override;
    void onbutton(tobjectex* sender) override;
    void click(tobjectex* sender);
    void readpagestate();
    void writepagestate();
    void folderchanged(tobjectex* sender = nullptr);

    std::string currentfile() const;
    bool isfileentry(int index) const;
    int firstfileentry() const;
    bool imageselected() const;
    // The panel's selected rows: from the selection start, at least one.
    void selection(int& start, int& count) const;
    bool clicksadvance() const;
    bool isfullscreen() const;
    void next();
    void previous();
    void setview(int value);
    void setadjustment(int value);
    void setscrolldelay(int value);
    // The delay as typed: "," removed, then read as a number.
    static int parsedscrolldelay(const std::string& text);
    void setfullscreen(bool on);
    void latch(tvirtuallink* link);
    void unlatch();
    bool latched(tvirtuallink* link) const;

    // The display signature and its change; with store a change is kept (and saved).
    std::string displaysignature() const;
    bool displaychanged(bool store);
    // What the decoded picture comes from: fast view, folder and file.
    std::string sourcesignature() const;
    // On a signature change, loads the source when it changed; true when it loaded.
    bool loadshown();
    void paintimage(tvirtualcontrol* area, plat::canvas& canvas);
    viewgeometry geometry() const;
    void imageinput(tobjectex* sender);
    void openorleave(tobjectex* sender);
    void openselected();
    bool sendopen();
    // The request that hands the file to the host; false for a name holding CR or LF.
    static bool hostopenrequest(const std::string& file, std::string& request);
    bool shortcut(const std::string& text);
    void menu();
    std::string menutext();
    void menucommand(int32_t tag);
    void copymenushow();
    void copycurrent();
    void makeflash();
    void imagesettings();
    void saveas();
    void printselected();
    void properties();
    void askscrolldelay();
    // One step of pre-caching; true while it is under way.
    bool precache();
    // The white picture of a failed load: its caption and, past the caps, the picture's size.
    void blankpicture(const std::string& error, int64_t statedwidth, int64_t statedheight);
    static std::string capacitytext(int64_t width, int64_t height);

private:
    std::unique_ptr<plat::bitmap> buffer_; // the area's pixels, as big as the area
    int32_t tickperiod_ = 0;
    uint8_t signaturestored_ = 0;
    std::string decodedsource_;
    void settick(int ms);
};

} // namespace tolvex
