// The setup wizard: five steps that install the program into the user's own data folder, with
// the installation records, a manifest of everything written, menu and desktop entries, the
// removal entry and the command link, then run the installed copy.
#pragma once

#include "core/containers/tdynamictext.h"
#include "shell/wizards/wizardactions.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tpageviewer;
class tvirtualbutton;

class tsetupdlg : public tvirtualpagevsplit {
public:
    explicit tsetupdlg(tvirtualform* owner);
    ~tsetupdlg() override;

    // The wizard as a page of the form's page set, at step 0; none without a page set.
    static tsetupdlg* create(tvirtualform* form, const std::string& caption);

    int32_t laststep = 4;
    int32_t step = 0;
    tdynamictext values, pagesources, fileset;
    tvirtualpagevsplit* innersplit = nullptr;
    tvirtualbutton *cancelbutton = nullptr, *backbutton = nullptr, *nextbutton = nullptr;
    tpageviewer *leftviewer = nullptr, *stepviewer = nullptr;
    std::string installfolder, recordsfolder, pictureelement;

    // Seams: the program bytes to install (empty: the running program file), the free bytes of
    // a folder's file system (fixed point), and the outside actions.
    std::string programbytes;
    std::function<int64_t(const std::string& folder)> freespace;
    twizardactions actions;
    // What the last installation left: the command link was taken by a file of the user.
    bool linkleft = false;
    std::string lasterror;
    // What the running installation made, for the manifest.
    std::vector<std::string> createdfolders, writtenfiles;

    void prepare();
    void pagecommand(tpageviewer* viewer, std::string& text);
    void buttonclick(tobjectex* sender);
    void showstep(int n);
    bool install();
    void takeformvalues();
    std::string panemarkup(const std::string& name);
    std::string expandvariables(const std::string& markup);
    // Whether setup may write the path: inside the install folder's maker folder, or a program
    // file directly in the install folder.
    bool maywritefile(const std::string& path);

private:
    void build(const std::string& caption);
    void setbuttons();
    bool writefile(const std::string& path, std::string data, std::string& error);
    bool makefolders(const std::string& folder, std::string& error);
    void makeentry(const std::string& folder, const std::string& program, const std::string& record);
    void makecommandlink(const std::string& program);
};

} // namespace tolvex
