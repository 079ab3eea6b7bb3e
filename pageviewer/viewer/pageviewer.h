// The page viewer: the program's markup document browser, an owner-drawn page that shows
// pages of the program's own markup, local folders and internal pages. This header holds the
// class with its fields, role presets and state; the address forms and the resolver live in
// pageviewer/addresses, the markup parser in pageviewer/markup, text styles in
// pageviewer/styles and the page's resources in pageviewer/resources.
#pragma once

#include "pageviewer/markup/itemtable.h"
#include "platform/gfx/bitmap.h"
#include "toolkit/pages/virtualpage.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvex {

class tdynamicvars;
class tmm;
class tvirtualbasetext;
class tvirtualbutton;
class tdynamictext;
class tfontmap;
class tvirtualfiles;
class tvirtualscrollbar;
class tsystemimages;
class tpopmenu;

// The text after the first "?" (empty when there is none).
std::string querytext(const std::string& address);
// An alignment word: "top" 1, "middle" and "center" 2, "bottom" 3, "left" 4, "right" 5.
int alignvalue(const std::string& word, int fallback);
// A width: "n%" gives percent n within 0..100, another text pixels not below 0, empty 100 %.
void parsewidth(const std::string& text, int32_t& pixels, int32_t& percent);

class tpageviewer : public tvirtualpage {
public:
    // Bounds that keep hostile pages linear in time and memory; what lies past them is ignored.
    static constexpr int maxattributepairs = 256;
    static constexpr int maxmeta = 1000;
    static constexpr int maxstored = 10000;
    static constexpr int maxoverrides = 10000;
    static constexpr int maxformfields = 1000;
    static constexpr int maxresources = 10000;
    static constexpr int64_t maxinflatedvalue = 16 << 20;
    static constexpr int64_t maxinflatedpage = 64 << 20;
    static constexpr size_t maxaddress = 8192;
    static constexpr int32_t maxpicturesize = 16384;
    static constexpr int32_t maxspacing = 1000;
    static constexpr size_t maxtitle = 1024;
    static constexpr size_t longtext = 1024000;
    static constexpr int fontslots = 100;

    explicit tpageviewer(tvirtualform* owner);
    ~tpageviewer() override;

    // Fields of the viewer's own, in the designed order as far as these parts use them.
    uint32_t bgcolor = 0xFFFFFF, textcolor = 0, linkcolor = 0xFF0000, alinkcolor = 0x0000FF, hilitecolor = 0;
    int32_t marginleft = 0, marginright = 0, margintop = 0;
    bool usepagecolors = true, showtoolbar = true, listdrives = true, listfolders = true, listfiles = true;
    bool openall = true, showimages = true, playsounds = true, allowcommands = true, escapelinks = false;
    bool gourlpending = false, acceptonclick = false, shownamebar = false, showformats = false;
    bool choosefolder = false, choosefile = false, mustexist = false, confirmreplace = false;
    int32_t resolvedepth = 0;
    int32_t firstresource = -1;
    std::string gourl;
    uint8_t preset = 0;
    int32_t soundindex = -1;
    int32_t contentitems = 0;
    int32_t blinkrate = 0;
    int32_t modaldepth = 0;
    int32_t hubslot = -1;
    int32_t lastitem = -1, itemcount = 0;
    uint8_t soundloop = 0;
    bool plainsource = false, tagclosed = false, relayoutpending = false, layoutneeded = false;
    std::unique_ptr<tvirtualfiles> internalfiles;
    std::string homeaddress;
    std::string internalmarkup;      // what showmarkup handed over, served as "*/internal.html"
    std::string currentaddressvalue; // the current address in normal form
    std::string title;
    std::string faviconaddress, faviconname, backgroundaddress, backgroundname, soundaddress, soundname;
    std::unique_ptr<tdynamicvars> overrides, stored;
    std::unique_ptr<tdynamictext> metavalues;
    int32_t metadupes = 0;
    int32_t pagevolume = -1; // the last "volume" level the page asked for, -1 for none
    std::string parsedsource;
    std::string source, postdata; // what the next rebuild shows, and the document's post data
    bool backgroundstale = false;
    int32_t formcount = 0;
    std::string formmethod = "GET", formenctype, formaction = "/";
    uint8_t showsizes = 1, briefmenu = 0;
    uint8_t offerbookmarks = 1, offerhome = 1, offerindex = 0, offernewfolder = 1, offerexplore = 1,
            offerfavourites = 1, offerpaste = 1, offersource = 1, offeraddress = 1, offerservicesmap = 1,
            offermonitor = 1, offerproxy = 1;
    // Flags of the role presets.
    bool loadwhenshown = false, noactivity = false, plainnotices = false, quietupdates = false, generated = false,
         layoutatonce = true, reopeninternal = false, logstats = false, logview = false;
    uint8_t wrapoverride = 0; // 1 forces wrapping on, 2 off, 0 follows the page
    std::string heading = "*";
    std::function<void(tpageviewer*, std::string&)> ontext; // converts plain text of help and status pages

