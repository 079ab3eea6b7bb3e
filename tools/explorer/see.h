// The document explorer: folders and documents listed in a navigation viewer on the left, the
// chosen document on the right, plain-text documents enhanced into readable pages; the current
// document, its folder or both saved as a standalone document program.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tvirtuallink;
class tvirtualpagevsplit;

class tsee : public ttoolpage {
public:
    enum : int32_t { tagdocumentonly = 500, tagdocumentandfolders = 501, tagfolders = 502 };
    // Slots from sysptr.
    enum : int { slotenhance = 0, slotinclude = 1, slotincludemask = 2, slotexclude = 3, slotexcludemask = 4,
                 slotsizes = 5, slotnavigation = 6 };

    tsee(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~tsee() override;
    static tsee* create(tvirtualform* form, int slot, const std::string& title, const std::string& icon);

    int64_t nexttoolbarupdate = 0;
    tvirtualpagevsplit* split = nullptr;
    int32_t navigationpercent = 30;
    bool documentmode = false, saveoffered = true, started = false, enhance = false;
    int32_t lastnavigationloads = 0, lastnavigationopens = 0, lastdocumentloads = 0;
    tpageviewer *navigation = nullptr, *document = nullptr;
    tvirtuallink *homefolderlink = nullptr, *fullscreenlink = nullptr, *navlink = nullptr, *refreshlink = nullptr,
                 *findlink = nullptr, *editlink = nullptr, *savelink = nullptr, *previouslink = nullptr,
                 *nextlink = nullptr, *previousmarklink = nullptr, *nextmarklink = nullptr, *menulink = nullptr,
                 *marklink = nullptr, *previouspagelink = nullptr, *nextpagelink = nullptr;
    std::string lastprogramfile;
    // The start folder given on the command line (empty: the stored place).
    std::string argumentfolder;
    // Stands in for the running program's bytes when set (tests).
    std::string programbytes;

    void setdocumentmode(bool on);
    void tick() override;
    void onbutton(tobjectex* sender) override;
    void updatetoolbar();
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void settingsnotify(int phase) override;
    // Phase 3: the masks and flags from the slots; whether any changed.
    bool applysettings();

    // The save menu's places: the navigation's folder and the shown document in it, each empty
    // when it does not exist.
    void saveplaces(std::string& folder, std::string& documentpath) const;
    std::string savemenu();
    void savecommand(int32_t tag);
    // Writes the standalone program for the menu entry to the file.
    bool writestandalone(const std::string& path, int32_t tag, std::string& error);

    // The document viewer's conversion of a plain text, while enhance is on.
    void enhancetext(std::string& text) const;
    // The enhanced page of a document's text, its folder listed with the navigation's masks.
    static std::string enhancedpage(const std::string& text, const std::string& documentpath,
                                    const std::string& includemasks, const std::string& excludemasks);
    // The snippet names of the two places.
    std::string foldersnippet() const;
    std::string urlsnippet() const;

private:
    void button(tobjectex* sender);
    void openpayload();
    std::string slottext(int offset) const;
    bool slotflag(int offset) const;
};

} // namespace tolvex
