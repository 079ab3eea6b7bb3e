// The tabbed web browser: a tab of the main window holding up to 100 page viewers as pages of an
// inner tab set, an index of the open pages on the left with their icons and captions, a toolbar
// and a page menu. Each viewer knows the browser as its tabbed host and hands it its caption and
// icon; the browser reads them on its tick.
#pragma once

#include "pageviewer/viewer/pageviewer.h"
#include "pageviewer/viewer/tabbedviewers.h"
#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class tbitmapenhanced;
class tvirtualbaselist;
class tvirtualbitmap;
class tvirtualimage;
class tvirtualpages;
class tvirtualpagevsplit;
class tpopmenu;

class tpageviewers : public tvirtualpage, public ttabbedviewers {
public:
    static constexpr int maxpages = 100;
    static constexpr int iconside = 20;

    tpageviewers(tvirtualform* owner, const std::string& icon, const std::string& caption);
    ~tpageviewers() override;
    // The browser as a new tab of the form's page set.
    static tpageviewers* create(tvirtualform* form, const std::string& icon, const std::string& caption);

    // Fields, in the designed order (the tab button is the page's own).
    tvirtualpagevsplit* split = nullptr;
    tvirtualpages* pages = nullptr; // the viewers; its tab row is hidden
    uint8_t pagelimit = maxpages;
    int32_t indexwidth = 30; // percent of the split the index takes while shown
    int32_t tabidcounter = 0;
    tvirtualbaselist* index = nullptr;
    int64_t nextstaterefresh = 0; // fixed-point ms of the tick clock
    std::vector<std::string> captions;
    std::vector<int32_t> slotids;               // the tab id of each slot, 0 for a free one
    std::unique_ptr<tbitmapenhanced> iconstrip; // one 20 x 20 cell per slot, slot k at x = 20k
    std::unique_ptr<tvirtualbitmap> iconlist;   // the strip as the index's image list
    std::string untitledcaption;
    tvirtualcontrol *previouslink = nullptr, *nextlink = nullptr, *navigationlink = nullptr, *newlink = nullptr,
                    *fullscreenlink = nullptr, *pastelink = nullptr, *closelink = nullptr, *menulink = nullptr;
    tpopmenu* pagepop = nullptr; // only while the page menu shows
    bool indexchanged = false;
    bool offerbookmarks = true;
    // Copied from the framework by the program; nothing reads it here.
    bool canwrite = false;

    // False at the limit; else a new viewer, selected when asked, opening the address when given.
    bool newpage(const std::string& address, bool select) override;
    tpageviewer* currentviewer() const;
    tpageviewer* current() override { return currentviewer(); }
    tpageviewer* page(int index) override { return viewerat(index); }
    int count() override { return pagecount(); }
    tpageviewer* viewerat(int i) const;
    int pagecount() const;
    int currentindex() const;
    // Closes the current page, after asking when confirm is set.
    void closecurrent(bool confirm);
    // A new selected page on a file or address; an internet shortcut file opens its address.
    void onopenitem(const std::string& name);

    void tick() override;
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    // Shows the index (split at the index width, focus on it) or hides it (focus on the page).
    void shownavigation(bool show);
    bool navigationshown() const { return navigationon; }
    void updatestates();
    // Takes the captions and icons the viewers changed into the slots and the strip.
    void refreshindex();
    // The slot of a tab id, -1 for none.
    int slotof(int32_t id) const;
    // A free slot given the next tab id: that id, -1 when no slot is free.
    int32_t allocslot();
    int32_t nextid();
    void itemcaption(int line, std::string& text) const;
    void itemimage(int line, int& cell, tvirtualimage*& image) const;
    // Opens a new page for each non-empty line of the text, at most maxlines lines; the first
    // refusal ends the run. The number of pages opened.
    int openlines(const std::string& text, size_t maxlines, bool select);

    void onlinkclick(tobjectex* sender);
    void onrightclick(tobjectex* sender);
    // The page menu, only when none is open.
    void pagemenu();
    void pagemenuentries(std::vector<tpageviewer::tmenuentry>& out);
    void pagemenuaction(int32_t tag);
    // Tests may pick a tag instead of the pop-up.
    std::function<int32_t(const std::vector<tpageviewer::tmenuentry>&)> pickmenu;

private:
    bool navigationon = true;
    // Puts the entry's page in front and the index's cursor on it.
    void selectentry(int line);
    void closeall();
};

} // namespace tolvex
