// The favourite folders panel beside the file viewer of the program's file dialogs: the user's
// list of folders as a page of links that point the dialog's viewer at them.
#pragma once

#include "pageviewer/viewer/pageviewer.h"

#include <string>

namespace tolvex {

class tpageviewerfavs : public tpageviewer {
public:
    tpageviewerfavs(tvirtualform* owner, tpageviewer* files, tvirtualcontrol* host = nullptr);

    tpageviewer* fileviewer = nullptr;

    void buildpage(std::string& out) const;
    // A command of the panel's page: "add", "edit" or a folder line.
    void command(const std::string& text);
    void showpage();
};

} // namespace tolvex
