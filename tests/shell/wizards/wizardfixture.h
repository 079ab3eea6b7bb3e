// A framework window with a page set inside a temporary root, with the wizards' outside actions
// recorded, and the tree of the root as paths, kinds, sizes and modes.
#pragma once

#include "shell/services/desktopentry.h"
#include "shell/wizards/wizardactions.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/forms/virtualform.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tolvex::testing {

class wizardtest : public testsupport::temprootbase<pagetest> {
protected:
    std::vector<std::string> log; // questions, notices, starts and closes in their order

    void SetUp() override {
        temprootbase::SetUp();
        form->addcontrol(nullptr, "pages", "", 3);
    }
    // Actions that record instead of acting; questions are answered yes.
    void record(twizardactions& actions) {
        actions.ask = [this](const std::string& q) {
            log.push_back("ask " + q);
            return true;
        };
        actions.notice = [this](const std::string& m) { log.push_back("notice " + m); };
        actions.failure = [this](const std::string& m) { log.push_back("failure " + m); };
        actions.protectedbox = [this](const std::string& m) { log.push_back("box " + m); };
        actions.start = [this](const std::string& program, const std::vector<std::string>& args) {
            std::string line = "start " + program;
            for (const std::string& a : args)
                line += " " + a;
            log.push_back(line);
            return true;
        };
        actions.close = [this] { log.push_back("close"); };
    }

    // Every entry below the root, but the private temporary folder: kind, size and mode.
    std::map<std::string, std::string> tree() const {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string rel = it->path().lexically_relative(root).string();
            if (rel == "run" || rel.rfind("run/", 0) == 0) continue;
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0) continue;
            const char kind = S_ISLNK(st.st_mode) ? 'l' : S_ISDIR(st.st_mode) ? 'd' : 'f';
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            out[rel] = std::string(1, kind) + " " + (kind == 'f' ? std::to_string(st.st_size) : "-") + " " + mode;
        }
        return out;
    }
    // What the second tree has that the first has not, and what it lost, as lines.
    static std::vector<std::string> gained(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
        std::vector<std::string> out;
        for (const auto& [path, what] : after)
            if (!before.count(path)) out.push_back(path + " " + what.substr(0, 1));
        for (const auto& [path, what] : before)
            if (!after.count(path)) out.push_back("lost " + path);
        return out;
    }
    int mode(const std::string& rel) const {
        struct stat st {};
        return ::stat(n(rel).c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    // desktop-file-validate's complaints, empty when it accepts the file.
    std::string validate(const std::string& rel) const {
        std::string quoted = "'";
        for (char c : n(rel))
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const std::string out = commandoutput("desktop-file-validate " + quoted + "' 2>&1; echo status=$?");
        return out == "status=0\n" ? "" : out;
    }
    // The entry's Exec read back into its argument vector.
    std::vector<std::string> execof(const std::string& rel) const {
        const std::string text = get(rel);
        const size_t at = text.find("\nExec=");
        if (at == std::string::npos) return {"<no Exec>"};
        const size_t end = text.find('\n', at + 1);
        std::vector<std::string> back;
        if (!parseexec(text.substr(at + 6, end - at - 6), back)) return {"<malformed>"};
        return back;
    }
};

} // namespace tolvex::testing