    // The document item table and its parser state.
    titemtable items;
    std::array<tfontmap*, fontslots> fonts{};
    int32_t curfont = 0, cursize = 12, cursizelevel = 3;
    uint32_t curcolor = 0;
    int32_t boldcount = 0, italiccount = 0, underlinecount = 0, strikecount = 0;
    int32_t curalign = 4, curvalign = 3;
    bool curwrap = true;
    std::string curface;
    std::deque<std::string> facestack; // in blocks: deep nesting makes no single large block
    std::vector<int32_t> sizestack, levelstack, alignstack;
    std::vector<uint32_t> colorstack;
    std::vector<uint8_t> wrapstack;

    // The resource list (index 0 is the document) and what the page waits for.
    std::vector<std::string> resaddress, resdata;
    std::vector<int32_t> resstatus;
    std::vector<uint8_t> reskind, resfirst;
    std::vector<int32_t> pendingimages, pendingpage;

    // Role presets 1..13; another value only stores the number and re-lays the toolbar.
    void setpreset(int n);
    void layouttoolbar() { showtoolbarbuttons(true); }
    void sethome(const std::string& address = "");
    void setshowimages(bool on);
    void setplaysounds(bool on);
    void setusepagecolors(bool on);
    void setmodal(bool enter);
    bool ismodal() const;
    static bool isbinary(const std::string& text);
    void resourcedata(int n, std::string& out) const;
    void titleoruntitled(std::string& out) const;
    void titleor(const std::string& text, std::string& out) const;
    void currentaddress(std::string& out) const; // in full form

    // Opening pages and the history. Nothing loads inside these calls: the next eligible tick
    // starts the load.
    std::vector<std::string> history;
    std::vector<int32_t> historyy, historyx;
    int32_t historypos = 0, opencount = 0, loadcount = 0, scrollquiet = 0;
    std::string requestaddress, requestpost, anchor, finaladdress, replyheader, refreshaddress;
    bool loadrequested = false, loading = false, stoprequested = false, restorescroll = false,
         scrollposset = false, userscrolled = false, noscrollrestore = false;
    std::pair<int32_t, int32_t> scrollpos{0, 0}; // horizontal, vertical
    int64_t refreshdue = 0;                      // fixed-point ms of the tick clock, 0 for none
    std::string toolbarsig;
    tvirtualcontrol* tabhost = nullptr;
    int32_t tabindex = -1; // the tab id the tabbed host gave
    std::string indexaddress;
    uint8_t offerfullscreen = 1, exeprint = 1;
    // Packed documents: the start file and title, and the pack options.
    std::string startfile, packtitle;
    uint8_t exeindex = 1, execopy = 1, exemsg = 1, exeexport = 1, exesave = 1, exesize = 1, exescheme = 1;
    // Opens a record archive (its bytes, or a disk file "X:...") in the internal folder at its
    // start file ("*" picks the index page or the single root file). With setstart the start
    // page becomes the home page; settings (may be nil) carry the pack options.
    void loadpack(const std::string& archive, const std::string& start, bool setstart, tdynamictext* settings);
    void openpacked(const std::string& archive, const std::string& start) { loadpack(archive, start, false, nullptr); }
    // The page packer: its menu page, the start page's folder packed into the internal folder,
    // the pack options, and the saved forms of a page.
    std::string startpagepath, packpassword, exportfolder;
    std::string packfilename = "C:\\untitled.exe"; // the system drive through the path facade
    int64_t packlimit = 310272000; // bytes a start folder may pack; lowered by tests
    std::string programbytes;      // stands in for the running program file when set (tests)
    std::string packmenu();
    void selectstartpage(const std::string& path);
    void packoption(const std::string& argument);
    void savepage(const std::string& programswitch);
    void savepagedialog() { savepage(""); }
    void savestandalone() { savepage("/phtml"); }
    std::string packedmarkup() const;
    // The settings text a standalone copy carries.
    std::string packsettings(const std::string& programswitch) const;
    // The file-type lines of the save dialog for a document of that extension.
    std::string savefiletypes(const std::string& programswitch, const std::string& extension) const;
    void exportfiles();
    // The first of name, "name (2)" ... "name (10000)" not taken in the folder; empty when all are.
    static std::string freefoldername(const std::string& folder, const std::string& name);
    bool hasimageatpointer() const;
    void saveimage();
    bool hasimages() const;
    void saveallimages();
    // Flat, distinct file names for the images' address file names, "image" + n + the
    // format's extension for a name that is no usable file name.
    static std::vector<std::string> imagefilenames(const std::vector<std::string>& names,
                                                   const std::vector<std::string>& extensions);
    std::string defaultfilename() const;
    static std::string lastsavepath; // shared by every viewer of the process
    // What the packer last reported while saving; empty once it finished.
    std::string packstatus;
    void packdebug(const std::string& text) { packstatus = text; }
    void navigate(const std::string& address);
    void follow(const std::string& address);
    void open(const std::string& address, const std::string& request, bool link, bool direct, bool addtohistory);
    void showmarkup(const std::string& text);
    bool canback() const;
    bool canforward() const;
    void back();
    void forward();
    void backaddress(std::string& out);
    void forwardaddress(std::string& out);
    void openhistory();
    void openhistoryaddress(const std::string& address);
    int32_t savedvpos() const;
    int32_t savedhpos() const;
    void address(std::string& out) const;
    void stop();
    std::pair<int32_t, int32_t> getscrollpos() const;
    void setscrollpos(std::pair<int32_t, int32_t> pair);
    void scrolled();
    bool isactive() const;
    // The viewer's key slot: true when the shortcut ("CTRL+F") was handled.
    bool shortcut(const std::string& key);
    void showtoolbarbuttons(bool forced);
    // The address of the up button: the current full form cut after its second-to-last
    // separator, "*" when it has fewer than two.
    void upaddress(std::string& out) const;

