// The colour picker's custom colours: 60 cells and the palette page last shown, kept in a
// name/value file that every running instance shares. Saving merges: only the cells changed
// here are written into a fresh read of the file, so colours another instance wrote stay.
#pragma once

#include <array>
#include <string>

#include "core/general/colors.h"

namespace tolvex {

struct tcustomcolors {
    static constexpr int cellcount = 60;
    // Attempts while another instance holds the file.
    static constexpr int retries = 30;

    std::array<tcolor, cellcount> cells;
    int page = 0; // 0 static, 1 custom

    tcustomcolors() { cells.fill(clwhite); }

    // "custom-colors.txt" below the maker folder's "System\Critical\Settings\".
    static std::string filename();
    // Cells from "col0".."col59" (white when absent) and the page; a missing or unreadable
    // file gives white cells and the static page (false).
    bool read();
    // The changed cells and a page that differs from the file's, into a fresh read of the
    // file, written back only when anything was set. A file that exists but cannot be read is
    // left alone, and so is one that cannot be written. True when the file was written.
    bool save(const std::array<bool, cellcount>& changed, int shownpage) const;

    // 60 lines "COL" + index + ": " + value, each ended by CR LF.
    std::string palettetext() const;
    // Every cell whose "COL" + index line the text holds takes its integer value.
    void readpalette(const std::string& text);
};

} // namespace tolvex
