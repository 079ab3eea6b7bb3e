// The window toolkit services; bare until the toolkit fills them in.
#pragma once

#include "core/services/rootobject.h"
#include "toolkit/dialogs/urldlg.h"
#include "toolkit/draws/listrow.h"
#include "toolkit/fonts/fonts.h"
#include "toolkit/icons/systemimages.h"
#include "toolkit/menus/menus.h"

namespace tolvex {

class tdraws : public trootobject {
public:
    // paintlistrow with the service's argument order; flag bit value 1 is selected.
    void drawrow(tvirtualcontrol* control, plat::canvas* canvas, const trownumberhandler& rownumber,
                 const trowiconhandler& rowicon, const trowtexthandler& rowtext, uint8_t flags, const plat::rect& r,
                 int row);
};

} // namespace tolvex
