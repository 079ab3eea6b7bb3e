// The removal wizard: three steps that take off what setup or the launcher menu put on the
// computer. An installation is removed by its manifest, line by line after each line was
// checked; the user's settings and files stay unless the remove-content option is ticked.
#pragma once

#include "core/containers/tdynamictext.h"
#include "shell/wizards/wizardactions.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <string>
#include <vector>

namespace tolvex {

class tpageviewer;
class tvirtualbutton;

class tremovedlg : public tvirtualpagevsplit {
public:
    explicit tremovedlg(tvirtualform* owner);
    ~tremovedlg() override;

    static tremovedlg* create(tvirtualform* form, const std::string& caption);

    int32_t laststep = 2;
    int32_t step = 0;
    tdynamictext values, pagesources;
    std::vector<std::string> programfiles;
    tvirtualpagevsplit* innersplit = nullptr;
    tvirtualbutton *cancelbutton = nullptr, *backbutton = nullptr, *nextbutton = nullptr;
    tpageviewer *leftviewer = nullptr, *stepviewer = nullptr;
    std::string installfolder, basefolder, supportfolder, recordsfolder, pictureelement;
    twizardactions actions;
    // Manifest lines that were refused, with the last removal.
    std::vector<std::string> refused;
    std::string lasterror;

    void prepare();
    void buttonclick(tobjectex* sender);
    void showstep(int n);
    bool remove();
    void removeshortcuts(const std::string& programfile);
    bool maydelete(const std::string& path);
    static bool inscratchfolder(const std::string& path);
    bool isprogramfile(const std::string& path);
    void takeformvalues();
    std::string panemarkup(const std::string& name);
    std::string expandvariables(const std::string& markup);
    // Whether the manifest line may be deleted: inside the install folder, an entry the records
    // name in the desktop's folders, or the command link while it points to the installed program.
    bool maydeleterecorded(const std::string& line, const std::vector<std::string>& entries);

private:
    void build(const std::string& caption);
    void setbuttons();
    std::vector<std::string> recordedentries();
    bool removebymanifest(std::string& error);
    bool removecontent(std::string& error);
};

// Whether a folder holds an installation of its own (its records hold "installed.ini").
bool isinstallation(const std::string& folder);
// Folders a recursive removal never starts at: the drive root, the home folder and the XDG
// base folders themselves, and the scratch folder.
bool isprotectedfolder(const std::string& folder);

} // namespace tolvex