    // The toolbar, the address strip, the file-name bar and the source view (pagetoolbar.cpp).
    tvirtualcontrol *namebar = nullptr, *namelabel = nullptr, *filterslabel = nullptr, *formatlist = nullptr;
    tvirtualbasetext* nameedit = nullptr;
    tvirtualcontrol *toolbar = nullptr, *addressbar = nullptr;
    tvirtualbasetext* addressedit = nullptr;
    tvirtualbutton *favbutton = nullptr, *findbutton = nullptr, *pagemenubutton = nullptr, *menubutton = nullptr,
                   *proxybutton = nullptr, *sourcebutton = nullptr, *pastebutton = nullptr,
                   *bookmarksbutton = nullptr, *backbutton = nullptr, *forwardbutton = nullptr,
                   *fullscreenbutton = nullptr, *homebutton = nullptr, *indexbutton = nullptr,
                   *stopbutton = nullptr, *gobutton = nullptr, *iconbutton = nullptr, *newfolderbutton = nullptr,
                   *explorebutton = nullptr, *upbutton = nullptr;
    tvirtualbasetext* sourceview = nullptr;
    std::string pageicon, defaulticon; // 20 x 20 text pictures
    // What was last handed to the tabbed host; the host reads and clears the changed flags.
    std::string tabcaption, tabicon;
    bool tabcaptionchanged = false, tabiconchanged = false;
    tcolor addresscolor = nocolor; // the address strip's background while the typed text differs
    void maketoolbar();
    void buttonclick(tobjectex* sender);
    void updatetoolbar();
    void updatetab();
    void resetpageicon(); // back to the default icon
    // The background of the edit, the icon button and the strip; repaints the strip on a change.
    void showaddresscolor(tcolor color);
    void showsource(bool on);
    bool sourceshown() const { return sourceon; }
    // The address edit's text, and what the viewer puts into it.
    std::string addressedittext() const;
    void setaddresstext(const std::string& text);
    // The new-folder answer made a flat file name; false for one that names no folder.
    static bool newfoldername(const std::string& answer, std::string& out);
    void newfolder();
    // The page icon from a decoded image: its top-left part (at most 200 x 200) at 20 x 20.
    static std::string pageiconof(const plat::bitmap& image);
    // Loading: the 100 ms tick, one loading step, the resource table and the page's timers.
    std::vector<int32_t> resprogress, resupload;
    std::vector<std::string> respost;
    bool allowgoto = true, allowrefresh = true;
    std::string lastaddresstext;
    int64_t addresseditedat = 0, lastaddresscheck = 0, lasthousekeeping = 0, lasttoolbar = 0; // fixed-point ms
    int32_t progress = 0; // the load progress the address edit shows, in percent
    int ticktimer = 0;
    void tick(tobjectex* sender = nullptr);
    void pumpload();
    void stopload();
    int registerresource(const std::string& address, const std::string& data, bool first, int32_t status,
                         const std::string& request);
    bool findresource(const std::string& address, int& index) const;
    void decodeimage(int index);
    bool applypageresources();
    bool anchorpos(const std::string& name, int32_t& y) const;
    void shrinkbitmaps();
    void documentarrived() {}
    // The 20 ms repaint step: items listed in dirtyitems (4-byte little-endian indexes), else
    // the animation step.
    std::string dirtyitems;
    int repainttimer = 0;
    // While the content does not show, the repaint step rests at one tick a second (it has
    // nothing to do, and a hidden viewer must not wake the program 50 times a second); the
    // next paint of the content brings it back.
    bool repaintresting = false;
    // Set by an owner whose viewer is mostly hidden: the 100 ms tick rests along with the
    // repaint step (a load asked for meanwhile starts within a second, or at once on showing).
    bool resthidden = false;
    void restrepaint(bool rest);
    void repainttick(tobjectex* sender = nullptr);
    void markdirty(int item);
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void settingsnotify(int phase) override;
    // Edge scrolling while a button is held: each tests (act false) or scrolls (act true).
    bool edgescrollup(bool act) { return edgescroll(true, false, act); }
    bool edgescrolldown(bool act) { return edgescroll(true, true, act); }
    bool edgescrollleft(bool act) { return edgescroll(false, false, act); }
    bool edgescrollright(bool act) { return edgescroll(false, true, act); }
    bool edgescroll(bool vertical, bool far, bool act);
    // The step of an edge scroll: pointer and press point along the axis, the content's size
    // along it; 0 when the pointer is not at that edge.
    static int32_t edgestep(int32_t pointer, int32_t press, int32_t size, bool far);
    // The background sound: written to a temporary file of this viewer and played from there.
    std::string instancename; // unique in the process
    std::unique_ptr<tmm> soundplayer;
    void tempfilename(const std::string& extension, std::string& out) const;
    void preparesound();
    void stopsound();
    // Whether the start of a requested load may happen on this tick.
    bool maystartload() const;

