// The web server tool's page: shares one chosen folder of the computer as a website (or, in a
// saved website program, its packed copy from memory) and shows the server's state and its
// settings as markup with command links. The request side is twebserver.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class tpopmenu;
class tserverbasic;
class twebserver;

class twebserverpage : public ttoolpage {
public:
    static constexpr int defaultport = 80;
    static constexpr int highestport = 32767;
    // What a saved website program carries at most, in bytes of files.
    static constexpr int64_t packlimit = 310272000;

    // A packed site (nil in folder mode) with its settings text.
    twebserverpage(tvirtualform* owner, const std::string* packed, const std::string& packedsettings,
                   const std::string& icon, const std::string& caption, int slot);
    ~twebserverpage() override;
    static twebserverpage* create(tvirtualform* form, const std::string* packed, const std::string& packedsettings,
                                  const std::string& icon, const std::string& caption, int slot);

    // Fields, in the designed order; what the request side shares lives in site.
    tserverbasic* server = nullptr;
    int64_t nextrefresh = 0; // tick-clock ms
    std::string savename;
    std::string caption;
    int32_t logmode = 0;
    int32_t port = defaultport;
    bool announce = false;
    bool foldermode = true;
    bool settingschanged = false;
    bool readingsettings = false;
    std::unique_ptr<twebserver> site;
    tpopmenu* logmenuholder = nullptr; // only while the log menu shows
    // The folder the command line names, empty when none.
    std::string argumentfolder;
    // The program a saved website program is built on; empty takes the running program file.
    std::string programbytes;

    void settingsnotify(int phase) override;
    std::string statedefaults() const override;
    void applystate(tdynamictext& state) override;
    void storestate(tdynamictext& state) override;
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void tick() override;
    void readsettings();
    void writesettings();
    void setfolder(const std::string& path);
    void setport(int n);
    void setlsm(bool flag);
    void setlog(int n);
    const std::string& sharedfolder() const;
    std::string statuspage();
    void oncommand(const std::string& command) override;
    // The log menu's text (the current mode disabled) and what a pick of its tag does.
    std::string logmenutext() const;
    void logmenupick(int32_t tag);
    void logmenu();
    // Writes the shared folder with the server as a standalone website program.
    void saveportable();
    // The saved program's settings text: the appearance block, port, listing and log mode.
    std::string portablesettings() const;
    // A folder the page may share: an existing folder that is neither the file-system root nor
    // a drive root; "" otherwise. With its trailing backslash.
    static std::string shareablefolder(const std::string& path);
    // The port answer as the port question takes it: empty or 0 is 80.
    static int portanswer(const std::string& text);

private:
    std::string stepnumber(int& step) const;
    void applysettings();
};

} // namespace tolvex
