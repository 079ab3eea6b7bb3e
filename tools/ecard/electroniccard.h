// The electronic card: a coloured background of a chosen size in a decorative frame, with
// pictures and animations placed on it, each optionally linked to an address, background music
// and custom cursors. A card is saved as a self-running card program that opens straight into
// the card and plays it. Its data and files are in carddata.cpp, the page in electroniccard.cpp.
#pragma once

#include "tools/ecard/framestyles.h"
#include "tools/pages/toolpage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class bitmap;
}

namespace tolvex {

class tbitmapenhanced;
class tdynamicvars;
class tmm;
class tpopmenu;
class tvirtualmoviebasic;
class tvirtualtick;

struct tcarditem {
    bool used = false;
    int32_t core = 0, left = 0, top = 0;
    std::string link;
};

struct tcardcore {
    std::unique_ptr<tbitmapenhanced> image;
    int64_t nextframe = 0; // milliseconds of the tick clock
    int32_t frame = 0;
    bool animated = false, reload = false;
};

class telectroniccard : public ttoolpage {
public:
    static constexpr int lastitem = 1023, lastcore = 199;
    // The applied card size is kept within these (the bitmap cap of the platform).
    static constexpr int minside = 50, maxside = 16384;

    explicit telectroniccard(tvirtualform* owner);
    ~telectroniccard() override;
    static telectroniccard* create(tvirtualform* form);

    // Data (carddata.cpp).
    std::unique_ptr<tdynamicvars> card;
    std::array<tcarditem, lastitem + 1> items;
    std::array<tcardcore, lastcore + 1> cores;
    tframestyles styles;
    bool editing = false;
    bool automaticcompression = true;
    int32_t selected = -1;
    int32_t backgroundwidth = 400, backgroundheight = 400;
    std::string cardfilename, mediafilename;
    std::string uniquename;
    uint8_t playstate = 0; // 0 playing, 1 stopped
    bool loading = false, startuppending = false, musicpending = false, cursorspending = false,
         repaintpending = false, volumepending = true;

    int styleindex(const std::string& name) const { return styles.styleindex(name); }
    void reset();
    void writeitems();
    void readitems();
    // The core index holding the data (shared with identical data), or -1 when all are taken.
    int storecore(std::string data);
    // A card program file (a name whose 2nd and 3rd characters are ":\") or the card content.
    bool load(const std::string& source);
    bool buildprogram(std::string& program, std::string& error);
    // The program bytes a card program is built from: the running program file when empty.
    std::string programbytes;
    bool saveas(const std::string& filename);
    // The edit password on or off: off when protected, else asked for at the anchor.
    void protect(tobjectex* anchor);
    bool isprotected();
    // The card's applied numbers.
    int framesize();
    int cardwidth();
    int cardheight();
    // The music file: the maker's temporary folder, the title as a flat name, "_", the unique
    // name and ".snd".
    std::string musicfilename() const;
    // The link when it is a web or mail address, completed with its scheme; else empty.
    static std::string webaddress(const std::string& link);
    // Adds a picture's data as an item at the position (addanimation without a report); the
    // failure text when it cannot.
    bool addanimation(int left, int top, const std::string& data, std::string& error);

    // Item operations (carditems.cpp).
    // Adds an item at the position from image data, else from the source: a full file name
    // (a movie script is packed first) or a core number whose data must exist (the selected
    // item's link is copied). The items are compacted and the new last one is selected; with
    // the report flag a failure shows as an error page.
    bool addanimation(int left, int top, bool report, const std::string& data, const std::string& source,
                      std::string* error = nullptr);
    // A full file name: its 2nd and 3rd characters are ":\".
    static bool isfullname(const std::string& name);
    // The highest used item; -1 when none.
    int lastused() const;
    bool hasselection() const;
    // Whether another item fits ("Capacity reached" as an error page when not).
    bool canadd();
    void duplicate();
    // Removes the selected item, asking first when asked to.
    void remove(bool ask);
    void bringtotop();
    void sendtobottom();
    void setasbackground();
    void editlink();
    // The file's content becomes the music.
    bool loadmusic(const std::string& filename);

