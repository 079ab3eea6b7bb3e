// The window toolkit services; bare until the toolkit fills them in.
#pragma once

#include "core/services/rootobject.h"
#include "toolkit/fonts/fonts.h"
#include "toolkit/icons/systemimages.h"
#include "toolkit/menus/menus.h"

namespace tolvex {

class turldlg : public trootobject {};

class tdraws : public trootobject {};

} // namespace tolvex
