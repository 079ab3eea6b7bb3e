// The server panel page made by the keyword "PANELSERVER". Not built yet: a plain page that
// takes its caption when made.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualpanelserver : public tvirtualpage {
public:
    tvirtualpanelserver(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) { setcaption(title); }
};

} // namespace tolvex
