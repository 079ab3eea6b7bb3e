// The password-protected content viewer: text, page markup, text pictures and images shown in an
// embedded viewer, sealed with a password into a plain text block and revealed again.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tviewersafe : public ttoolpage {
public:
    explicit tviewersafe(tvirtualform* owner);
    ~tviewersafe() override;

    tvirtuallink *urllink = nullptr, *openlink = nullptr, *savelink = nullptr, *printlink = nullptr,
                 *clearlink = nullptr, *copylink = nullptr, *pastelink = nullptr, *encodelink = nullptr,
                 *decodelink = nullptr, *findlink = nullptr, *optionslink = nullptr;
    std::string lastaddress = "http://";
    std::string lastfilename;
    int32_t passwordlimit = 100;
    // Set whenever new content is shown; the tick then looks at the content again.
    bool contentchanged = false;

    // A file by name (switch argument, drop, "open"); one that cannot be read shows empty.
    void openfile(const std::string& name);
    // Every path that sets new content: text as plain text or markup, a text picture as it is,
    // an image converted to the "ean" format first.
    void showcontent(std::string data);
    // The content as the viewer holds it.
    std::string content() const { return viewerdocument(); }
    // Sealing and revealing, each asking for the password at the anchor.
    void seal(tobjectex* anchor);
    void reveal(tobjectex* anchor);
    void onbutton(tobjectex* sender) override;
    std::string optionsmenu();
    void menucommand(int32_t tag);
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void tick() override;

private:
    void button(tobjectex* sender);
    void openaddress(const std::string& address);
    void save();
    void copy();
    void paste();
};

} // namespace tolvex
