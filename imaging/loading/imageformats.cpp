/*
 * Names picture data by the bytes it starts with, and sorts file names and format names by
 * extension. imageformatof runs a chain of signature tests over the first 20 bytes, and the first
 * match wins, so a new test must be placed with the earlier ones in mind. The extension tests
 * share imageextof, which reduces a path, a dotted name or a bare word to one upper-case form
 * before it is looked up in a list.
 */
#include "imaging/loading/imageformats.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"

#include <array>
#include <string_view>

namespace tolvex {

namespace {

// The signature at a 1-based position; a range past the end never matches.
bool at(std::string_view s, size_t position, std::string_view signature) {
    // position is 1-based, so 9 means index 8. The length test comes first, so substr is not asked
    // to start past the end.
    return s.size() >= position - 1 + signature.size() && s.substr(position - 1, signature.size()) == signature;
}

bool oneof(const std::string& name, std::initializer_list<std::string_view> list) {
    for (auto item : list)
        if (name == item) return true;
    return false;
}

// t is 1-based too: with t = 2 the letter is at index 1 and the digit at index 2, which is why 3
// characters are required.
bool tepstart(std::string_view u, size_t t) {
    return u.size() >= 3 && u[t - 1] == 'T' && u[t] >= '1' && u[t] <= '6';
}

} // namespace

bool imageformatof(const std::string& data, std::string& format, uint8_t& binary, uint8_t& picturea,
                   uint8_t& pictureb) {
    format.clear();
    binary = 1;
    picturea = 1;
    pictureb = 1;
    try {
        const std::string b = data.substr(0, 20);
        // Tests on u ignore letter case, and tests on b see the raw bytes.
        const std::string u = uppercase(b);
        using namespace std::string_view_literals;
        auto text = [&](const char* name) {
            format = name;
            binary = 0;
        };
        // Icon and cursor headers keep their picture count in these two bytes, so data with a zero
        // count is not taken for either.
        const bool counted = b.size() >= 6 && (b[4] != 0 || b[5] != 0);
        if (at(u, 1, "BM"))
            format = "BMP";
        else if (at(b, 1, "\xD7\xCD\xC6\x9A"sv))
            format = "WMF";
        else if (at(b, 1, "\x01\x00\x00\x00"sv))
            format = "EMF";
        else if ((at(b, 1, "\x00\x00\x00\x00"sv) || at(b, 1, "\x00\x00\x01\x00"sv)) && counted)
            format = "ICO";
        else if (at(b, 1, "\x00\x00\x02\x00"sv) && counted)
            format = "CUR";
        else if (at(b, 1, "RIFF") && at(b, 9, "ACON"))
            format = "ANI";
        else if (at(u, 1, "P3"))
            text("PPM");
        else if (at(u, 1, "P6"))
            format = "PPM";
        else if (at(u, 1, "P2"))
            text("PGM");
        else if (at(u, 1, "P5"))
            format = "PGM";
        else if (at(u, 1, "P1"))
            text("PBM");
        else if (at(u, 1, "P4"))
            format = "PBM";
        else if (at(u, 1, "#DEFINE"))
            text("XBM");
        else if ((tepstart(u, 1) || tepstart(u, 2)) && data.find('#') != std::string::npos)
            text("TEP");
        else if (at(u, 1, "ANM:"))
            text("ANM");
        else if (at(u, 1, "AAN#"))
            format = "AAN";
        else if (at(u, 1, "B64:"))
            text("B64");
        else if (at(u, 1, "C64:"))
            text("C64");
        else if (at(u, 1, "TPF0\x04TSAN"sv))
            format = "SAN";
        else if (at(u, 1, "OMI"))
            format = "OMI";
        else if (at(u, 7, "JFIF"))
            format = "JPG";
        else if (at(u, 1, "JPGT"))
            format = "JPGT";
        else if (at(u, 1, "\xFF\xD8\xFF"sv))
            format = "JPG";
        else if (at(b, 1, "\x78\xDA"sv) || at(b, 1, "\x78\x01"sv) || at(b, 1, "\x78\x5E"sv) || at(b, 1, "\x78\x9C"sv))
            format = "ZIP";
        else if (at(u, 1, "C!1"))
            format = "IOC";
        else if (at(u, 1, "C!0"))
            format = "IOR";
        else if (at(u, 1, "GIF"))
            format = "GIF";
        else if (at(u, 1, "VB01"))
            format = "VBMP";
        else if (at(u, 1, "MZP"))
            format = "EXE";
        else if (at(u, 1, "MZ\x90"sv))
            format = "DLL";
        else if (at(u, 1, "L\x00\x00"sv))
            format = "LNK";
        else if (at(u, 1, "#INIT"))
            text("AAS");
        if (format == "EXE" || format == "DLL" || format == "LNK") picturea = pictureb = 0;
        return !format.empty();
    } catch (...) {
        swallowed();
        format.clear();
        return false;
    }
}

bool isimagedata(const std::string& data) {
    std::string format;
    uint8_t a, b, c;
    return imageformatof(data, format, a, b, c);
}

bool istextpicture(const std::string& text) {
    // Reads the text as it is, so a lower-case "t3" fails here, while imageformatof works on
    // upper-case text and can accept it.
    return text.size() >= 3 && text.find('#') != std::string::npos && (tepstart(text, 1) || tepstart(text, 2));
}

std::string imageextof(const std::string& name) {
    std::string s = name;
    // The query goes first, or its own dots would win: "a.jpg?v=1.2" gives JPG. A name without a
    // dot is taken as the extension itself.
    const size_t query = s.find('?');
    if (query != std::string::npos) s.resize(query);
    const size_t dot = s.rfind('.');
    s = dot == std::string::npos ? s : s.substr(dot + 1);
    // A slash after the last dot means the dot was in a folder name, as in "v1.2/photo", so there
    // is no extension.
    const size_t slash = s.find_first_of("\\/");
    if (slash != std::string::npos) return std::string();
    return uppercase(s);
}

bool ispictureext(const std::string& name) {
    return oneof(imageextof(name),
                 {"BMP", "WMF",  "EMF",  "JPG", "JIF", "JPEG", "JPGT", "ICO", "CUR", "ANI", "PPM", "PGM",  "PBM",
                  "TEP", "BTEP", "ATEP", "ANM", "SAN", "EAN",  "CAN",  "OMI", "XBM", "GIF", "HTM", "HTML", "VBMP"});
}

bool isimageext(const std::string& name) {
    return ispictureext(name) || oneof(imageextof(name), {"EXE", "DLL", "LNK", "AAN", "AAS"});
}

// Pages stand for a picture beside them, so they count as images but not as sources of image data.
bool isimagesourceext(const std::string& name) {
    return isimageext(name) && !oneof(imageextof(name), {"HTM", "HTML"});
}

bool keepsframes(const std::string& format) {
    return oneof(imageextof(format), {"ATEP", "ANM", "SAN", "EAN", "CAN", "GIF", "ANI"});
}

// GIF and ANI keep frames but not flip flags, so encodeinto flips their pixels before saving.
bool keepsflips(const std::string& format) {
    return oneof(imageextof(format), {"ATEP", "ANM", "SAN", "EAN", "CAN"});
}

bool keepsflips2(const std::string& format) {
    return keepsflips(format);
}

} // namespace tolvex
