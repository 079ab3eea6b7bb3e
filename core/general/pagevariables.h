// The program variables of help and status pages: a name between two "$" stands for a text,
// between two "!" for an image, and lines beginning with "#if." or "#ifnot." are kept only
// when their condition holds ("normal", "installed", "portable", "duplicate", "restricted").
#pragma once

#include <string>

namespace tolvex {

// Applies the conditional lines (each kept line ends with CR LF) and replaces the variables.
std::string expandvariables(const std::string& page);
// Whether the line stays; a kept conditional line is cut to the text after its ":".
bool ifline(std::string& line);
// "<a href="...">caption</a>" to a folder; with the flag the page viewer's "uc.run" opens it.
std::string folderlink(const std::string& caption, const std::string& folderpath, bool link);

// The folders some variables link to; the file services fill them at start-up.
struct tpagefolders {
    std::string basefolder, makerfolder, windowsdrive, windowstempfolder, windowsfolder, systemfolder;
};
tpagefolders& pagefolders();
// The program's first command-line argument, as start-up read it.
void setcommandlineargument(const std::string& argument);
std::string commandlineargumenttext();

} // namespace tolvex
