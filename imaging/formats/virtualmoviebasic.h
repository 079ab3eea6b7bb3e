// The program's own frame animation ("movie"): a fixed-size picture with an optional
// background colour and image, a set of images and frames that place them, softened and
// faded per placement, and a sound track that sets the pace when there is one. Stored as a
// script with loose files ("AAS") or as one "AAN#" package (virtualmoviefiles.cpp).
#pragma once

#include "core/services/objectex.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/moviesound.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvex {

class tvirtualcontrol;

// Defined by the toolkit: a paint control shows the movie's canvas as its picture and stops
// taking focus, hover and pressed looks; other controls are left alone.
void showmoviecanvas(tvirtualcontrol* owner, plat::bitmap* canvas);

class tvirtualmoviebasic : public tobjectex {
public:
    // The largest movie side a file may ask for; with the pixel cap the platform's bitmap caps.
    static constexpr int maxside = plat::maxbitmapside;
    // What one package entry may inflate to: the strip's own pixel budget.
    static constexpr int64_t maxentrybytes = 307200000;

    // owner: the control that shows the movie, or none; passive: its holder advances the
    // frames, otherwise it runs on its own timer and follows its sound.
    explicit tvirtualmoviebasic(tvirtualcontrol* owner = nullptr, bool passive = true);
    ~tvirtualmoviebasic() override;
    tvirtualmoviebasic(const tvirtualmoviebasic&) = delete;
    tvirtualmoviebasic& operator=(const tvirtualmoviebasic&) = delete;

    // Settings; applysettings brings them into force.
    void setwidth(int value);
    void setheight(int value);
    void setcolor(plat::color value);
    void setdelay(int milliseconds);
    void setpowers(const std::string& text);
    void setfeathers(const std::string& text);
    std::string getpowers() const;
    std::string getfeathers() const;
    void applysettings();

    int framecount() const { return static_cast<int>(frames.size()); }
    // Placements whose left, top and image are all there.
    int placementcount() const;
    // Of the k-th placement within a frame, within 0..100 (100 and 0 without an entry).
    int powerof(int k) const;
    int featherof(int k) const;
    // White for a movie without colour (-1), else none.
    plat::color transparentcolor() const;

    // Frame into the bitmap, sized to the movie; fill: the movie's colour, else the given one,
    // else white.
    void drawframe(int frame, plat::bitmap* bitmap, plat::color fill);
    // Frame onto the bitmap at (x, y), clipped to the movie's rectangle there; filled only with
    // the movie's colour or a given fill, so a transparent movie leaves the target's pixels.
    void drawframeat(int x, int y, plat::color fill, plat::bitmap* bitmap, int frame);
    void renderframe();
    // Every frame side by side; false when no frame fits or the target cannot take them.
    bool tostrip(plat::bitmap* target);

    // The frame a passive holder shows instead of the one it would show next, from the sound;
    // the frame count means the sound ran past the last frame.
    int syncframe(int frame);
    void stopsound();
    void stopsoundifplaying();

    void assign(const tvirtualmoviebasic& other);
    void clear();
    void tick(tobjectex* sender);

    // Files and data.
    static bool ismovieext(const std::string& name);
    static bool moviekind(const std::string& data, std::string& kind);
    // The size a package's index or a script states; false when it states none.
    static bool statedsize(const std::string& data, int64_t& width, int64_t& height);
    bool loadfile(const std::string& filename, std::string& error);
    bool savefile(const std::string& filename, const std::string& imageformat, std::string& error);
    bool loaddata(const std::string& data, std::string& error);
    bool savedata(std::string& data, const std::string& kind, std::string& error, const std::string& imageformat);
    // False (movie left empty) when the script asks for a size beyond the caps (the loaders
    // answer capacityreached then).
    bool loadscript(const std::string& folder, const std::string& text);
    // The script text; with a folder the files it names are written there too (false when
    // one cannot be written).
    bool writescript(const std::string& folder, std::string& text);
    bool parsescript(const std::string& folder, const std::string& text, bool loadfiles);
    bool writepackage(const std::string& imageformat, std::string& data);
    bool readpackage(const std::string& data, std::string& error);
    int registerimage(const std::string& name, bool load);

    // The temporary file the sound plays from.
    std::string tempname() const;

    int timer = 0;
    bool soundstale = false;
    bool empty = true;
    bool notifying = false;
    int busy = 0;
    int current = -1;
    int width = 64, height = 64;
    plat::color color = 0;
    int delay = 500;
    plat::bitmap still;
    tbitmapenhanced canvas;
    tbitmapenhanced background;
    std::string uniquename;
    std::string sound;
    std::vector<int32_t> xs, ys, images;
    std::vector<int32_t> powers, feathers;
    std::vector<plat::point> frames; // x: first placement, y: last placement
    std::vector<std::unique_ptr<tbitmapenhanced>> imagelist;
    std::vector<std::string> imagenames;
    std::unique_ptr<tmoviesound> player;
    tvirtualcontrol* owner = nullptr;
    bool passive = true;
    tnotifyevent beforerepaint, afterrepaint, afterrepaint2;

private:
    void finishload();
    void notify();
    bool writetempsound();
    bool sizeallowed() const;
    bool decodeimage(tbitmapenhanced* target, std::string& data, bool placement, std::string& error);

    // Image indexes by lower-case name, so that registering many names stays linear; valid
    // while the name list has the length registering left it at.
    std::unordered_map<std::string, int> nameindex_;
    size_t indexed_ = 0;
    int firstfreed_ = -1;
};

} // namespace tolvex
