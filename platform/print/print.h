// This user's printers and one-page print jobs. TOLVEX_PRINT picks the back end: "cups" (the
// default: the scheduler libcups finds, CUPS_SERVER included) or "none" (no printers). Tests
// may put a recording fake in place of both.
#pragma once

#include "platform/gfx/bitmap.h"

#include <string>
#include <vector>

namespace plat::print {

// The printable part of a printer's default page, in portrait orientation.
struct pageinfo {
    int width = 0, height = 0; // device pixels
    int dpi = 0;
    // The whole sheet and the printable area's lower left corner, in hundredths of millimetres.
    int mediawidth = 0, medialength = 0, left = 0, bottom = 0;
};

// The destination names in the printing system's order.
std::vector<std::string> printers();
// The default destination ($LPDEST and $PRINTER first, then the user's options, then the
// scheduler); empty when there is none or no scheduler answers.
std::string defaultprinter();
// The default page of the printer: its media, margins and resolution (the queue's default,
// else 300 dpi, lowered until the area fits the bitmap caps).
bool page(const std::string& printer, pageinfo& out);
// Prints the 24-bit picture over the printable area of the default page as one job of the
// given copies; false with the reason when the printing system does not take the job whole.
bool printpage(const std::string& printer, const plat::bitmap& picture, const std::string& title, int copies,
               std::string& reason);

// The fake back end: its printers replace the system's until clearfake.
struct fakeprinter {
    std::string name;
    pageinfo info;
    bool rejects = false; // refuses every job
};
struct fakejob {
    std::string printer, title;
    int copies = 0;
    plat::bitmap picture;
};
void setfake(std::vector<fakeprinter> list, const std::string& defaultname);
void clearfake();
bool fakeactive();
std::vector<fakejob>& fakejobs();

} // namespace plat::print
