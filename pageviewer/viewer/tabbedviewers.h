// What the shell asks of a tabbed host of page viewers (the tabbed browser page implements it):
// its viewers and new tabs. A viewer's tabhost is such a host when it lives in one.
#pragma once

#include <string>

namespace tolvex {

class tpageviewer;

class ttabbedviewers {
public:
    virtual ~ttabbedviewers() = default;
    // The viewer of the selected tab, or none.
    virtual tpageviewer* current() = 0;
    // The viewer of the n-th tab (from 0), or none.
    virtual tpageviewer* page(int index) = 0;
    virtual int count() = 0;
    // Opens the address in a new tab, selected or not; false when no tab could be added.
    virtual bool newpage(const std::string& address, bool select) = 0;
};

} // namespace tolvex
