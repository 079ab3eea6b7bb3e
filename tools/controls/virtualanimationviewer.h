// The chooser of one picture or animation file of a folder, normally one of the support folders
// "Files\Animations\", "Files\Pictures\" and "Files\Cursors\", with a live preview of the chosen
// file; its settings slot keeps the chosen file's path.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tvirtualbutton;
class tvirtuallist;
class tvirtualpagevsplit;

class tvirtualanimationviewer : public tvirtualpage {
public:
    // Larger files show no preview.
    static constexpr int64_t maxpreview = int64_t(64) << 20;

    tvirtualanimationviewer(tvirtualform* owner, const std::string& title);

    // Fields, in the designed order.
    std::string folderlabel;
    std::string listlabel;
    tvirtualbutton* preview = nullptr;
    tvirtuallist* list = nullptr;
    tvirtualcontrol* folderline = nullptr;
    tvirtualcontrol* namelink = nullptr;
    tvirtualcontrol *refreshlink = nullptr, *folderlink = nullptr, *animationslink = nullptr, *pictureslink = nullptr,
                    *cursorslink = nullptr;
    tvirtualpagevsplit* splitpage = nullptr;
    tvirtualcontrol* toolbar = nullptr;
    uint8_t supportonly = 0;
    uint8_t supportlinks = 1;

    void showsupportlinks(bool on);
    void setsupportonly(bool on);
    // The path's folder becomes the folder and its file name is selected.
    void setpath(const std::string& path);
    void setfolder(const std::string& path);
    // The folder shown, with a trailing backslash, made with its parents when it is missing and
    // the program may write; empty when none is set.
    std::string folder();
    // The folder followed by the selected name.
    std::string currentpath();
    // The list entry at the list's index above 0; empty for "(none)".
    std::string selectedname() const;
    void selectname(const std::string& name, bool rebuild = false);
    void rebuildlist();
    void loadselected();
    void updatecaptions();
    using tvirtualpage::click;
    void click(tobjectex* sender);

    void settingsnotify(int phase) override;
    void tick() override;

private:
    std::string folder_;
};

} // namespace tolvex
