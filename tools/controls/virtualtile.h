// A small option page holding one image setting (a background tile): "clear", "copy", "paste"
// and "open" over a preview. The image is kept in the settings slot as its "VB01" text.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <memory>
#include <string>

namespace tolvex {

class tvirtualbitmap;

class tvirtualtile : public tvirtualpage {
public:
    tvirtualtile(tvirtualform* owner, const std::string& title);
    ~tvirtualtile() override;

    std::string lastpicture; // the last opened picture file
    tvirtualcontrol* preview = nullptr;
    tvirtualcontrol* clearlink = nullptr;
    tvirtualcontrol* copylink = nullptr;
    tvirtualcontrol* pastelink = nullptr;
    tvirtualcontrol* openlink = nullptr;
    std::unique_ptr<tvirtualbitmap> image;
    uint8_t busy = 0;
    uint8_t repaintpreview = 0;

    // Where the preview draws the image inside its client area, and the image's own size.
    static plat::rect previewrect(int clientwidth, int clientheight, int imagewidth, int imageheight);
    void updatelinks();
    void linkclicked(tobjectex* sender);
    void paintpreview(tvirtualcontrol* control, plat::canvas& canvas);
    void settingsnotify(int phase) override;
    void tick() override;
};

} // namespace tolvex
