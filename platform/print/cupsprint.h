// The CUPS back end of plat::print (the scheduler libcups finds).
#pragma once

#include "platform/print/print.h"

namespace plat::print::cups {

std::vector<std::string> printers();
std::string defaultprinter();
bool page(const std::string& printer, pageinfo& out);
bool printpage(const std::string& printer, const plat::bitmap& picture, const std::string& title, int copies,
               std::string& reason);

} // namespace plat::print::cups
