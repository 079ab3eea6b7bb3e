// Text to GIF: graphical text designed in the text-brush editor, kept as GIF data on a preview
// button, made a two-frame flashing animation at a chosen rate and saved as GIF or as one of
// the program's own animation formats.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tbitmapenhanced;
class tvirtualbutton;

class ttexttogif : public ttoolpage {
public:
    // The rate list; its first character separates the entries.
    static constexpr const char* ratechoices =
        ";0 - Static;1000 - 1fps;700 - 1.4fps;500 - 2fps;333 - 3fps;250 - 4fps;200 - 5fps;100 - 10fps;50 - 20fps";

    explicit ttexttogif(tvirtualform* owner);
    ~ttexttogif() override;
    static ttexttogif* create(tvirtualform* form);

    // Fields, in the designed order.
    tvirtuallink *textlink = nullptr, *ratelink = nullptr, *saveaslink = nullptr;
    tvirtualbutton* preview = nullptr;
    int32_t flashrate = 500;
    std::string savename;

    // The user's side, replaceable: the graphical-text editor, the rate question and the file
    // to save to. Each answers false when cancelled.
    std::function<bool(tbitmapenhanced*)> designtext;
    std::function<bool(std::string& answer)> askrate;
    std::function<bool(const std::string& formats, const std::string& folder, std::string& path)> asksavepath;

    bool haspicture() const;
    void edittext();
    void setflashrate();
    void saveas();
    void onbutton(tobjectex* sender) override;
    void tick() override;

    // A rate above 0 on a still picture doubles its width (the new half black) into 2 frames;
    // 0 on an animation halves it back to 1 frame. False when the picture cannot grow.
    static bool applyrate(tbitmapenhanced& picture, int32_t rate);

private:
    // GIF with transparency, made the preview's glyph; the error page on failure.
    bool showpicture(tbitmapenhanced& picture);
};

} // namespace tolvex
