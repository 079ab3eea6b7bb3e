// The LAN tools service: the program's presence on the local network. It learns the Local
// Services Map and network monitor nodes from their pings on UDP 21998 (shared with this
// user's other instances through snippet files), sends those nodes the records of the
// program's servers and an "NM/1.0" alive record, collects the printers announced on UDP
// 22000 into the shared printers file, announces its own virtual printer and prints one page
// on a local printer. Nothing listens or sends unless its switch is on.
#pragma once

#include "core/containers/tdynamicvars.h"
#include "core/services/rootobject.h"
#include "core/timers/tickclock.h"
#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class tudpbasic;
class tserverbasic;
class tclientbasic;
class tclientredirect;
class tclientremote;
class tvirtualdlg;
class tvirtualcontrol;
class tvirtuallist;
class tvirtualdropliststatic;
class tvirtualtick;
class tvirtualprogress;

// One printer record.
struct ttoolinfo {
    uint8_t inuse = 0;
    std::string title;
    std::string style;
    uint32_t address = 0; // 0 for this computer's own printers
    int32_t port = 0;     // the job port, or an own printer's index
    std::string filename;
    uint8_t udp = 0;
    int64_t expiry = 0; // fixed-point ms
    int64_t width = 0, height = 0; // fixed point
};
using ttoolitems = std::array<ttoolinfo, 200>;

// A list of file names and a position in it.
class ttoolsrefobj : public tobjectex {
public:
    std::vector<std::string> list;
    int position = 0;
};

class ttools : public trootobject {
public:
    static constexpr int lastrecord = 199;
    static constexpr int maxprinters = 100;
    static constexpr int64_t recordlife = 600000 * msfixed;
    static constexpr int64_t cycle = 5000 * msfixed;
    static constexpr int64_t noderefresh = 10000 * msfixed;
    static constexpr int64_t upkeepevery = 300000 * msfixed;
    static constexpr int hostspertick = 5;

    ttools();
    ~ttools() override;
    void create() override;
    void destroy();

