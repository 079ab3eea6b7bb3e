// The image browser: drives and folders on the left, the thumbnail grid of the chosen folder on
// the right, and a toolbar that opens, prints, copies and saves the selected picture. Started by
// another instance (hosted) its "open" sends the picture back instead of opening it.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tpopmenu;
class tvirtualgrid;
class tvirtuallink;
class tvirtualnav;
class tvirtualpagevsplit;
class tvirtualthumbnails;

class tvirtualbrowsernails : public ttoolpage {
public:
    static constexpr int panelwidth = 250;
    enum : int32_t {
        tagascending = 100,
        tagdescending = 101,
        tagsortbyname = 110,
        tagresample = 120,
        tagondemand = 121,
        tagtodisk = 122,
    };

    tvirtualbrowsernails(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~tvirtualbrowsernails() override;
    static tvirtualbrowsernails* create(tvirtualform* form, const std::string& icon, const std::string& caption,
                                        int slot);

    tpopmenu* settingsmenu = nullptr;
    tvirtualnav* nav = nullptr;
    int32_t panelsplitsize = -panelwidth;
    std::string savename;
    std::string rememberedfolder;
    tvirtuallink *settingslink = nullptr, *navlink = nullptr, *saveaslink = nullptr, *fullscreenlink = nullptr,
                 *openlink = nullptr, *printlink = nullptr, *copylink = nullptr, *explorelink = nullptr,
                 *refreshlink = nullptr, *favlink = nullptr;
    uint8_t openresult = 0;
    int64_t nextstatustime = 0;
    tvirtualpagevsplit* split = nullptr;
    tvirtualthumbnails* grid = nullptr;
    std::function<bool()> openhandler;

    // Replaceable for tests: the host link, the desktop's opener, the printer and the question.
    std::function<bool(const std::string&)> hostsender;
    std::function<bool(const std::string&)> opener;
    std::function<bool(const std::string&)> printer;
    std::function<bool(const std::string&)> asker;

    std::string currentfile() const;
    void settingsnotify(int phase) override;
    void tick() override;
    void onbutton(tobjectex* sender) override;
    void click(tobjectex* sender);
    void folderrebuilt(tobjectex* sender);
    void opencurrent(tobjectex* sender = nullptr);
    bool sendopen();
    bool shellopenfile();
    void settingsmenushow();
    void menucommand(int32_t tag);
    std::string settingsmenutext();
    void setpanelshown(bool shown);
    void updatelinks();

    std::string statedefaults() const override;
    void applystate(tdynamictext& state) override;
    void storestate(tdynamictext& state) override;
};

} // namespace tolvex
