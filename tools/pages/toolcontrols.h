// The controls of the built-in tools that pages make by keyword.
#pragma once

#include "toolkit/pages/virtualpage.h"
#include "tools/controls/virtualanimationviewer.h"
#include "tools/controls/virtualcontacts.h"
#include "tools/controls/virtualfile.h"
#include "tools/controls/virtualfilelist.h"
#include "tools/controls/virtualpath.h"
#include "tools/controls/virtualtexture.h"
#include "tools/controls/virtualtile.h"
#include "tools/schemes/virtualschemes.h"
#include "tools/sysinfo/virtualsysinfo.h"
