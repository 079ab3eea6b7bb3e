// The two viewers of the program's help markup: the help viewer cuts a help text into numbered
// topics with an index, the status viewer shows a short panel. Each turns its text into a page
// through the viewer's text filter before the page is parsed.
#pragma once

#include "pageviewer/viewer/pageviewer.h"

#include <string>

namespace tolvex {

// Links in a line of help text: "http://" addresses open in a viewer ("uc.view?"), drive paths
// with their program ("uc.run?"). Tag text is left alone.
std::string autolinktext(const std::string& line);
std::string autolinktext2(const std::string& line);

class tpageviewerhelp : public tpageviewer {
public:
    tpageviewerhelp(tvirtualform* owner, const std::string& helptitle, const std::string& helptext,
                    tvirtualcontrol* tabbedhost);
    static tpageviewerhelp* create(tvirtualform* owner, const std::string& helptitle, const std::string& helptext,
                                   tvirtualcontrol* tabbedhost);

    std::string helptitle;
    // The text filter: the help text in, the page out; nothing while generated is clear.
    virtual void makehtml(tpageviewer* viewer, std::string& text);
};

class tpageviewerstatus : public tpageviewer {
public:
    tpageviewerstatus(tvirtualform* owner, const std::string& text, tvirtualcontrol* tabbedhost);
    static tpageviewerstatus* create(tvirtualform* owner, const std::string& text, tvirtualcontrol* tabbedhost);

    virtual void makehtml(tpageviewer* viewer, std::string& text);
};

} // namespace tolvex
