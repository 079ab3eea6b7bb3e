// The web error content service: the HTML pages the program's servers send with an error
// status. They hold the scheme's page colours and the server signature, so they are built
// again whenever the appearance is reloaded.
#pragma once

#include <map>
#include <string>

#include "core/services/rootobject.h"

namespace tolvex {

class twec : public trootobject {
public:
    void create() override;

    // The stored page of 400, 401, 403, 404, 405, 416, 504 or 910; false and empty otherwise.
    bool pagefor(int status, std::string& page) const;
    bool errorpage(int status, std::string& page) const { return pagefor(status, page); }
    void buildpages();
    void rebuildpages() { buildpages(); }
    // The code's first three digits are the status, the rest a sub-code after "." (4031 is
    // "403.1"); detail and message are markup-escaped.
    static std::string buildpage(int code, const std::string& protocol, const std::string& message,
                                 const std::string& detail);
    // The link line the page footer would carry; nothing sets its address, so it is empty.
    static void linkline(std::string& text) { text.clear(); }
    static void hiddenlink(std::string& text) { linkline(text); }

private:
    std::map<int, std::string> pages_;
};

} // namespace tolvex
