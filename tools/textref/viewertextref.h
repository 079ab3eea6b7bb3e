// The text reference library: the plain-text documents of one home folder shown as pages in an
// embedded viewer, with headings and bulleted lines, links between documents wherever one names
// another, the home folder's pictures inline and an information line; a home page lists them.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

class tvirtuallink;

class tviewertextref : public ttoolpage {
public:
    enum : int32_t {
        taghomefolder = 200,
        tagexcludemask = 201,
        tagheader = 220,
        tagfooter = 221,
        tagnoformat = 230,
        tagautoformat = 231,
        tagforceformat = 232
    };
    // The documents and pictures of the home folder, each list longest name first. Documents
    // keep their file name; stems are the names without extension, as they are linked.
    struct library {
        std::vector<std::string> documents, stems, pictures;
    };

    tviewertextref(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~tviewertextref() override;
    static tviewertextref* create(tvirtualform* form, int slot, const std::string& title, const std::string& icon);

    std::string homefolder, file, excludemask;
    // The switch argument's folder: the home folder of every page while set.
    std::string argumentfolder;
    // The state's own "folder", written back unchanged while the argument rules.
    std::string storedfolder;
    bool showheader = true, showfooter = true;
    uint8_t format = 1;
    bool refreshpending = false, historypending = false;
    tvirtuallink *fullscreenlink = nullptr, *homelink = nullptr, *previouslink = nullptr, *nextlink = nullptr,
                 *newlink = nullptr, *editlink = nullptr, *directeditlink = nullptr, *deletelink = nullptr,
                 *copylink = nullptr, *findlink = nullptr, *printlink = nullptr, *settingslink = nullptr,
                 *backuplink = nullptr, *explorelink = nullptr, *refreshlink = nullptr;

    std::string statedefaults() const override;
    void applystate(tdynamictext& state) override;
    void storestate(tdynamictext& state) override;
    void oncommand(const std::string& command) override;
    void onbutton(tobjectex* sender) override;
    void tick() override;

    // Renders the current file (the home page when it is none) and opens it, as a new history
    // entry or in place.
    void renderandopen(bool inplace);
    // Steps the viewer's history back or forward and has the tick show that entry in place.
    void historymove(bool back);
    std::string settingsmenu();
    void menucommand(int32_t tag);
    void newdocument();
    void deletedocument();
    void directedit();
    void backup();
    // Enables the toolbar's entries by the pending work, the drive and the shown document.
    void updatetoolbar();

    // The page markup of the raw document text, and of the home page.
    std::string documentpage(const std::string& raw) const;
    std::string homepage() const;
    library librarylists() const;
    static library librarylists(const std::string& home, const std::string& excludemask);
    // One line with every mention of a picture or document name replaced by the picture or a
    // link to the document.
    static std::string linkline(const std::string& line, const library& names, const std::string& home);
    // The pages of a word count: words / 362 with one decimal, cut.
    static std::string pagestext(int words);
    std::string infoline(const std::string& raw) const;
    // "<html>..." around the lines, with the header and footer given.
    std::string pageframe(const std::string& header, const std::string& lines, const std::string& footer) const;

private:
    void button(tobjectex* sender);
    bool documentshown() const;
};

} // namespace tolvex
