// The folder navigation panel: a toolbar row (previous, next, favourites, menu, refresh) over
// one list that shows either the drives and special folders, or for a folder a home row, one
// row per level of its path, its sub-folders and the files that pass the masks. It keeps a
// history of visited folders, has a menu of navigation, clipboard and copy commands, accepts
// dropped files and tells its owner through events when a file is chosen or opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtuallist;
class tvirtualbutton;
class tsystemimages;
class tpopmenu;

class tvirtualnav : public tvirtualpage {
public:
    explicit tvirtualnav(tvirtualform* owner);
    ~tvirtualnav() override;

    // Menu tags the panel handles itself.
    enum : int32_t {
        cmdhome = 100,
        cmdrefresh = 101,
        cmdback = 102,
        cmdforward = 103,
        cmdshowfolder = 104,
        cmdsendone = 110,
        cmdsendselection = 111,
        cmdbase64 = 112,
        cmdbase64k = 113,
        cmdcopynames = 114,
        cmdrunlink = 151,
        cmdopennew = 160,
        cmdnewwindow = 161,
    };
    // Above this many history entries the tick drops 100 older ones.
    static constexpr int historylimit = 1000;

    // Fields, in the designed order.
    std::unique_ptr<tsystemimages> icons; // home, folder and file icons only
    tvirtuallist* list = nullptr;
    tvirtualcontrol* toolbar = nullptr;
    tvirtualbutton *previous = nullptr, *next = nullptr, *fav = nullptr, *menulink = nullptr, *refreshlink = nullptr;
    // Per row: the full path of a folder-like row, the bare name of a file row.
    std::vector<std::string> paths;
    std::vector<int32_t> indents;
    std::vector<uint8_t> folderlike;
    // Below 0: the private set's icon -1 - n; else the global set's.
    std::vector<int32_t> iconindexes;
    int32_t rowcount = 0;
    int32_t firstfile = 0;                      // the number of folder-like rows
    std::string currentfolder, requestedfolder; // empty: the drives level
    std::string includemasks = "*", excludemasks;
    std::string lastfolder = "C:\\"; // last used by the send commands
    // Each entry: the row as 4 bytes, low byte first, then the folder.
    std::vector<std::string> history;
    int32_t historyposition = 0;
    int32_t rowtoselect = 0;
    uint8_t inhistory = 0, rebuilding = 0, folderfilter = 0, showfolders = 1, showfiles = 1, historyon = 1,
            showmenulink = 1, showtoolbar = 1;
    int32_t foldercount = 0, filecount = 0;
    tpopmenu* menu = nullptr; // while it is open

    // Events.
    tnotifyevent onrebuilt, onopen, onfilechosen, onrowclicked;
    // Called with the menu text to add entries (a separator is already there).
    std::function<void(tvirtualnav*, std::string& menu)> onmenuextension;
    // Every tag the panel does not handle itself, 0 when nothing was picked.
    std::function<void(tvirtualnav*, int32_t tag)> onmenucommand;

    void refresh() { rebuild(true); }
    void rebuild(bool reselect);
    int itemindex() const;
    void setitemindex(int row);
    int selstart() const;
    int selcount() const;
    void setmultiselect(bool flag);
    void selectall();
    std::string itemcaption(int row) const;
    std::string itempath(int row) const;
    bool isfile(int row) const;
    bool isfolderlike(int row) const;
    void showmenu();
    void back();
    void forward();
    // Runs a menu command by its tag.
    void command(int32_t tag);

    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void tick() override;

    bool showfolder(const std::string& path) const;
    void recordhistory(int row, std::string folder);
    void gohistory();
    void updatetoolbar();
    // The folder of a history entry and its row.
    static std::string historyfolder(const std::string& entry);
    static int historyrow(const std::string& entry);

    void copyfilenames(bool fullpaths);
    void copybase64(int linelength);
    void sendone();
    void sendselection();

private:
    bool validrow(int row) const { return !rebuilding && row >= 0 && row < rowcount; }
    void addrow(const std::string& text, const std::string& path, int indent, bool isfolder, int icon);
    void linkclick(tobjectex* sender);
    void listclick(tobjectex* sender);
    void openitem(tobjectex* sender);
    void listmenu(tobjectex* sender);
    void favourite();
    std::vector<std::string> texts_;
};

} // namespace tolvex
