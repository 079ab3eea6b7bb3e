// The scheme manager page: a folder list of the scheme files below "Files\Schemes\" whose menu
// applies a file to the running program (its appearance or all its settings), saves the
// settings as a file, copies and pastes the scheme text and restores defaults.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tvirtualnav;

class tvirtualschemes : public tvirtualpage {
public:
    // Menu tags.
    enum : int32_t {
        taggroup = 200,
        tagcopy = 201,
        tagpaste = 202,
        tagrestoreall = 203,
        tagrestoreappearance = 204,
        tagsaveas = 205,
        tagapply = 206,
        tagapplyappearance = 207,
        tagsaveappearance = 220,
    };
    static constexpr const char* groupmask = "Tolvex__*.scheme";
    static constexpr const char* allmask = "*.scheme";

    explicit tvirtualschemes(tvirtualform* owner);

    // Fields, in the designed order (the unread point and the spare reference are left out).
    tvirtualnav* nav = nullptr;
    std::string lastfile; // empty until the first save
    uint8_t group = 0;

    // The menu entries below the panel's own.
    void buildmenu(std::string& menu);
    void command(int32_t tag);
    // The panel's folder and the current entry's caption; empty unless the entry is a file.
    std::string currentfile() const;
    // Loads the current file, all slots or the appearance only; a failure shows its error.
    void apply(bool all);
    void save(bool all);
    void setgroup(bool on);

private:
    void openentry(tobjectex* sender);
};

} // namespace tolvex
