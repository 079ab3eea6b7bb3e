/*
 * Turns text-picture text into a counted bitmap or a virtual bitmap. An exception on either path
 * is swallowed and becomes a null pointer, while the error text from loadtep is dropped without
 * being checked.
 */
#include "imaging/pixels/bitmapfromtep.h"

#include "core/diag/swallowed.h"
#include "imaging/formats/textpicture.h"

namespace tolvex {

countedbitmap bitmapfromtep(const std::string& text) {
    try {
        TTextPicture picture;
        return picture.tobitmap(text);
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

std::unique_ptr<tvirtualbitmap> newvirtualbitmap(const std::string& text) {
    try {
        auto picture = std::make_unique<tvirtualbitmap>();
        std::string error;
        picture->loadtep(text, error);
        return picture;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

} // namespace tolvex
