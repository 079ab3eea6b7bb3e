// Text pictures: images written entirely in printable symbols ("T", depth, sizes, palette,
// "~", packed palette indices, "#"), so that a picture can live in a string constant.
#pragma once

#include "imaging/formats/bytestream.h"
#include "imaging/formats/picturegraphic.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

// The symbol of a value 0..63 ("0"-"9", "A"-"Z", "a"-"z", "(", ")"); "0" for anything else.
char tepsymbol(int value);
// The value of a symbol character, -1 for any other character.
int tepvalue(char c);
// 3 symbols (18 bits) or, for a colour, 4 symbols (24 bits), least significant first.
std::string tepnumber(int number, bool colour);

// Pixels one symbol carries at a depth (1..6), and the symbol value of such a group of indices.
int teppixelspersymbol(int depth);
int teppack(int depth, const int (&indices)[6]);

// Sides the format can carry (18 bits).
constexpr int maxtepside = 262143;

// The size a text picture's header states; false when the text has no whole header.
bool tepstatedsize(const std::string& data, int64_t& width, int64_t& height);

class TTextPicture : public tpicturegraphic<TTextPicture> {
public:
    TTextPicture();
    ~TTextPicture();

    plat::bitmap* bitmap() { return bitmap_.get(); }
    void setdepth(int depth);
    void setlinestyle(int style);
    int depth() const { return depth_; }
    int linestyle() const { return linestyle_; }

    void assign(const TTextPicture& source);
    // Sizes the picture to the source, fills it white and draws the source at (0, 0).
    void assign(plat::bitmap* source);

    // Reads one picture from the stream's position; a text that does not decode leaves the
    // picture as it was (see decoded).
    void LoadFromStream(bytestreamport& stream);
    void SaveToStream(bytestreamport& stream);
    // False only when the text cannot be read at all; a text that does not decode gives true.
    bool loadfromtext(const std::string& text);
    // A new bitmap of the text's picture; empty (0 x 0) when the text did not decode.
    countedbitmap tobitmap(const std::string& text);
    // Whether the last load found a valid header.
    bool decoded() const { return decoded_; }

private:
    int linestyle_ = 0;
    int depth_ = 6;
    bool decoded_ = false;
};

} // namespace tolvex
