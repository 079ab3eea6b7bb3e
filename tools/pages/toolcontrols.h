// The controls of the built-in tools that pages make by keyword. Those not built yet are plain
// pages of their class that keep what the factory hands them.
#pragma once

#include "toolkit/pages/virtualpage.h"
#include "tools/controls/virtualcontacts.h"
#include "tools/controls/virtualfile.h"
#include "tools/controls/virtualfilelist.h"
#include "tools/controls/virtualpath.h"
#include "tools/controls/virtualtexture.h"
#include "tools/controls/virtualtile.h"
#include "tools/schemes/virtualschemes.h"
#include "tools/sysinfo/virtualsysinfo.h"

#include <cstdint>
#include <string>

namespace tolvex {

// The support-folder browser. Its list and preview are not built yet: it keeps the path it is
// opened on, and the selected name is that path's file when the file exists.
class tvirtualanimationviewer : public tvirtualpage {
public:
    tvirtualanimationviewer(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) { setcaption(title); }
    uint8_t supportlinks = 1, supportonly = 0;
    void showsupportlinks(bool on) { supportlinks = on ? 1 : 0; }
    void setsupportonly(bool on) { supportonly = on ? 1 : 0; }
    // The folder part becomes the folder; the file name part is selected.
    void setpath(const std::string& path);
    // Selects the name's file-name part in the folder; none when there is no such file.
    void selectname(const std::string& name);
    std::string folder() const { return folder_; }
    std::string selectedname() const { return selected_; }

private:
    std::string folder_, selected_;
};

} // namespace tolvex
