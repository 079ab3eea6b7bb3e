/*
 * Maps picture, sound and cursor extensions to names, mask lists and dialog filters, and sorts
 * typed addresses into kinds from which links are made. Types and their order come from masktypes,
 * narrowed by filtertypes except in picturemasks, while imageformatname supplies the caption that
 * picturefilterentry puts before each pattern. addresskind decides which scheme linkaddress may
 * prepend; iswebcontact applies a looser test of its own. The code keeps nothing between calls, so
 * their order does not matter.
 */
#include "shell/services/imageformattable.h"

#include <algorithm>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "imaging/loading/imageformats.h"

namespace tolvex {

namespace {

struct formatname {
    const char* extension;
    const char* name;
};

// The extensions must stay in capitals: imageformatname compares them exactly with an uppercased
// extension, so a row in small letters would never match.
const formatname formatnames[] = {
    {"BMP", "bitmap"},
    {"VBMP", "virtual bitmap"},
    {"WMF", "windows metafile"},
    {"EMF", "windows enhanced metafile"},
    {"JPG", "optimised jpeg"},
    {"JPEG", "high quality jpeg"},
    {"JPGT", "optimised transparent jpeg"},
    {"JIF", "jpeg"},
    {"GIF", "graphics interchange format"},
    {"ICO", "icon"},
    {"CUR", "cursor"},
    {"ANI", "animated cursor"},
    {"PPM", "portable pixelmap"},
    {"PGM", "portable graymap"},
    {"PBM", "portable bitmap"},
    {"XBM", "x bitmap"},
    {"TEP", "text picture"},
    {"ATEP", "animated text picture"},
    {"OMI", "optimised multiformat image"},
    {"ANM", "multiformat animation"},
    {"SAN", "simple animation"},
    {"EAN", "enhanced animation"},
    {"CAN", "compact animation"},
    {"AAN", "advanced animation"},
    {"AAS", "advanced animation script"},
    {"HTM", "email signature"},
    {"HTML", "email signature"},
};

// The picture types of the dialogs, in their order (ANM has a name but no mask).
const char* const masktypes[] = {"bmp", "vbmp", "wmf", "emf", "jpg", "jpeg", "jpgt", "jif", "gif",
                                 "ico", "cur",  "ani", "ppm", "pgm", "pbm",  "xbm",  "tep", "atep",
                                 "omi", "san",  "can", "ean", "aan", "aas",  "htm",  "html"};

bool oneof(const std::string& extension, std::initializer_list<const char*> list) {
    const std::string upper = uppercase(extension);
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return upper == e; });
}

// Empty parts are kept, so "a||b" gives "a", "" and "b", and an empty text gives one empty part.
// The result therefore holds at least one element.
std::vector<std::string> splitat(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The types of the mask list that the filters offer.
std::vector<std::string> filtertypes(bool writableonly, const std::string& extra) {
    std::vector<std::string> extras = splitat(lowercase(extra), ';');
    std::vector<std::string> types;
    for (const char* type : masktypes) {
        const bool listed = std::find(extras.begin(), extras.end(), type) != extras.end();
        // The conditional covers the whole "or", so extras count only with writableonly. They can
        // only let through types already in masktypes: "anm" as an extra adds nothing.
        if (writableonly ? ispictureext(type) || listed : isimageext(type)) types.push_back(type);
    }
    return types;
}

bool begins(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && sametext(text.substr(0, n), prefix);
}

// A part such as "192" that reads back as itself ("01" and "1a" do not).
bool plaindecimal(const std::string& part) {
    // Nine digits at most keep the value within a 32-bit long, so std::stol cannot go out of
    // range. The empty test is needed too, since all_of is true for an empty part.
    if (part.empty() || part.size() > 9 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::to_string(std::stol(part)) == part;
}

} // namespace

bool imageformatname(const std::string& extension, std::string& name) {
    name.clear();
    try {
        const std::string upper = uppercase(extension);
        if (!isimageext(upper)) return false;
        for (const formatname& f : formatnames)
            if (upper == f.extension) {
                name = safecaptiontext(f.name);
                return true;
            }
    } catch (...) {
        swallowed();
        name.clear();
    }
    return false;
}

std::string picturemasks() {
    std::string masks;
    for (const char* type : masktypes)
        masks += (masks.empty() ? "*." : ";*.") + std::string(type);
    return masks;
}

void picturemasklist(int mode, bool writableonly, std::string& result, const std::string& extra) {
    result.clear();
    try {
        for (const std::string& type : filtertypes(writableonly, extra)) {
            // Mode 1 puts ";" between types only, while any other mode ends every type with CR LF,
            // the last included.
            if (mode == 1 && !result.empty()) result += ';';
            result += type;
            if (mode != 1) result += "\r\n";
        }
    } catch (...) {
        swallowed();
        result.clear();
    }
}

void picturefilterentry(const std::string& extension, const std::string& separator, std::string& entry,
                        const std::string& patternseparator) {
    const std::string lower = lowercase(extension);
    std::string name;
    imageformatname(lower, name);
    entry = name + " (*." + lower + ")" + separator;
    if (!patternseparator.empty()) entry += "*." + lower + patternseparator;
}

void picturefilter(bool withall, bool writableonly, std::string& result, int& count, const std::string& trailer,
                   const std::string& separator, const std::string& patternseparator, const std::string& extra) {
    result.clear();
    count = 0;
    try {
        const std::vector<std::string> types = filtertypes(writableonly, extra);
        // Entries are counted, not the strings between separators: three types plus the two "all"
        // entries give 5, even where each entry holds a caption and a pattern.
        count = static_cast<int>(types.size()) + (withall ? 2 : 0);
        std::string patterns;
        for (const std::string& type : types) {
            std::string entry;
            picturefilterentry(type, separator, entry, patternseparator);
            result += entry + trailer;
            patterns += (patterns.empty() ? "*." : ";*.") + type;
        }
        if (!withall) return;
        result += safecaptiontext("all pictures") + separator;
        if (!patternseparator.empty()) result += patterns + patternseparator;
        result += trailer + safecaptiontext("all files") + " (*.*)" + separator;
        // Unlike the patterns before it, this last one gets no patternseparator, so with "|" for
        // both separators and an empty trailer the filter splits into even pairs.
        if (!patternseparator.empty()) result += "*.*";
        result += trailer;
    } catch (...) {
        swallowed();
        result.clear();
        count = 0;
    }
}

void picturefilterlist(bool withall, bool writableonly, std::string& result, const std::string& separator,
                       const std::string& patternseparator, const std::string& extra) {
    int count = 0;
    picturefilter(withall, writableonly, result, count, "", separator, patternseparator, extra);
}

void filtertoformatlist(const std::string& filter, std::string& list) {
    list = filter;
    if (filter.find('|') == std::string::npos) return;
    try {
        const std::vector<std::string> parts = splitat(filter, '|');
        std::string out;
        // Parts go in pairs of description and pattern. "Bitmap (*.bmp)|*.bmp|" splits into three,
        // and the bound skips the empty third. The description is cut at "(" to "Bitmap ", and
        // dropping "*." at the end leaves "Bitmap (bmp)".
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            std::string description = parts[i].substr(0, parts[i].find('('));
            if (description.empty() || description.back() != ' ') description += ' ';
            out += description + "(" + parts[i + 1] + ")\r\n";
        }
        list = copyreplaceall(out, "*.", "");
    } catch (...) {
        swallowed();
        list = filter;
    }
}

