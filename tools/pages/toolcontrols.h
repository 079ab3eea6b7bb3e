// The controls of the built-in tools that pages make by keyword. Those not built yet are plain
// pages of their class that keep what the factory hands them.
#pragma once

#include "toolkit/pages/virtualpage.h"
#include "tools/controls/virtualanimationviewer.h"
#include "tools/controls/virtualcontacts.h"
#include "tools/controls/virtualfile.h"
#include "tools/controls/virtualfilelist.h"
#include "tools/controls/virtualpath.h"
#include "tools/controls/virtualtexture.h"
#include "tools/controls/virtualtile.h"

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

} // namespace tolvex