    // Internal commands (pageviewer/commands). Where a page came from, and what asked for a
    // command, decide whether it runs: see commandallowed in pageviewer/commands/commandrule.h.
    std::function<void(tpageviewer*, std::string&)> oncommand; // "uc.cmd?": the text in and out
    uint8_t pageorigin = 0, documentorigin = 0, internalorigin = 0, requestorigin = 0, loadorigin = 0;
    uint8_t opentrigger = 0, requesttrigger = 0, loadtrigger = 0, runtrigger = 3, runorigin = 0;
    int32_t commanddepth = 0;
    bool internalplain = false, forceplain = false; // show internal.html as plain text
    tpopmenu* itemmenu = nullptr;                   // the item menu, only while it shows
    int commandcode(const std::string& address) const;
    // follow for the owning program's own controls (the toolbar, the page menu): its commands run
    // whatever page is shown.
    void followasowner(const std::string& address);
    // Runs the command of the address under runtrigger and runorigin; its content goes to out.
    void runcommand(const std::string& address, std::string& out);
    void parseitemlist(const std::string& text, tdynamictext& list) const;
    bool canshowitemmenu(const tdynamictext& list) const;
    void showitemmenu(const tdynamictext& list);
    void submitcommandform(const std::string& query, std::string& out);
    // The origin of the page now shown (for the rule) and of the document's own data.
    void setdocumentorigin(bool notice);
    // Forms.
    tvirtualcontrol* pendingsubmit = nullptr;
    // The control of an input field of the page (item, its type, value and size).
    void addformcontrol(int item, const std::string& type, const std::string& value, int size);
    void notesubmit(tobjectex* sender);
    void submitform();
    std::string fieldvalueex(int item, int mode) const;
    std::string fieldvalue(int item) const { return fieldvalueex(item, 0); }
    std::string formvalues() const;

    // Hooks of what the keys open (print, find, proxy settings, properties, the page menu).
    void printcontent();
    void pagemenu();
    void showproperties();
    // The object properties page for the item under the pointer, or the page's own.
    void propertiespage(std::string& out);
    void addressrow(const std::string& label, const std::string& address, std::string& out) const;
    void imageproperties(int item, std::string& out) const;
    void pageproperties(std::string& out);

    // Folder pages: the home page, local folders and folders of the internal folder.
    std::string includemasks, excludemasks; // ";"-separated masks of the listed files
    int32_t listindent = 10;
    void homepage(std::string& out);
    void folderpage(const std::string& address, std::string& out);
    void internalfolderpage(const std::string& address, std::string& out);

