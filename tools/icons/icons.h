// The icon maker: one source picture, a chosen set of effects and twelve icon variants at the
// chosen size (opaque and transparent, six colour depths each) shown in an embedded page that
// carries the icons' data itself; clicking a variant saves it as an ".ico" file.
#pragma once

#include "tools/pages/toolpage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tolvex {

class tbitmapenhanced;

class ticons : public ttoolpage {
public:
    static constexpr int entrycount = 12;
    // The effect flags, in the designed order.
    enum : int {
        effectsoften = 0,
        effectblur,
        effectsharpen,
        effectinvert,
        effectflip,
        effectmirror,
        effectmonochrome,
        effectgreyscale,
        effectgreyscale2,
        effectbrighten,
        effectdarken,
        effectdilate,
        effectsepia,
        effectcount
    };

    ticons(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~ticons() override;
    static ticons* create(tvirtualform* form, const std::string& icon, const std::string& caption, int slot);

    // Fields, in the designed order.
    tvirtuallink *openlink = nullptr, *copylink = nullptr, *pastelink = nullptr, *pastefitlink = nullptr,
                 *sizelink = nullptr, *effectslink = nullptr, *capturelink = nullptr, *pixlink = nullptr,
                 *browserlink = nullptr;
    int32_t iconsize = 32;
    std::array<uint8_t, effectcount> effects{};
    std::unique_ptr<tbitmapenhanced> source;
    uint8_t rebuildrequested = 0;
    int64_t nextpastecheck = 0;
    std::string openpath;
    std::string savename;
    std::array<std::string, entrycount> variantdata, variantcaptions;
    std::array<int32_t, entrycount> variantdepths{};
    std::array<uint8_t, entrycount> varianttransparent{};

    // The file to write the variant to; false when cancelled. Replaceable.
    std::function<bool(const std::string& formats, std::string& path)> asksavepath;

    // Takes an existing file with an image extension as the source; anything else is ignored.
    void loadfile(const std::string& name);
    void hostrequest(const std::string& text);
    void command(const std::string& text);
    void oncommand(const std::string& text) override { command(text); }
    void onbutton(tobjectex* sender) override;
    void setsize(int edge);
    void toggleeffect(int effect);
    // The twelve variants' data, then the page built from them.
    void render();
    std::string pagemarkup() const;
    // The size menu's and the effects menu's texts.
    std::string sizemenu() const;
    std::string effectsmenu() const;
    // A picked menu tag: a size (n + 100) or an effect.
    void menucommand(int32_t tag);
    // The clipboard picture cut to icon size from its top-left corner, or whole.
    void paste(bool tofit);

    std::string statedefaults() const override;
    void applystate(tdynamictext& state) override;
    void storestate(tdynamictext& state) override;
    void settingsnotify(int phase) override;
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void tick() override;

private:
    // The working picture made from the source with the geometry effects, and for transparent
    // variants the mask of its top-left colour, then the colour effects.
    bool makeworking(tbitmapenhanced& working, plat::bitmap& mask, bool transparent);
    void requestrebuild() { rebuildrequested = 1; }
};

} // namespace tolvex
