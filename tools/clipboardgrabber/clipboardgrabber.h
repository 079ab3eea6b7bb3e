// The clipboard grabber: while its capture option is on, every picture put on the clipboard is
// saved as a new file in the program's user folder, shown as a preview and removed from the
// clipboard. The window can pop up and shake to confirm each capture.
#pragma once

#include "imaging/pixels/bitmaps.h"
#include "tools/pages/toolpage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tvirtualdropliststatic;
class tvirtuallink;
class tvirtualpaint;
class tvirtualtick;

class tclipboardgrabber : public ttoolpage {
public:
    // Slots from sysptr: shake, show, capture, image format.
    enum : int { slotshake = 0, slotshow = 1, slotcapture = 2, slotformat = 3 };
    static constexpr int maxnametries = 100;

    tclipboardgrabber(tvirtualform* owner, int slot);
    static tclipboardgrabber* create(tvirtualform* form, int slot);
    ~tclipboardgrabber() override;

    countedbitmap previewbitmap;
    tvirtualtick* capturetick = nullptr;
    tvirtualpaint* preview = nullptr;
    tvirtuallink* pixlink = nullptr;
    tvirtuallink* folderlink = nullptr;
    tvirtualdropliststatic* formatlist = nullptr;
    uint8_t shake = 1;
    uint8_t show = 1;
    std::string extension = "bmp";

    // Phase 3: shake, show and the extension are read again.
    void settingsnotify(int phase) override;
    void tick() override;
    void click(tobjectex* sender);
    // The first capture name not taken, trying again after a short random wait; false when
    // every try found the name taken (an earlier capture is never overwritten).
    bool newfilename(std::string& name);
    // One capture: the clipboard's picture saved, previewed and, once written, cleared from
    // the clipboard. The error text of the step that failed otherwise.
    bool capture(std::string& error);

    // The time stamp of a name and the wait between tries; tests inject a clock of their own.
    std::function<std::string()> timestamp;
    std::function<void(int ms)> wait;

private:
    bool ticking = false;
    bool serialseen = false;
    uint32_t lastserial = 0;
    void popup(bool captured, const std::string& error);
};

} // namespace tolvex
