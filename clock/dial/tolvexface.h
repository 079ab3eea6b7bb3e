// The dial window: the borderless clock on the desktop. It owns the clock data set (faces,
// hands scripts, chimes, styles and modes in one name/value store filled from the program's
// payload), the renderer's bitmaps and the chime player, and answers the settings page's
// lists of items and the chime player's choice of sequence.
#pragma once

#include "core/containers/dynamiclist.h"
#include "platform/gfx/bitmap.h"
#include "toolkit/forms/virtualform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {

class tchiming;
class tdynamictext;
class thandsphases;
class tpopmenu;
class tspace;
class ttolvex;
class tvirtualbitmap;

class ttolvexface : public tvirtualform {
public:
    explicit ttolvexface(tvirtualform* owner = nullptr);
    ~ttolvexface() override;

    // Data set. Mode 0 reads the program's payload (which stops the program when it cannot be
    // read); other modes load nothing. Then the store becomes the "core" pack and the window
    // moves to the saved position. A failure leaves dataloaded clear.
    void loadclockdata(uint8_t mode);
    // The same steps over a payload already read.
    void loadclockdatafrom(const std::string& payload);
    // The n-th item (from 0) whose stored name starts with the upper-cased letter: its index in
    // the store and its item name (without the letter and the last extension).
    bool finditem(const std::string& letter, int n, int& position, std::string& name);
    std::string facename();
    std::string chimename();
    std::string stylename();
    std::string modename();
    // Display names of the kind's items in store order, the separator before all but the first.
    void facelist(const std::string& separator, std::string& list);
    void chimelist(const std::string& separator, std::string& list); // refills the part flags
    void stylelist(const std::string& separator, std::string& list); // refills the style kinds
    void modelist(const std::string& separator, std::string& list);
    // The main part (MIDI data) of the first chime in the list, the clock's default; empty
    // when the data set has none.
    std::string defaultchimepart();
    bool chimehasintro(int index) const;
    bool chimehasending(int index) const;
    // 0 when the sample sequence names an intro before any ending, 2 the other way, 1 neither.
    uint8_t stylekind(int index) const;
    // Words title-cased; a final "ii" or "iv" in capitals.
    static std::string displayname(const std::string& name);

    // Chime selection from the adjusted time and the chosen style and mode.
    void chimekey(bool hours24, std::string& key);
    // The adjusted time's hour (0 to 23) and minute; false without the dates service.
    bool chimetime(int& hour, int& minute);
    static void chimekeyof(int hour, int minute, bool hours24, std::string& key);
    void minutekey(std::string& key);
    void chimesequence(std::string& sequence);
    void samplesequence(std::string& sequence);

    tspace* engine = nullptr; // the hands script engine
    // The script's phases, with what the unchanged ones drew at the last paint.
    std::unique_ptr<thandsphases> handsphases;
    plat::bitmap* face = nullptr;
    plat::bitmap* background = nullptr;
    plat::bitmap* painted = nullptr;
    plat::bitmap* handslayer = nullptr;
    plat::bitmap* desktop = nullptr; // the screen under the dial, read once per paint
    // While handslayerknown, every pixel of the hands layer outside handsdrawn is white.
    plat::rect handsdrawn;
    bool handslayerknown = false;
    // smoothhands' scratch: runs [first, second) of hand pixels, where each row's runs start,
    // and the runs near one row.
    std::vector<std::pair<int, int>> handruns, nearruns;
    std::vector<size_t> runstarts;
    std::vector<plat::rect> changedscratch; // presentpainted's bands that changed
    // While composedknown, painted holds the last composition of the background and the
    // smoothed hands at smoothing composedamount, and the window shows it; the last
    // composition changed rows [composedtop, composedbottom) only.
    bool composedknown = false;
    int32_t composedamount = -1;
    int composedtop = 0, composedbottom = 0;
    // resmoothrows' scratch: the old pixels of two rows and the hand runs near three.
    std::vector<uint8_t> oldrow, nextoldrow;
    std::vector<std::pair<int, int>> runsabove, runshere, runsbelow;
    tdynamictext* data = nullptr;
    tchiming* chime = nullptr;
    std::string appliedsignature; // the appearance signature of the last reload
    // The values that signature is made of, in its order.
    static constexpr size_t appearancecount = 16;
    std::array<int64_t, appearancecount> appliedvalues{};
    bool appliedknown = false;
    // What the values were last found equal under: the store's change count and the look's two
    // colours, so the 50 ms tick reads no slot while none of them moved.
    const void* checkedstore = nullptr;
    int32_t checkedcounter = 0;
    int32_t checkedhighlight = 0, checkedfonthighlight = 0; // colours as the look holds them
    std::string coloursignature;
    std::string handsscript;
    std::string cachedfacename; // the name facename last looked up
    tpopmenu* menu = nullptr;
    uint32_t colour1 = 0, colour2 = 0, colour3 = 0, colour4 = 0;
    int32_t savedleft = 0, savedtop = 0;
    int32_t secondangle = 0, minuteangle = 0, hourangle = 0;
    int timer = 0;
    int32_t faceindex = -1;
    int32_t cachedfaceindex = -2;
    int32_t smoothdial = 0, smoothhandsamount = 0;
    uint8_t secondmovement = 0;
    bool drawing = false;
    bool backgroundhandsonly = false;
    bool antiquecapable = false;
    bool antiquehands = false;
    bool handsonly = false;
    bool reloadpending = false;
    bool reloading = false;
    bool tinted = false;
    bool quarterstyle = false;
    bool applied = false;
    bool dataloaded = false;
    bool constructed = false;
    bool forceredraw = false;
    bool secondshown = false;
    bool placedinside = false; // the first reload after the saved position came back inside
    bool smoothedge = false;
    bool showhoverhelp = true; // slot 520: the hover help shows over the dial
    std::string hoverhelp;     // the hover help's lines, joined with CR LF
    int64_t nextsecond = 0;
    tdynamicpoint* edgepoints = nullptr;
    tdynamicpoint* outsidepoints = nullptr;
    tdynamicboolean* chimeintro = nullptr;
    tdynamicboolean* chimeending = nullptr;
    tdynamicbyte* stylekinds = nullptr;
    ttolvex* page = nullptr;

