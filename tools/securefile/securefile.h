// The secure file tool: files chosen in a folder list are enciphered with a password into
// files with the further extension "secure", or deciphered back, and the outcome is shown as a
// status report.
#pragma once

#include "tools/pages/toolpage.h"

#include <string>

namespace tolvex {

class tvirtualnav;
class tvirtualpagevsplit;

class tsecurefile : public ttoolpage {
public:
    tsecurefile(tvirtualform* owner, int slot);
    ~tsecurefile() override;
    static tsecurefile* create(tvirtualform* form, int slot);

    tvirtuallink *fullscreenlink = nullptr, *selectalllink = nullptr, *encodelink = nullptr, *decodelink = nullptr;
    tvirtualpagevsplit* split = nullptr;
    tvirtualnav* nav = nullptr;
    bool busy = false;

    // Runs the batch over the selected files of the current folder: mode 1 enciphers, 0
    // deciphers; the password is asked at the anchor.
    void runbatch(tobjectex* anchor, int mode);
    // The whole status page around the report text ("No status to report" when empty).
    static std::string statuspage(const std::string& text);
    void showstatus(const std::string& text);

    void onbutton(tobjectex* sender) override;
    void tick() override;
    std::string statedefaults() const override;
    void applystate(tdynamictext& state) override;
    void storestate(tdynamictext& state) override;
    void settingsnotify(int phase) override;

private:
    void folderchanged(tobjectex* sender);
    std::string storedfolder_;
};

} // namespace tolvex
