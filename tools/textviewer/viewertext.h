// The text viewer: a plain-text document shown in an embedded viewer in its text role, with
// light editing (case changes, joining hard-wrapped lines, removing markup), line spacing,
// word wrap and word count, each change undone by one step.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tviewertext : public ttoolpage {
public:
    // The clipboard's cap: a larger document counts as unreadable.
    static constexpr int64_t maxdocument = int64_t(64) << 20;
    // Tags of the options menu.
    enum : int32_t {
        tagspacing10 = 500,
        tagspacing15 = 501,
        tagspacing20 = 502,
        tagspacing30 = 503,
        tagspacing40 = 504,
        tagjoin = 520,
        tagstriptags = 521,
        taguppercase = 522,
        taglowercase = 523,
        tagtitlecase = 524,
        tagundo = 530
    };

    explicit tviewertext(tvirtualform* owner);
    ~tviewertext() override;

    tvirtuallink *urllink = nullptr, *openlink = nullptr, *savelink = nullptr, *printlink = nullptr,
                 *copylink = nullptr, *pastelink = nullptr, *findlink = nullptr, *optionslink = nullptr;
    std::string lastaddress = "http://";
    std::string lastfilename = "C:\\";
    std::string undotext;

    // A web or internal page address is opened in the viewer, anything else loaded as a file.
    // A command address opens nothing.
    void openfile(const std::string& name);
    // The document as the viewer holds it (what it was last given until it loaded).
    std::string documenttext() const;
    // Keeps the undo text, then shows the text as the new document.
    void changetext(const std::string& text);
    void onbutton(tobjectex* sender) override;
    // The options menu's text, and what an entry does.
    std::string optionsmenu();
    void menucommand(int32_t tag);
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void tick() override;

    // The file's bytes; empty when it cannot be read or is larger than the cap.
    static std::string readdocument(const std::string& filename);
    // Hard-wrapped lines joined into paragraphs, one empty line between them.
    static std::string joinedlines(const std::string& text);

private:
    void openaddress(const std::string& address);
    void button(tobjectex* sender);
    void showtext(const std::string& text);
    std::string documentfilters() const;
};

} // namespace tolvex
