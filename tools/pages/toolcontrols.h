// The controls of the built-in tools that pages make by keyword. The tools are not built yet:
// each is a plain page of its class that keeps what the factory hands it.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

// The options and information page.
class tvirtualsysinfo : public tvirtualpage {
public:
    explicit tvirtualsysinfo(tvirtualform* owner) : tvirtualpage(owner) {}
};

// Keeps scheme files of the settings store's scheme text.
class tvirtualschemes : public tvirtualpage {
public:
    explicit tvirtualschemes(tvirtualform* owner) : tvirtualpage(owner) {}
};

class tvirtualanimationviewer : public tvirtualpage {
public:
    tvirtualanimationviewer(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) { setcaption(title); }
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