bool isaudioext(const std::string& extension) {
    return oneof(extension, {"WAV", "WMA", "MP2", "MP3", "MP4", "ASF", "AU", "AIFF", "MID", "MIDI", "RMI"});
}

bool iscursorext(const std::string& extension) {
    return oneof(extension, {"ICO", "CUR", "ANI"});
}

// The order of the tests decides. Paths come first, then known prefixes, so a written scheme needs
// no dot after it; past those, a text without a dot is 0. "C:\" has just the three characters
// required and ends in a backslash, so it is 2.
int addresskind(const std::string& text) {
    try {
        if (text.empty()) return 0;
        const bool folder = text.back() == '\\';
        if (text.size() >= 3 && text.compare(1, 2, ":\\") == 0) return folder ? 2 : 1;
        if (text.compare(0, 2, "\\\\") == 0) return folder ? 4 : 3;
        if (begins(text, "mailto:")) return 6;
        if (begins(text, "http://")) return 5;
        if (begins(text, "https://")) return 9;
        if (begins(text, "ftp://") || begins(text, "ftp.")) return 8;
        if (text.find('.') == std::string::npos) return 0;
        const size_t slash = text.find('/');
        const size_t at = text.find('@');
        // Without a "/", slash is npos, the largest size_t, so any "@" lies before it. An "@"
        // after the first "/" belongs to the path and does not make the text mail.
        if (at != std::string::npos && at < slash) return 6;
        const std::vector<std::string> parts = splitat(text.substr(0, slash), '.');
        // The size test must come first, or begin() + 4 could run past the end. A port after the
        // fourth number makes that part fail plaindecimal and gives 5, which linkaddress treats
        // like 7.
        if (parts.size() >= 4 && std::all_of(parts.begin(), parts.begin() + 4, plaindecimal)) return 7;
        return 5;
    } catch (...) {
        swallowed();
        return 0;
    }
}

void linkaddress(const std::string& text, std::string& link) {
    link = text;
    const char* scheme = nullptr;
    switch (addresskind(text)) {
    case 5:
    case 7:
        scheme = "http://";
        break;
    case 6:
        scheme = "mailto:";
        break;
    case 8:
        scheme = "ftp://";
        break;
    case 9:
        scheme = "https://";
        break;
    // Kinds 0 to 4 leave link as the copy made at the top. Returning here also keeps the null
    // scheme away from begins.
    default:
        return;
    }
    // An address already written with its scheme keeps it, rather than gaining a second one.
    if (!begins(text, scheme)) link = scheme + text;
}

bool iswebcontact(const std::string& text) {
    std::string rest = text;
    while (begins(rest, "mailto:") || begins(rest, "http://")) // both 7 characters
        rest.erase(0, 7);
    if (rest.find_first_of("/\\") != std::string::npos) return true;
    // Without slashes, exactly one "@" makes it mail; none or several, and so also an empty text,
    // count as web.
    return std::count(rest.begin(), rest.end(), '@') != 1;
}

} // namespace tolvex