    // The file dialogs: the name bar's format list and name, the dialog's folder and choice. The
    // name bar's edit and list show them; a viewer without a name bar holds the name here.
    std::vector<std::string> formats;
    int32_t formatindex = -1;
    std::string nameedittext;
    void setnametext(const std::string& text);
    // Hands the name bar's changes to editchanged.
    void wirenamebar();
    void showformat();
    void setformatlist(const std::string& text);
    std::string selectedformat() const;
    void selectformat(const std::string& name, const std::string& filename);
    void selectformatbyext(const std::string& extension);
    bool formatisfixedname() const;
    std::string selectedextension() const;
    std::string formatmask() const;
    std::string currentfolder() const;
    std::string typedname() const;
    std::string selectedfile() const;
    void setfilepath(const std::string& path);
    void editchanged(tobjectex* control);
    void nameeditchanged();
    void formatlistchanged();
    void acceptchoice();
    void openbuttonfolder(const std::string& usertext);
    // The dialog's check of the choice after a link or the accept button; true when one was made.
    bool checkchoice(bool accept);

    // Editing markings: per item marks and notes, saved to the page's ".mark" file.
    struct markrecord {
        int32_t item = 0;
        uint8_t marks = 0;
        std::string note;
    };
    static constexpr size_t maxmarkingsfile = 16 << 20;
    static constexpr size_t maxclipboardtext = 64 << 20;
    bool tempmarkings = false;
    // The records of a markings file in item order and its stored CRC-32; false when it has no
    // trailer. Reading stops at the first record that does not fit.
    static bool readmarkings(const std::string& data, std::vector<markrecord>& records, uint32_t& crc);
    static std::string markingsclipboard(const std::string& data);
    // False without both marker lines.
    static bool markingsfromclipboard(const std::string& text, std::string& data);
    bool markingspath(std::string& path) const;
    bool commonnotespath(bool create, std::string& path) const;
    bool markersshown() const;
    bool markingsavailable() const;
    bool markermenuready() const;
    bool canshowmarkermenu();
    std::string markingsdata() const;
    bool savemarkings();
    void loadmarkings();
    void applymarkings(const std::string& data);
    bool togglemarker(int kind);
    // Saves and repaints after a change of the markings; answers whether there was one.
    bool savedchange(bool changed);
    bool clearmarkings(bool all);
    bool previousmarking() { return jumptomarking(false); }
    bool nextmarking() { return jumptomarking(true); }
    bool jumptomarking(bool forward);
    bool copymarkings(std::string& error);
    bool pastemarkings(std::string& error);

    // The pop-up menus: each entry as the menu shows it, one pop-up slot per menu.
    struct tmenuentry {
        std::string caption, shortcut, hint;
        int32_t tag = 0;
        bool enabled = true, separator = false;
        int checked = -1; // 1 ticked, 0 not, -1 no tick
    };
    tpopmenu *pagepop = nullptr, *markerpop = nullptr, *optionspop = nullptr;
    bool menuopening = false;
    // Tests see the entries of each menu shown, and may pick a tag instead of the pop-up.
    std::function<void(const std::vector<tmenuentry>&)> menushown;
    std::function<int32_t(const std::vector<tmenuentry>&)> pickmenu;
    static std::string dumpmenu(const std::vector<tmenuentry>& entries);
    // An entry with its caption through the caption rules, and a separator.
    static void addmenuentry(std::vector<tmenuentry>& out, const std::string& caption, int32_t tag,
                             const std::string& hint, bool enabled = true, const std::string& shortcut = "",
                             int checked = -1);
    static void addmenuseparator(std::vector<tmenuentry>& out);
    void pagemenuentries(std::vector<tmenuentry>& out);
    void markermenuentries(std::vector<tmenuentry>& out);
    void optionsmenuentries(std::vector<tmenuentry>& out);
    void markermenu();
    void optionsmenu();
    bool pagemenuclosed() const { return pagepop == nullptr; }
    bool optionsmenuclosed() const { return optionspop == nullptr; }
    void pagemenuaction(int32_t tag);
    void markermenuaction(int32_t tag);
    void optionsmenuaction(int32_t tag);
    void reloadpage();
    // The page's message element ("<pmsg>", any case) that a user may write.
    bool hasmessageslot() const;
    void writemessage();
    // The text around its first message element; "<br>" in the message becomes CR LF.
    static bool splitmessage(const std::string& text, std::string& before, std::string& message, std::string& after);
    // The written message put back: "<" and ">" become "(" and ")", CR goes and LF is "<br>".
    static std::string joinmessage(const std::string& before, const std::string& message, const std::string& after);
    int32_t popentries(const std::vector<tmenuentry>& entries, tpopmenu*& holder);
    // The entries as a pop-up at the mouse cursor, owned by the holder while it shows; the tag.
    static int32_t popmenuentries(tvirtualform* form, const std::vector<tmenuentry>& entries, tpopmenu*& holder);
    template <class Build, class Act> void runmenu(tpopmenu*& holder, Build build, Act act);

