// Lists of network contacts: named groups, each a text file in "Files\Contacts\" with one
// address a line, optionally followed by "=" and a name label. The page lists the groups,
// shows the chosen one in two columns, makes and edits groups, and fires its owner's connect
// event with the group's addresses at hand.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <string>

namespace tolvex {

class tvirtuallist;
class tvirtualpagevsplit;

class tvirtualcontacts : public tvirtualpage {
public:
    tvirtualcontacts(tvirtualform* owner, const std::string& title);

    std::string addresslist; // the shown group's addresses, one a line
    std::string grouptext;   // the shown group file's whole text
    tvirtuallist* grouplist = nullptr;
    tvirtuallist* contactlist = nullptr;
    tvirtualcontrol* newlink = nullptr;
    tvirtualcontrol* editlink = nullptr;
    tvirtualcontrol* copylink = nullptr;
    tvirtualcontrol* connectlink = nullptr;
    tvirtualcontrol* refreshlink = nullptr;
    tvirtualcontrol* folderlink = nullptr;
    tvirtualpagevsplit* split = nullptr;
    tnotifyevent onconnect;

    // The contacts folder with a trailing backslash.
    static std::string contactsfolder();
    // The selected group's file; empty without a selection.
    std::string groupfile();
    void loadgroups();
    void showcurrent();
    void newgroup();
    void editgroup();
    void updatelinks();
    void linkclicked(tobjectex* sender);
    // The chosen group's file name goes to the slot and is chosen again from it.
    void settingsnotify(int phase) override;
};

} // namespace tolvex
