// The controls of the built-in tools that pages make by keyword. The tools are not built yet:
// each is a plain page of its class that keeps what the factory hands it.
#pragma once

#include "toolkit/pages/virtualpage.h"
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

class tvirtualfilelist : public tvirtualpage {
public:
    tvirtualfilelist(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) { setcaption(title); }
    std::string filter;
    void setfilter(const std::string& text) { filter = text; }
};

class tvirtualcontacts : public tvirtualpage {
public:
    tvirtualcontacts(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) { setcaption(title); }
};

class tvirtualpath : public tvirtualpage {
public:
    explicit tvirtualpath(tvirtualform* owner) : tvirtualpage(owner) {}
};

class tvirtualtexture : public tvirtualpage {
public:
    explicit tvirtualtexture(tvirtualform* owner) : tvirtualpage(owner) {}
};

class tvirtualfile : public tvirtualpage {
public:
    explicit tvirtualfile(tvirtualform* owner) : tvirtualpage(owner) {}
    std::string filetext;
};

class tvirtualtile : public tvirtualpage {
public:
    tvirtualtile(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) { setcaption(title); }
};

} // namespace tolvex