    // Address forms and the resolver.
    void normaladdress(const std::string& address, std::string& out) const;
    void canonicaladdress(const std::string& address, std::string& out) const;
    void fulladdress(const std::string& address, std::string& out) const;
    static int addresskind(const std::string& address);
    int folderkind(const std::string& address) const;
    bool isfolderaddress(const std::string& address) const;
    bool isfileaddress(const std::string& address) const;
    void joinaddress(const std::string& link, std::string& out) const;
    void splitanchor(std::string& address, std::string& anchor) const;
    void anchorof(const std::string& address, std::string& out) const;
    void withoutanchor(const std::string& address, std::string& out) const;
    void currentfolderaddress(std::string& out) const;
    void currentfolderpath(std::string& out) const;
    bool canopen(const std::string& address) const;
    void iconaddress(const std::string& address, std::string& out) const;
    // The viewer's own icon table ("http://*/$n.tep"), emptied before a folder page is written.
    tsystemimages* viewericons() const;
    void clearicons();
    bool resolve(const std::string& address, const std::string& fallback, std::string& out);

    // The log statistics report: the log text replaced by the report page (left as it is when
    // empty), and the report's markup alone (false for an empty log text).
    void logstatspage(std::string& text);
    bool logstatsreport(const std::string& text, std::string& out);
    // In log statistics mode an address naming a file shows as its report.
    bool showslogreport() const;

    // The markup parser.
    void parsepage(std::string& text);
    bool readattributes(tdynamicvars& store, const std::string& text, int length, int& position);
    static bool skippast(const std::string& word, const std::string& text, int length, int& position);
    static bool skipto(const std::string& word, const std::string& text, int length, int& position);
    static bool hasword(const std::string& word, const std::string& text, int length, int position);
    static std::string decodeentities(const std::string& text);
    int additem(int kind);
    int addtextitem(const std::string& text);
    void growitems(int count);
    std::string linkattribute(const std::string& address) const;
    std::string decodedaddress(const std::string& address) const;
    void parsesymbol(const std::string& name, tdynamicvars* store = nullptr);
    void cleardocument();
    // With resources, also forgets what only a new page resets (resources, stores, page icon and sound).
    void resetparser(bool resources = true);

    // Text styles and attribute values.
    uint32_t colorvalue(const std::string& name, tdynamicvars& store) const;
    uint32_t readcolor(tdynamicvars& store) const { return colorvalue("color", store); }
    int readalign(tdynamicvars* store, int fallback) const;
    bool readwrap(tdynamicvars& store, bool fallback) const;
    void readwidth(tdynamicvars& store, int item);
    void readvspace(tdynamicvars& store, int item);
    void readhspace(tdynamicvars& store, int item);
    std::string readface(tdynamicvars& store) const;
    void readsize(tdynamicvars& store, int32_t& pointsize, int32_t& level) const;
    int32_t sizeforlevel(int32_t& level) const;
    void applyfonttag(tdynamicvars& store);
    void pushfont();
    void popfont();
    int selectfont();
    void usefontslot(int n);
    // Sets the page and fixed fonts; with measure clear they are measured when first used.
    void resetfonts(const std::string& pagefont, const std::string& fixedfont, bool measure = true);
    // Measures the page and fixed fonts when they changed since they were last measured.
    void measurefonts();

    // Page resources and overrides.
    int findoverride(const std::string& name) const;
    static std::string addressfilename(const std::string& address);
    static std::string pagefilename(const std::string& address, bool indexwhenbare);
    void queueresource(const std::string& address, const std::string& writtenname, int type, bool itemmode,
                       int firsttype);
    void queueresources(int gourlimage);
    int addresource(const std::string& address, bool first);
    int resourceindex(const std::string& address) const;
    bool findimageresource(const std::string& address, tbitmapenhanced*& image, int& index) const;
    tbitmapenhanced* imageforaddress(const std::string& address) const;

    // Positions are held here so that sums of hostile sizes stay inside 32 bits.
    static constexpr int64_t maxposition = int64_t(1) << 30;
    static constexpr int maxanimatedpertick = 50;