    // The proxy settings, kept in the settings folder with the password protected, and the
    // site credentials, kept in memory only. The HTTP clients call the four virtuals.
    virtual std::string proxyfor(const std::string& url);
    // Adds the proxy's Basic line when the request goes through a proxy that has a user or a
    // password; a line already there is kept.
    virtual void addproxyauthorization(std::string& request, const std::string& proxy);
    virtual void addsiteauthorization(std::string& request, const std::string& url);
    // The "permission required" dialog; true when the user gave credentials.
    virtual bool asksitecredentials(const std::string& url);
    void storesitecredentials(const std::string& url, const std::string& user, const std::string& password);
    bool isinternethost(const std::string& url);
    void reloadproxy();
    void loadproxysettings();
    void saveproxysettings();
    // The "proxy settings" dialog; saves on OK. True when saved.
    bool proxydialog(tobjectex* anchor);
    static std::string proxysettingsfile();
    // The site keys of an address: host[:port] + folder + file name, and host[:port].
    static void sitekeys(const std::string& url, std::string& fullkey, std::string& hostkey);
    // The multi-service handler's request hook.
    void webpanelrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body);
    // The print dialog, run modally at the anchor; it prints while it is open. The content is
    // a printable control, the print text holder, another image holder, or a picture. False
    // when it was open already.
    bool printdialog(tobjectex* anchor, tobjectex* content);
    bool printdialog(tobjectex* anchor, plat::bitmap* picture);
    // Prints picture files, one name a line, through the dialog.
    virtual bool printtext(tobjectex* anchor, const std::string& text);

    // The 500 ms timer.
    void tick(tobjectex* sender = nullptr);
    bool listing() const;
    bool serving() const;
    bool webpanelactive() const;
    std::string webpanelurl();

    uint32_t lsmaddress();
    int32_t lsmport();
    std::string lsmurl();
    uint32_t nmaddress();
    int32_t nmport();
    std::string nmurl();
    void refreshlsm();
    void refreshnm();
    void aliverecord(std::string& text);
    void ondiscovery(tudpbasic* channel, uint32_t address, uint16_t port, const std::string& datagram);

    // Printer sharing.
    void loadlocalprinters();
    void scanprinters();
    void localprinters(std::string& text, int mode);
    bool isprinter(int index) const { return index >= 0 && index < printercount; }
    void printername(int index, std::string& text) const;
    void printertitle(int index, std::string& text) const;
    int64_t printerwidth(int index) const;
    int64_t printerheight(int index) const;
    int64_t printersize(int index) const;
    void printerdescription(int index, const std::string& separator, std::string& text) const;
    void defaultprinterdescription(std::string& text) const { text = defaultdescription; }
    void announce();
    void onannouncement(tudpbasic* channel, uint32_t address, uint16_t port, const std::string& datagram);
    int findrecord(uint32_t address, const std::string& title);
    static bool isrecord(int index) { return index >= 0 && index <= lastrecord; }
    bool maintaining() const;
    void printlisttext(std::string& text) const;
    void loadvirtualprinters(const std::string& text, bool fallback);
    int printerindexof(const std::string& line, bool zerobased) const;
    void buildrequest(tclientbasic* client, const std::string& target, std::string& request, const std::string& host);
    bool printimage(int index, plat::bitmap* image, std::string& error, int copies, int orientation, int fit,
                    bool smooth, bool greyscale, const std::string& title);

    // The printers file shared by this user's instances.
    static std::string printersfile();
    // The service, made when a LAN switch is on (or someone needs it); nil otherwise.
    static ttools* startifenabled();

    std::string printerrortext;
    std::unique_ptr<ttoolsrefobj> printtextholder;
    std::vector<std::string> folderfiles;
    int32_t announcementhost = 0;
    int32_t folderposition = 0;
    ttoolitems printlist{};
    ttoolitems virtualprinters{};
    bool localprintersloaded = false, listchanged = false, listtouched = false;
    std::unique_ptr<tclientredirect> downloadclient, printjobclient;
    std::unique_ptr<tudpbasic> maintainer, printbroadcaster, discovery, servicebroadcaster;
    std::unique_ptr<tserverbasic> handler;
    uint32_t monitoraddress = 0, mapaddress = 0;
    int32_t monitorport = 0, mapport = 0;
    int64_t printersfilestamp = -1; // last write time seen, -1 for none
    int timerslot = 0;
    int64_t proxydue = 0, monitordue = 0, mapdue = 0, cycledue = 0, cleanupdue = 0;
    std::string localcaption;
    std::string defaultdescription;
    int64_t defaultwidth = 0, defaultheight = 0, defaultsize = 0;
    std::array<int64_t, maxprinters> widths{}, heights{}, sizes{};
    std::array<std::string, maxprinters> names;
    int32_t defaultindex = 0, printercount = 0;
    plat::bitmap pagebitmap;
    bool forcecycle = false, dialogopen = false;
    std::string computertitle;
    // Process-wide status values a program may set for its alive record; empty and -1 (fixed
    // point) leave their lines out.
    std::string statuscategory, statusview, statusadmin, statuscomment;
    int64_t statushits = -1, statusbandwidth = -1;
    // The print job the print-job client sends: the chosen printer's list line and the options.
    struct printjob {
        std::string printerline;
        bool numbers = false, greyscale = false, smooth = false, stretch = false;
        int orientation = 0, copies = 1;
    } job;
    int64_t progresstotal = 0; // bytes of the encoded page
    static constexpr int64_t downloadlimit = 33554432; // bytes of a url source

    // The print dialog's choices, kept in the print settings file.
    static constexpr int sourcecount = 7, pagerangecount = 3;
    struct printchoices {
        bool number = false, greyscale = false, smooth = false, stretch = false, allframes = false, flipv = false,
             fliph = false, invert = false;
        int orientation = 0, copies = 1, source = 0, printer = 0, pagerange = 0, from = 1, to = 1;
        std::string printfromfile, printfromfolder, printfromurl;
    } choices;
    // The pages of the chosen source and the current one, as the page range last found them.
    int sourcepages = 1, currentpage = 0;
    static std::string printsettingsfile();
    void loadprintsettings();
    void saveprintsettings();
    bool printersavailable() const;
    std::string printerlabel(uint32_t address) const;
    bool ismultipage() const { return choices.source == 0 || choices.source == 5; }
    // Zero-based first and last page to print.
    void pagerange(int& first, int& last) const;
    // Every file of the chosen folder, full paths, sorted, one a line.
    void listfolderfiles(int& count, std::string& text) const;

    void refreshprinterlist();
    void refreshsourcelink();
    void refreshpagerange();
    // 0 resets the run, 1 runs one step of it (one page at most).
    void printstep(int start);
    void ondialogevent(tobjectex* control);
    // The 500 ms tick's print duties.
    void printtick();

    // The dialog, built on first use and kept until the service goes.
    tvirtualdlg* printwindow = nullptr;
    struct printcontrols {
        tvirtualdropliststatic *source = nullptr, *orientation = nullptr, *pagerange = nullptr, *from = nullptr,
                               *to = nullptr, *copies = nullptr;
        tvirtualcontrol* sourcelink = nullptr;
        tvirtuallist* printers = nullptr;
        std::array<tvirtualtick*, 8> ticks{};
        tvirtualcontrol *status = nullptr, *print = nullptr, *cancel = nullptr, *proxy = nullptr;
        tvirtualprogress* progress = nullptr;
    } ui;
    tobjectex* printcontent = nullptr;
    plat::bitmap* printpicture = nullptr;
    ttoolinfo target;             // the chosen printer's record for this run
    std::vector<int> listmap;     // printer list row to virtual printer record
    std::string targetline;       // the chosen row's text
    bool printpressed = false, printing = false, printdone = false, listguard = false, targetset = false;
    // Set while the service itself changes the dialog's lists, whose change events it ignores.
    bool dialogquiet = false;
    // How long the dialog stays off the screen before the screen is captured.
    int32_t screenrepaintms = 500;
    int runlastpage = 0; // the run's last page, zero-based

    // The print run's page counter and the download state (0 idle or running, 1 picture
    // loaded, 2 printed, negative: the complement of the failure's code).
    int pagecounter = 0, downloadstate = 0;
    // The done notice of both clients: failed pages go to the print error text, a download
    // into the page bitmap.
    void ondone(tclientredirect* client);

    // Proxy settings, reloaded at most every 30 s.
    bool useproxy = false, includelocal = false;
    std::string proxyaddress, proxyuser, proxypassword;
    static constexpr int64_t proxyreload = 30000 * msfixed;
    // Basic credentials by site key, for this run only.
    std::unique_ptr<tdynamicvars> sitecredentials;
    bool credentialsdialogopen = false;
    // The largest request body the web panel reads.
    static constexpr int32_t webpanelbodylimit = 65536;

    // The channels' ports; tests move them off the well-known numbers.
    std::string maintainerports = "22000", discoveryports = "21998";
    int printportlow = 22001, printporthigh = 22200, serviceportlow = 21501, serviceporthigh = 21700;

private:
    void buildprintdialog();
    void showchoices();
    void readchoices();
    void setprintcontrolsenabled(bool flag);
    void printstatus(const std::string& text);
    // The page image of the current step by source; false when nothing is to be printed now.
    bool acquirepage(std::string& error);
    bool acquireoffscreen(std::string& error);
    void numberpage();
    void upkeep();
    void runcycle();
    void sendrecords();
    void refreshnode(const char* name, int64_t& due, uint32_t& address, int32_t& port);
    bool maysendto(uint32_t address) const;
    void readprintersfile(bool force);
};

// The registered servers whose url is not empty.
int countonlineservers();

} // namespace tolvex