    // The 50 ms tick: closing, a pending or asked-for reload, the hand angles from the adjusted
    // time and a paint only when one changed; once a second on the tick clock the position
    // memory and the hover menu.
    void tick(tobjectex* sender);
    // The hand angles for a local date-time (degrees anticlockwise from three o'clock, not
    // reduced): hour 0 counts as 12 and the second hand moves in steps of 6, 3, 2 or 1 degrees
    // by the movement, always 6 when it is hidden.
    static void handangles(double datetime, uint8_t movement, bool secondhand, int32_t& second, int32_t& minute,
                           int32_t& hour);
    // The window is active, no button is held, no menu shows and the cursor lies within 10
    // pixels of the dial's centre.
    bool hovering();
    // No dial menu shows.
    bool menuclosed();
    // The dial menu's text: its entries added to the menu registry in display order.
    void dialmenu(std::string& text);
    // Builds, shows and carries out the dial menu; nothing while one shows or without a main
    // window.
    void showmenu();
    // The after-input event: a released right button opens the menu.
    void mouseup(tobjectex* sender);
    // Carries out a shortcut text of the dial (always handled; nothing while closing).
    bool shortcut(const std::string& text) override;
    // The hover help shows as the form's hint when it is switched on.
    void applyhoverhelp();

    // Rendering (dialrender.cpp).
    bool paintpage(tvirtualcontrol* control, bool withchildren) override;
    void updateshape() override;
    // Composes the dial into painted: background, hands, smoothing and edge blending.
    void composedial();
    void drawhands(plat::bitmap* target);
    // The script's five phases on the canvas.
    void runphases(plat::canvas& canvas);
    // Draws the phases on the hands layer, white wherever they draw nothing; false when the
    // layer cannot be sized.
    bool drawlayer();
    // The same over painted holding the last composition: only the rows where the hands may
    // have left other pixels are composed afresh, and composedtop and composedbottom say which.
    void drawhandschanged();
    // Composes rows from top on afresh (the background, the hands layer's pixels, smoothing)
    // over the last composition, down to the first row at or below changedbottom that came
    // out as it was; the hands layer changed in rows [top + 1, changedbottom) only.
    void resmoothrows(int top, int changedbottom, int amount);
    void smoothhands(plat::bitmap* layer, plat::bitmap* target, int amount);
    // The same when every layer pixel outside area is white: only the area and its border
    // are looked at.
    void smoothhands(plat::bitmap* layer, plat::bitmap* target, int amount, const plat::rect& area);
    // Puts painted on the window's canvas and presents it: all of it when whole, else only the
    // bands of rows and columns where it differs from what the window holds.
    void presentpainted(plat::canvas& canvas, bool whole);
    // Whether the next composition may start from the last one.
    bool composable() const;
    void smoothpixel(plat::bitmap* layer, plat::bitmap* target, int x, int y, int amount);
    // Smooths the pixels of row y that nearruns covers, from the left, skipping key pixels.
    void smoothnearruns(plat::bitmap* layer, plat::bitmap* target, int y, int amount, const uint8_t* key);
    static void addsample(const uint8_t* pixel, const uint8_t* key, int* sums, int& count);
    void outsidepoint(const tpoint& edge, tpoint& outside);
    bool dialimage(plat::bitmap* target);

    // Appearance (dialappearance.cpp).
    void reload() override;
    bool appearancechanged(bool store);
    void appearancesignature(std::string& signature);
    void appearancevalues(std::array<int64_t, appearancecount>& values);
    bool colourschanged();
    void tintface(plat::bitmap* bitmap);
    // The "Data corrupt" face shown when the chosen face cannot be decoded.
    void placeholderface();

private:
    // Cleared by the destructor, so that a menu outliving the dial leaves it alone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Visits the items of a kind in store order with their stored and item names.
    template <class visit> void eachitem(const std::string& letter, visit&& each);
    void kindlist(const std::string& letter, const std::string& separator, std::string& list);
    std::string itemat(const std::string& letter, int slot);
};

} // namespace tolvex
