// Starting programs. Arguments always travel as a vector straight to the new program
// (posix_spawn): no shell ever reads them, so quotes, blanks, ";" or "$(...)" arrive as written.
// The started program gets a clean signal mask and default signal handling.
#pragma once

#include <string>
#include <vector>

namespace plat::sys {

struct process {
    int pid = -1;
};

// program is in the system's form ("C:\usr\bin\tool"). With out given the caller waits for it
// (waitprocess); without, the program is left to run and reaped when it ends.
bool startprogram(const std::string& program, const std::vector<std::string>& args, process* out = nullptr);
// A program found on PATH by its bare name (no "/" or "\" in it), such as "xdg-open".
bool startcommand(const std::string& name, const std::vector<std::string>& args, process* out = nullptr);
// Where a bare name would be found on PATH: the first executable file of that name, in the
// system's form; empty when there is none or the name has a folder in it.
std::string findcommand(const std::string& name);
// Our own executable (/proc/self/exe) with these arguments.
bool startself(const std::vector<std::string>& args, process* out = nullptr);
// Opens a file (system path) or an address ("https://...", "mailto:...") with the program the
// desktop associates with it, through xdg-open. False when the path is refused or the opener
// cannot be started.
bool openwithassociated(const std::string& target);

// Whether the path (system form) names a regular file this user may execute.
bool isprogramfile(const std::string& path);

// This process's id.
int currentprocessid();

// Waits for a started program; answers its exit code, or -1 when it did not exit normally or
// the wait failed. timeoutms < 0 waits without limit; on time-out answers -2 and keeps it.
int waitprocess(process& p, int timeoutms = -1);

} // namespace plat::sys
