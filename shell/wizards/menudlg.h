// The launcher menu: the page a first plain start shows instead of the clock. It offers to place
// the program in the menu, to make it portable, to install it, to try it, the built-in programs,
// the help and the maker's site.
#pragma once

#include "core/containers/tdynamictext.h"
#include "shell/wizards/wizardactions.h"
#include "toolkit/pages/virtualpage.h"

#include <string>

namespace tolvex {

class tpageviewer;

class tmenudlg : public tvirtualpage {
public:
    explicit tmenudlg(tvirtualform* owner);
    ~tmenudlg() override;

    static tmenudlg* create(tvirtualform* form, const std::string& caption);

    int32_t laststep = 4;
    int32_t step = 0;
    tdynamictext values, unused1, unused2;
    tpageviewer* viewer = nullptr;
    std::string pictureelement;
    // Seams: the running program file (empty: the real one), whether it has help, and the
    // outside actions; runinstance starts another instance with a switch and argument.
    std::string programfile;
    int8_t hashelp = -1; // -1: ask the catalogue
    twizardactions actions;
    std::function<void(const std::string& programswitch, const std::string& argument)> runinstance;

    void refresh();
    void command(tpageviewer* sender, std::string& text);
    std::string entriestext();
    std::string markup();
    std::string expandvariables(const std::string& text);
    // The marker that makes the program file portable, and the menu copy's place.
    static std::string portablemarker(const std::string& programfile);
    static std::string menucopy();

private:
    void build();
    bool placeinmenu(std::string& error);
    bool makeportable(std::string& error);
    std::string runningfile() const;
};

} // namespace tolvex
