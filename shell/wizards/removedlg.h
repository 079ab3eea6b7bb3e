// The removal wizard: three steps that take off what setup or the launcher menu put on the
// computer. An installation is removed by its manifest, line by line after each line was
// checked; the user's settings and files stay unless the remove-content option is ticked.
#pragma once

#include "shell/wizards/wizardpage.h"

#include <string>
#include <vector>

namespace tolvex {

class tremovedlg : public twizardpage {
public:
    explicit tremovedlg(tvirtualform* owner);
    ~tremovedlg() override;

    static tremovedlg* create(tvirtualform* form, const std::string& caption);

    std::vector<std::string> programfiles;
    std::string installfolder, basefolder, supportfolder, recordsfolder;
    // Manifest lines that were refused, with the last removal.
    std::vector<std::string> refused;
    std::string lasterror;

    void prepare();
    void buttonclick(tobjectex* sender) override;
    bool remove();
    void removeshortcuts(const std::string& programfile);
    bool maydelete(const std::string& path);
    static bool inscratchfolder(const std::string& path);
    bool isprogramfile(const std::string& path);
    void takeformvalues() override;
    std::string panemarkup(const std::string& name) override;
    std::string expandvariables(const std::string& markup);
    // Whether the manifest line may be deleted: inside the install folder, an entry the records
    // name in the desktop's folders, or the command link while it points to the installed program.
    bool maydeleterecorded(const std::string& line, const std::vector<std::string>& entries);

protected:
    void nextcaption(std::string& caption, std::string& hint, int& backlast) override;
    std::string pagecaption() override;

private:
    void build(const std::string& caption);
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
