#include "imaging/pixels/bitmapfromtep.h"

#include "imaging/formats/textpicture.h"

namespace tolvex {

countedbitmap bitmapfromtep(const std::string& text) {
    try {
        TTextPicture picture;
        return picture.tobitmap(text);
    } catch (...) {
        return nullptr;
    }
}

} // namespace tolvex