    // The parts: the content page the document is drawn on and its two scroll bars.
    tvirtualpage* content = nullptr;
    tvirtualscrollbar *hscroll = nullptr, *vscroll = nullptr;
    bool showvscroll = true, showhscroll = true, novscroll = false, sourceon = false;
    bool layoutenabled = true, layoutchanged = false, showlinebounds = false, imagecaption = true;
    long double linespacing = 1.0L;
    int32_t avglineheight = 10, lastprintpage = 0, statuscode = 0;
    std::vector<int32_t> linetops, linebottoms, lineheights, pagetops, pagebottoms, tilecolumns, tilerows;
    int32_t firstvisible = -1, lastvisible = -1;

    // Painting state.
    plat::bitmap tile{1, 1}, imagework{1, 1}, cellbitmap{1, 1}, backbuffer{1, 1};
    std::unique_ptr<tbitmapenhanced> badimage, background, favicon;
    plat::bitmap* printbitmap = nullptr;
    bool partialpaint = false, blinkphase = false, mutedseen = false, muted = false, stilled = false,
         stilldefault = false, markingsstale = false;
    int32_t busy = 0, hoveritem = -1, selectanchor = -1;
    int64_t nextblink = 0; // fixed-point ms of the tick clock
    size_t animcursor = 0;
    // Per-resource animation state, beside the resource list.
    std::vector<uint8_t> resanimated;
    std::vector<int32_t> resframe;
    std::vector<int64_t> resnextframe;
    // Items painted by the last paint, and whether it was a whole repaint: for measurement.
    int32_t paintedlast = 0;
    // The scroll position the back buffer shows, so that a scroll repaints only the uncovered band.
    bool backbuffervalid = false, backbufferready = false;
    int32_t backbufferx = 0, backbuffery = 0;
    // The back buffer is a ring of rows: this row shows the view's first, so a scroll moves none.
    int32_t ringtop = 0;
    // Whether the last whole paint shifted the back buffer (a partial paint leaves it).
    bool shiftedlast = false;

    // Pointer input and find.
    std::string hoverlink, hoverimage, findbuffer, lastsearch, findstore;
    bool overcontent = false, vscrollpressed = false, hscrollpressed = false, panningy = false, panningx = false;
    bool allowselect = true, panvertical = true, panhorizontal = true, panalways = false;
    uint8_t wheelaxis = 0;
    int32_t panypos = 0, panxpos = 0, wheeldepth = 0;
    int64_t lastinput = 0; // fixed-point ms of the tick clock
    std::vector<int32_t> charitem, itemchar;
    uint8_t dialogresult = 0;
    std::vector<tvirtualcontrol*> retired;
    int64_t retiredue = 0;

    // Layout.
    bool canlayout() override;
    void layout() override;
    // Splits the name bar's width between the name box and the format list.
    void sharenamebar(int width);
    void showparts();
    // Shows, lays out, places and repaints the parts: the toolbar's height may have changed.
    void relayparts();
    void placeparts();
    void layoutdocument();
    void paginate();
    void updatevisible();
    bool lineofrow(int32_t y, int32_t& linetop, int32_t& linebottom) const;
    void gotopage(int page);
    int pageat(int32_t y) const;
    bool hasvisiblerange() const;
    int firstvisibleitem() const;
    int lastvisibleitem() const;
    int hscrollpos() const;
    int vscrollpos() const;
    bool isitem(int i) const { return i >= 0 && i <= lastitem && i < static_cast<int>(items.count()); }
    static bool isvisiblekind(int kind) { return kind > 100 && kind < 256; }
    bool wrapfor(bool wish) const { return wrapoverride == 1 ? true : wrapoverride == 2 ? false : wish; }
    void setscroll(tvirtualscrollbar* bar, int position);
    void refreshlayout();
    void repaint();

    // Printing.
    bool printpage(plat::bitmap* bitmap, int32_t pagewidth, int32_t& page, int32_t pageheight) override;
    int printpagecount() override { return lastprintpage + 1; }
    int printcurrentpage() override { return pageat(vscrollpos()); }

    // Painting.
    struct markerkind {
        const char* name;
        uint32_t color;
    };
    static const markerkind markerkinds[8];
    static constexpr int notemarker = 7;
    void paintcontent(tvirtualcontrol* control, plat::canvas& canvas);
    // Paints the items marked dirty at once and puts only their rectangles on screen.
    void paintdirtyitems();
    // Whether the next whole paint may shift the back buffer: only the vertical position changed.
    bool canshiftbackbuffer() const;
    // A scroll alone: moves the pixels on screen and paints only the band that came free. False
    // when it cannot (the caller repaints the whole view).
    bool scrollinplace();
    bool animationtick();
    static int framedelay(int delay);
    void preparetile();
    void paintbackground(plat::canvas& canvas, const plat::rect& r);
    void tilebitmap(plat::bitmap& bitmap, const plat::rect& r);
    void paintimage(plat::canvas& canvas, int item, int32_t viewy, int32_t viewx);
    tbitmapenhanced* itemimageof(int item) const;
    // Hands a decoded image to resource n (the viewer owns it from then on).
    void setresourceimage(int n, std::unique_ptr<tbitmapenhanced> image);

