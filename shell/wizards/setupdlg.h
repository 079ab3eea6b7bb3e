// The setup wizard: five steps that install the program into the user's own data folder, with
// the installation records, a manifest of everything written, menu and desktop entries, the
// removal entry and the command link, then run the installed copy.
#pragma once

#include "shell/wizards/wizardpage.h"

#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tsetupdlg : public twizardpage {
public:
    explicit tsetupdlg(tvirtualform* owner);
    ~tsetupdlg() override;

    // The wizard as a page of the form's page set, at step 0; none without a page set.
    static tsetupdlg* create(tvirtualform* form, const std::string& caption);

    tdynamictext fileset;
    std::string installfolder, recordsfolder;

    // Seams: the program bytes to install (empty: the running program file), the free bytes of
    // a folder's file system (fixed point), and the outside actions.
    std::string programbytes;
    std::function<int64_t(const std::string& folder)> freespace;
    // What the last installation left: the command link was taken by a file of the user.
    bool linkleft = false;
    std::string lasterror;
    // What the running installation made, for the manifest.
    std::vector<std::string> createdfolders, writtenfiles;

    void prepare();
    void pagecommand(tpageviewer* viewer, std::string& text);
    void buttonclick(tobjectex* sender) override;
    bool install();
    void takeformvalues() override;
    std::string panemarkup(const std::string& name) override;
    std::string expandvariables(const std::string& markup);
    // Whether setup may write the path: inside the install folder's maker folder, or a program
    // file directly in the install folder.
    bool maywritefile(const std::string& path);

protected:
    void nextcaption(std::string& caption, std::string& hint, int& backlast) override;
    std::string pagecaption() override;

private:
    void build(const std::string& caption);
    bool writefile(const std::string& path, std::string data, std::string& error);
    bool makefolders(const std::string& folder, std::string& error);
    void makeentry(const std::string& folder, const std::string& program, const std::string& record);
    void makecommandlink(const std::string& program);
};

} // namespace tolvex
