// The shell services; bare until the application shell fills them in.
#pragma once

#include "core/services/rootobject.h"

#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tmisc : public trootobject {
public:
    // "<" and ">" written as "&lt;" and "&gt;".
    std::string escapeangles(const std::string& text);
    // Starts our own executable with "switch:argument" as its one argument (never through a
    // shell). No switch picks "/program" or "/restricted" by the launcher marker; a
    // non-standard instance marks the switch with "*"; an argument over 100 characters travels
    // in a "TEMP:" file in the private temporary folder. Failures are ignored.
    void runinstance(const std::string& programswitch, const std::string& argument);
    // Where the new instance starts; tests record the arguments instead.
    void setstarter(std::function<bool(const std::vector<std::string>& args)> starter);
    // Fetches an address through the open-address dialog, which is not built yet: every
    // download fails with "Task failed" (status 910).
    bool downloadurl(std::string& address, std::string& content, int options, int& status, std::string& error);

private:
    int tempcounter_ = 0;
    std::function<bool(const std::vector<std::string>&)> starter_;
};

class tsplash : public trootobject {};

class tpg : public trootobject {
public:
    // "R", "I", "P" for restricted, installed, portable ("N" alone for none of them), then "D"
    // for a duplicate and "L" for a linked instance: IP, N, NDL, RP.
    std::string modeletters();
    // The same as words in caption form joined by " + ": "Installed + Portable", "Normal".
    std::string modetext();
    // The system's volume control program; there is none to start here.
    bool hasvolumecontrol() { return false; }
    std::string volumecontrolpath() { return {}; }
};

} // namespace tolvex
