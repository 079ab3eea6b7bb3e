// The program guide: one page listing the catalogue's available built-in programs with their
// icon, title, version, release date, command line, help link and description. A click on a
// program starts it as a new instance.
#pragma once

#include "tools/pages/toolpage.h"

#include <string>

namespace tolvex {

class tprogramguide : public ttoolpage {
public:
    tprogramguide(tvirtualform* owner, const std::string& icon, const std::string& caption);
    static tprogramguide* create(tvirtualform* form, const std::string& icon, const std::string& caption);

    // The guide's page for the catalogue as it is now.
    static std::string guidemarkup();
    // "01FEB2012" as "01-Feb-2012"; an empty date as "-".
    static std::string guidedate(const std::string& date);
    // "switch=" and "help=" with a switch the catalogue lists as available ("help=" also
    // empty); anything else does nothing.
    void oncommand(const std::string& command) override;
};

} // namespace tolvex