    // The menu, files, requests, information and printing (cardmenu.cpp).
    tpopmenu* menu = nullptr;     // while it shows
    int32_t menux = 0, menuy = 0; // where new items go, in surface coordinates
    // Opens the menu at the cursor (nothing while one shows); over the menu icon new items go to
    // the card's top-left corner.
    void showmenu(bool overicon);
    void buildmenu(std::string& text);
    void menucommand(int32_t tag);
    void opencard();
    void savecard();
    void openmusic();
    void removemusic();
    void addfromfile();
    void hostrequest(const std::string& text);
    // One information row: the arrow, the label, a tab to the middle and the value.
    static std::string cardinforow(const std::string& label, const std::string& value);
    std::string informationrows();
    void showinformation();
    bool printpage(plat::bitmap* bitmap, int32_t pagewidth, int32_t& page, int32_t pageheight) override;
    int printpagecount() override { return 1; }

    // The page (electroniccard.cpp).
    tvirtualcontrol* surface = nullptr;
    std::unique_ptr<plat::bitmap> frameimage;
    std::string framekey;
    std::unique_ptr<tmm> media;
    int32_t pressx = 0, pressy = 0, pressleft = 0, presstop = 0;

    // Applies the background size and frame: the window becomes card + twice the frame.
    void applysize();
    void select(int item);
    int itemat(int x, int y) const;
    std::string linkat(int x, int y) const;
    void paintframe(plat::canvas& canvas);
    void paintcard(tvirtualcontrol* sender, plat::canvas& canvas);
    // Draws one item: its frame of a strip or a movie, keyed by its transparent colour.
    void paintitem(plat::canvas& canvas, int item, const plat::rect& at);
    // The frame width and height of a core's image (a movie's own size).
    static plat::point framesizeof(const tbitmapenhanced& image);
    // The image's movie when it has a sound track; none.
    static tvirtualmoviebasic* soundtrack(const tbitmapenhanced& image);
    void tick() override;
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void raisevolume();

    // Dialogs and the menu icon (carddialogs.cpp).
    void settingsdialog();
    // Graphical text from the text-brush editor, added as an item at the position.
    void addtext(int x, int y);
    // Whether the point lies within the menu icon in the surface's bottom-right corner.
    bool overmenuicon(int x, int y) const;
    // The menu icon, its state ("1" while the mouse has been still for 2 s: hidden) and the
    // flash rate last chosen for graphical text.
    std::unique_ptr<tbitmapenhanced> menuicon;
    std::string menuiconstate = "0";
    int32_t flashrate = 500;
    bool tipspending = true;
    // The settings dialog's tick boxes while it is open: standard cursor, link cursor, icon.
    std::array<tvirtualtick*, 3> dialogticks{};
    // A tick box's click: picks a file for an item at its default, else empties it.
    void tickclicked(tobjectex* sender);
    // Whether the tick box's item (0 standard cursor, 1 link cursor, 2 icon) is customised.
    bool customised(int tick);
    void synctickboxes();
    // The graphical text as GIF data: one frame, or with a flash rate above 0 a two-frame strip
    // whose second frame is black, the rate as its delay; transparent.
    static bool maketextimage(const plat::bitmap& text, int rate, std::string& data, std::string& error);
    void loadmenuicon();
    // The cursor and hint for the mouse at the point: the link cursor over the menu icon or a
    // linked item, with its hint; else the arrow and none.
    void pointerfeedback(int x, int y);
    void paintmenuicon(plat::canvas& canvas, const plat::rect& client);
    // The new state from the mouse's idle time; true when it changed.
    bool updatemenuicon(int64_t mouseidle);
    // The tips page of the editing mode.
    void showtips();

private:
    void input(tobjectex* sender);
    void tickcores(int64_t now);
    void tickmusic();
    void tickcursors();
    void startup();
    plat::rect itemrect(int item) const;
};

} // namespace tolvex
