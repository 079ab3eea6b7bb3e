// The file picker: a button showing the chosen file that opens the open dialog when clicked.
// Pickers with the memory flags share one last chosen file and filter.
#pragma once

#include "toolkit/controls/filefield.h"
#include "tools/controls/pickerbutton.h"

namespace tolvex {

class tvirtualfile : public tpickerbutton, public tfilefield {
public:
    explicit tvirtualfile(tvirtualform* owner);

    std::string filter; // format lines of the open dialog; empty for the default list
    uint8_t rememberfile = 0, rememberfilter = 0;
    // Shared by every picker with the flags set.
    static std::string lastfile, lastfilter;

    // The open dialog's list when the picker has no filter of its own.
    static std::string defaultfilter();
    const std::string& filename() const { return value(); }
    void setfile(const std::string& file) { setvalue(file); }
    void click() override;

    std::string chosenfile() const override { return value(); }
    void setplaceholder(const std::string& text) override;
    void setmemory(bool file, bool withfilter) override;
};

} // namespace tolvex