    // Notice pages and the rebuild.
    void pagehead(const std::string& icon, const std::string& title, std::string& out,
                  const std::string& suffix = "") const;
    void blankpage(std::string& out) const;
    void datanotice(std::string& out) const;
    void nocontentnotice(std::string& out) const;
    void notfoundnotice(const std::string& address, std::string& out) const;
    void datapage(std::string& out) const;
    void rebuild(bool reset, bool withlayout);
    void sethoverhint();
    void freeretired(bool now);
    // A link target in the quotes the attribute reader honours: double, or single when it holds a
    // double quote. False for one holding both or a control byte: it is shown without a link.
    static bool quotedtarget(const std::string& target, std::string& out);
    // Listing lines of the folder pages.
    std::string firsttab() const;
    static std::string secondtab() { return "<tabto width=35>"; }
    static std::string thirdtab() { return "<tabto width=80%>"; }
    void headingline(const std::string& text, std::string& out) const;
    void entryline(const std::string& link, const std::string& icon, const std::string& caption,
                   const std::string& size, std::string& out) const;
    void pathlink(int k, const std::string& link, const std::string& icon, const std::string& caption,
                  std::string& out) const;
    void summaryline(int folders, int files, std::string& out) const;
    std::string includemask() const;
    bool listedfile(const std::string& name) const;

    // Pointer input, selection and find.
    void handleinput() override;
    void mousewheel() override;
    void autorepeat() override;
    void contentinput();
    int itemat(int x, int y) const;
    bool updatehover(int x, int y);
    bool extendselection(int x, int y);
    bool clearselection();
    bool hasselection() const;
    bool selectall();
    bool unselectall();
    std::string itemcopytext(int item) const;
    std::string selectedtext();
    std::string pagetext();
    int charofitem(int item) const;
    void findtext();
    int searchpage(const std::string& text, bool select, bool up);
    // One press of the find dialog's buttons; false when nothing further was found.
    bool findnext(const std::string& text, bool up);
    bool hasexternallinks() const;
    std::string linklist() const;
    void activatelink(const std::string& address, bool accept);
    std::string followed; // the last address given to open, as given
    int64_t sinceinput() const;
    bool userisidle() const;
    bool canshowproperties() const { return true; }

private:
    struct parsestate;
    void onbarscroll(tobjectex* sender);
    void oncontentinput(tobjectex* sender);
    void oncontentwheel(tobjectex* sender);
    void oncontentrepeat(tobjectex* sender);
    void onfinddown(tobjectex* sender);
    void onfindup(tobjectex* sender);
    void onfindpress(tobjectex* sender, bool up);
    void makeparts();
    void finishline(int first, int last, int64_t& y, int64_t& average);
    void paintitems(plat::canvas& canvas, bool whole, int32_t bandtop, int32_t bandbottom, bool keepdirty = false);
    // The back buffer's ring, unrolled onto the canvas at the view's corner.
    void drawbackbuffer(plat::canvas& canvas) const;
    void paintmarkers(plat::canvas& canvas, int item, const plat::rect& r);
    void paintnote(plat::canvas& canvas);
    void paintprintmarks(plat::canvas& canvas);
    void paintstalenotice(plat::canvas& canvas);
    void freeresourceimages();
    std::string textof(bool selectedonly);
    void readtag(parsestate& state);
    void readstoretag(parsestate& state, bool override);
    void readinput(parsestate& state);
    void readmeta(parsestate& state);
    void readbody(parsestate& state);
    std::string decodestorevalue(const std::string& value, int64_t& inflatedbudget) const;
    bool resolvename(const std::string& address, std::string& out);
    std::vector<tbitmapenhanced*> resimage_;
    mutable std::unique_ptr<tsystemimages> icons_;
    std::vector<int32_t> linestarts_;                   // the first item of each line
    std::unordered_map<std::string, int32_t> resindex_; // lower-cased address to resource
    int64_t inflatedbudget_ = 0;
    int32_t tagstart_ = 0; // 0-based "<" of the tag being read
    int32_t storecount_ = 0, overridecount_ = 0, metacount_ = 0, fieldcount_ = 0;
    bool keydown_ = false;

public:
    // A key or mouse button held down on the owner form counts as modal (set by input handling).
    void setheldinput(bool down) { keydown_ = down; }
};

} // namespace tolvex
