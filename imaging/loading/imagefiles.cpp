/*
 * Moves pictures between files and bitmaps, leaving the decoding to loadimage and the encoding to
 * saveimage. Both bitmap types share one load template and one save routine, where a null enhanced
 * pointer marks the plain kind. Loading goes by the content of the file. Saving puts the extension
 * into the picture's record, because that is where the encoder looks, and restores the record
 * afterwards.
 */
#include "imaging/loading/imagefiles.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/pathtexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"

#include <algorithm>
#include <type_traits>

namespace tolvex {

namespace {

bool ispage(const std::string& ext) {
    return ext == "HTM" || ext == "HTML";
}

template <class target> bool loadfileinto(target* b, const std::string& filename, std::string& error) {
    error = "Out of memory";
    try {
        std::string name = filename;
        const std::string ext = extractext(filename, true);
        if (ispage(ext)) {
            const std::string gif = stripext(filename) + ".GIF";
            name = tmisc::fileexists(gif) ? gif : stripext(filename) + ".JPG";
        }
        // Set before the load, because decoding a script fails while the path is empty. A plain
        // bitmap takes no script path, so the branch is compiled out for it.
        if constexpr (std::is_same_v<target, tbitmapenhanced>)
            if (b && ext == "AAS") b->scriptpath = filename;
        tio* io = getio();
        if (!io) return false;
        std::string data;
        if (!io->loadfile(name, data, error)) return false;
        return loadimage(b, data, error);
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool savefileof(plat::bitmap* image, tbitmapenhanced* enhanced, const std::string& filename, std::string& error) {
    error = "Unexpected error";
    if (!image) return false;
    error = "Out of memory";
    // Encoding needs a changed format in the record; the saved copy goes back on success, failure
    // and exceptions alike.
    tanimationinformation saved;
    if (enhanced) saved = enhanced->info;
    bool ok = false;
    try {
        std::string format = extractext(filename, true);
        std::string imagefile = filename;
        const bool page = ispage(format);
        if (page) {
            // A transparent or animated picture becomes a GIF beside the page, and the rest become
            // a JPG.
            const bool gif = enhanced && (enhanced->info.transparent || enhanced->info.frames >= 2);
            format = gif ? "GIF" : "JPG";
            imagefile = stripext(filename) + "." + format;
        }
        if (enhanced) {
            enhanced->info.format = format;
        } else if (format != "BMP") {
            messagehook()->showerror(captiontext("Task failed") + " - Incompatiable host");
            return false;
        }
        tio* io = getio();
        std::string data;
        // The picture is written before the page, so no page is written for a picture that could
        // not be saved.
        if (io && (enhanced ? saveimage(enhanced, data, error) : saveimage(image, data, error)) &&
            io->savefile(imagefile, data, error)) {
            if (!page) {
                ok = true;
            } else {
                std::string path = extractname(imagefile);
                std::replace(path.begin(), path.end(), '\\', '/');
                std::string html = imagepage(path, format == "GIF");
                ok = io->savefile(filename, html, error);
            }
        }
    } catch (...) {
        swallowed();
        error = "Out of memory";
        ok = false;
    }
    if (enhanced) enhanced->info = std::move(saved);
    return ok;
}

} // namespace

std::string imagepage(const std::string& imagepath, bool gif) {
    const char* const lines[] = {"<html>",
                                 "<head>",
                                 "<style>",
                                 "body {",
                                 "font-family: Aharoni;",
                                 "font-size: 10pt;",
                                 "color: 000000;",
                                 "background-position: top left;"};
    std::string page;
    for (const char* line : lines)
        page += std::string(line) + "\r\n";
    // A GIF tiles over the page, while another picture shows once.
    page += std::string("background-repeat: ") + (gif ? "repeat" : "no-repeat") + "\r\n";
    page += "}\r\n</style>\r\n</head>\r\n";
    page += "<body background=\"" + attributeescaped(imagepath) + "\">\r\n";
    page += "</body>\r\n</html>\r\n";
    return page;
}

bool loadimagefile(plat::bitmap* target, const std::string& filename, std::string& error) {
    return loadfileinto(target, filename, error);
}

bool loadimagefile(tbitmapenhanced* target, const std::string& filename, std::string& error) {
    return loadfileinto(target, filename, error);
}

bool saveimagefile(plat::bitmap* image, const std::string& filename, std::string& error) {
    return savefileof(image, nullptr, filename, error);
}

bool saveimagefile(tbitmapenhanced* image, const std::string& filename, std::string& error) {
    return savefileof(image, image, filename, error);
}

bool savedataasfile(const std::string& data, const std::string& filename, std::string& error) {
    error = "Task failed";
    if (data.empty()) return false;
    try {
        tbitmapenhanced b(1, 1);
        // Loading may unwrap the text it is given in place, so it works on a copy and the caller's
        // data stays whole for the direct write.
        std::string copy = data;
        // A picture that does not decode is not saved as the 1 x 1 stand-in the load leaves.
        if (!loadimage(&b, copy, error)) return false;
        // Data already in the chosen format is written as it is: encoding it again could only
        // lose detail (JPEG) or the data's own choices.
        std::string format;
        uint8_t binary = 1, picturea = 1, pictureb = 1;
        // The outer wrapping counts as the format, so a base64 picture is encoded again for
        // ".jpg". The names must match exactly: JPG data for ".jpeg" is encoded again too.
        if (imageformatof(data, format, binary, picturea, pictureb) &&
            uppercase(format) == extractext(filename, true)) {
            tio* io = getio();
            if (io == nullptr) return false;
            copy = data;
            return io->savefile(filename, copy, error);
        }
        // The encoder is picked by this name. With the sub-format cleared, an ".anm" file gets a
        // BMP behind its header.
        b.info.format = extractext(filename, true);
        b.info.subformat.clear();
        return saveimagefile(&b, filename, error);
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
