// The movie engine an enhanced bitmap may own. Only what the image side needs exists yet:
// an empty movie that keeps its size, colours and delay and knows no package format.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

class tbitmapenhanced;

class tvirtualmoviebasic : public tobjectex {
public:
    // owner: the movie player driving it, or none; passive: driven by its holder, no timer.
    explicit tvirtualmoviebasic(void* owner = nullptr, bool passive = true);

    void clear();
    void assign(const tvirtualmoviebasic& other);
    void setdelay(int milliseconds);

    bool loaddata(const std::string& data, std::string& error);
    bool loadscript(const std::string& scriptpath, const std::string& script);
    bool loadfile(const std::string& filename, std::string& error);
    bool savedata(std::string& data, const std::string& format, const std::string& subformat, std::string& error);
    bool tostrip(tbitmapenhanced* target);

    plat::color transparentcolor() const;
    int framecount() const { return 0; }
    // Movies carry no sound track yet, so there is nothing to stop.
    void stopsound() {}

    int width = 64;
    int height = 64;
    int delay = 500;
    plat::color backgroundcolor = 0;
    plat::bitmap background{32, 32};
    plat::bitmap frame{64, 64};

private:
    void* owner_;
    bool passive_;
};

} // namespace tolvex
