// The page image service: the two colour strips generated pages use as backgrounds, and the
// program's main icon in three formats, as data or as whole HTTP replies.
#pragma once

#include <string>

#include "core/general/colors.h"
#include "core/services/rootobject.h"

namespace tolvex {

class thtml : public trootobject {
public:
    // GIF data of a strip as wide as the screen and one pixel high: from the scheme colour of
    // slot 0 at the left to that colour shifted by 10 at 300 pixels.
    std::string windowimage();
    // GIF data of a strip one pixel wide and as high as the screen: white at both ends, slot
    // 11's colour at 80 percent in the middle.
    std::string backgroundimage();
    void backgroundreply(std::string& header, std::string& body);
    // The main icon as "ico", "gif" or "jpg" data, by the name's extension or the name itself.
    std::string iconimage(const std::string& name);
    // The icon reply for a file name; the 404 page when there is no data for it.
    void iconreply(const std::string& filename, std::string& header, std::string& body);

    // The strips for a given colour and length (the routines above take the screen's).
    static std::string windowstrip(tcolor scheme, int width);
    static std::string backgroundstrip(tcolor scheme, int height);

private:
    std::string window_, background_;
    tcolor windowcolor_ = 0, backgroundcolor_ = 0;
    int windowwidth_ = 0, backgroundheight_ = 0;
    bool iconsdone_ = false;
    std::string ico_, gif_, jpg_;

    void converticons();
};

} // namespace tolvex
