#include "toolkit/factory/controlfactory.h"

#include "clock/controls/virtualhelp.h"
#include "core/general/textroutines.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

template <class T> tvirtualcontrol* make(tvirtualform* form) {
    return tvirtualcontrol::create<T>(form);
}

struct factoryrow {
    const char* keyword;
    tvirtualcontrol* (*make)(tvirtualform*);
};

constexpr factoryrow rows[] = {
    {"PAGE", &make<tvirtualpage>},         {"PANEL", &make<tvirtualpanel>},
    {"HEADER", &make<tvirtualheader>},     {"HEAD", &make<tvirtualhead>},
    {"HELP", &make<tvirtualhelp>},         {"SCROLLBAR", &make<tvirtualscrollbar>},
    {"MENUITEM", &make<tvirtualmenuitem>}, {"BASELIST", &make<tvirtualbaselist>},
    {"LIST", &make<tvirtuallist>},         {"LISTB", &make<tvirtuallist>},
};

} // namespace

tvirtualcontrol* makecontrol(tvirtualform* form, const std::string& keyword) {
    const std::string key = uppercase(keyword);
    for (const factoryrow& row : rows)
        if (key == row.keyword) return row.make(form);
    return nullptr;
}

} // namespace tolvex
