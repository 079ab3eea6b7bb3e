// Desktop entries (".desktop" files): the launchers that desktops and application menus list.
// Commands are written as quoted argument vectors, so a path with blanks or shell characters
// always names the program it was meant to.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tolvex {

struct tdesktopentry {
    std::string name;
    std::vector<std::string> exec; // the program and its arguments
    std::string path;              // working folder; empty: none
    std::string icon;              // empty: none
    bool terminal = false;
    std::vector<std::pair<std::string, std::string>> extra; // "X-" keys in their order
};

// One argument in quotes when it holds a blank or a character the command line reserves.
std::string quoteexecargument(const std::string& argument);
// The command line of quoted arguments with "%" as "%%"; the Exec value as the file holds it
// is that line with the string escapes.
std::string execline(const std::vector<std::string>& arguments);
std::string execvalue(const std::vector<std::string>& arguments);
// The Exec value of a file back into its argument vector; false when it is malformed (an
// unclosed quote, a field code, a bad escape).
bool parseexec(const std::string& value, std::vector<std::string>& arguments);

// A value with the string escapes ("\\", "\n", "\t", "\r", "\s" for a leading blank) and back.
std::string escapevalue(const std::string& text);
bool unescapevalue(const std::string& value, std::string& text);

// Whether every text the entry holds can stand in a file: no control bytes, valid UTF-8.
bool canholdentry(const tdesktopentry& entry);
// The file text: the group header, Type, Name, Exec, Path, Icon, Terminal, the "X-" keys.
std::string desktopentrytext(const tdesktopentry& entry);
// Writes the entry through a temporary file renamed over the target, then gives it the run
// permission when asked (desktops launch only entries that have it). Nothing is written for
// an entry that cannot be held or into a folder that does not exist.
bool writedesktopentry(const std::string& filename, const tdesktopentry& entry, bool executable, std::string& error);

} // namespace tolvex
