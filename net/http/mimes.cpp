/*
 * Maps file extensions to MIME types and types back to an extension. The built-in table is first
 * turned into list text, and loadlist feeds its lines to add, just as it does for a caller's list.
 * add fills two lists that have to stay in step: types_, which mimetype searches, and extensions_,
 * which extensionof reads. reset starts over from the built-in table and runs in the constructor,
 * so a new object can answer at once.
 */
#include "net/http/mimes.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/services/getters.h"

namespace tolvex {

namespace {

// Extensions sharing a type stand on their own lines so that the type's extension is the
// last one listed.
const char* const builtin[][2] = {
    {"<none>", "text/plain"},
    {"<notfound>", "application/octet-stream"},
    {"gz", "application/x-gzip"},
    {"Z", "application/x-compress"},
    {"tgz", "application/x-compressed"},
    {"pac", "application/x-ns-proxy-autoconfig"},
    {"js", "application/x-javascript"},
    {"mocha", "application/x-javascript"},
    {"pl", "application/x-perl"},
    {"tcl", "application/x-tcl"},
    {"sh", "application/x-sh"},
    {"csh", "application/x-csh"},
    {"ai", "application/postscript"},
    {"eps", "application/postscript"},
    {"ps", "application/postscript"},
    {"exe", "application/octet-stream"},
    {"bin", "application/octet-stream"},
    {"cpf", "application/octet-stream"},
    {"cpio", "application/x-cpio"},
    {"gtar", "application/x-gtar"},
    {"tar", "application/x-tar"},
    {"shar", "application/x-shar"},
    {"zip", "application/x-zip-compressed"},
    {"sit", "application/x-stuffit"},
    {"hqx", "application/mac-binhex40"},
    {"avi", "video/x-msvideo"},
    {"qt", "video/quicktime"},
    {"mov", "video/quicktime"},
    {"movv", "video/quicktime"},
    {"mpv2", "video/x-mpeg2"},
    {"mp2v", "video/x-mpeg2"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpe", "video/mpeg"},
    {"mpv", "video/mpeg"},
    {"vbs", "video/mpeg"},
    {"mpegv", "video/mpeg"},
    {"m1v", "video/mpeg"},
    {"ra", "audio/x-pn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"mp2", "audio/x-mpeg"},
    {"mpa", "audio/x-mpeg"},
    {"abs", "audio/x-mpeg"},
    {"mpega", "audio/x-mpeg"},
    {"wav", "audio/x-wav"},
    {"aif", "audio/x-aiff"},
    {"aiff", "audio/x-aiff"},
    {"aifc", "audio/x-aiff"},
    {"au", "audio/basic"},
    {"snd", "audio/basic"},
    {"fif", "application/fractals"},
    {"ief", "image/ief"},
    {"png", "image/x-png"},
    {"pcd", "image/x-photo-cd"},
    {"bmp", "image/x-MS-bmp"},
    {"ico", "image/x-MS-ico"},
    {"rgb", "image/x-rgb"},
    {"ppm", "image/x-portable-pixmap"},
    {"pgm", "image/x-portable-graymap"},
    {"pbm", "image/x-portable-bitmap"},
    {"pnm", "image/x-portable-anymap"},
    {"xwd", "image/x-xwindowdump"},
    {"xpm", "image/x-xpixmap"},
    {"xbm", "image/x-xbitmap"},
    {"ras", "image/x-cmu-raster"},
    {"tiff", "image/tiff"},
    {"tif", "image/tiff"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jif", "image/jpeg"},
    {"jfif", "image/jpeg"},
    {"pjpeg", "image/jpeg"},
    {"pjp", "image/jpeg"},
    {"gif", "image/gif"},
    {"texi", "application/x-texinfo"},
    {"texinfo", "application/x-texinfo"},
    {"dvi", "application/x-dvi"},
    {"latex", "application/x-latex"},
    {"tex", "application/x-tex"},
    {"pdf", "application/pdf"},
    {"rtf", "application/rtf"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"help", "text/html"},
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"mid", "audio/x-midi"},
    {"m3u", "audio/x-mpegurl"},
};

} // namespace

tmimes::tmimes() {
    reset();
}

void tmimes::mimetype(const std::string& name, const std::string& defaulttype, std::string& type) {
    type.clear();
    try {
        const std::string key = name.empty() ? "<none>" : name;
        int slashes = 0;
        for (char c : key)
            if (c == '/' || c == '\\') ++slashes;
        // Exactly one slash marks the name as a type already, so "image/gif" comes back unchanged;
        // "a/b/c" has two and is looked up like an extension.
        if (slashes == 1) {
            type = key;
            return;
        }
        // One look for the name; a miss takes the "<notfound>" type.
        int index = types_.indexof(key);
        if (index < 0) index = types_.indexof("<notfound>");
        if (const std::string* found = types_.valueref(index)) type = *found;
        // The default steps in when the entry found has an empty type or there was no entry to
        // take. With the built-in list, an unknown extension gets "application/octet-stream" from
        // "<notfound>" even if the caller passes a default.
        if (type.empty()) type = defaulttype;
        if (type.empty()) type = "text/html";
    } catch (...) {
        swallowed();
        type = "text/html";
    }
}

std::string tmimes::typeof(const std::string& name, const std::string& fallback) {
    std::string type;
    mimetype(name, fallback, type);
    return type;
}

void tmimes::add(const std::string& extension, const std::string& type) {
    types_.set(extension, type);
    extensions_.set(type, extension.empty() ? "<none>" : extension);
}

// Adds to the present entries without clearing them; reset is the one that clears first.
void tmimes::loadlist(const std::string& text) {
    int position = 1;
    std::string line;
    while (nextline(position, text, line)) {
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        // A line without "=" registers its extension with an empty type, which makes mimetype
        // answer with the caller's default or, failing that, "text/html".
        if (equals == std::string::npos)
            add(line, "");
        else
            add(line.substr(0, equals), line.substr(equals + 1));
    }
}

// Emptying one list without the other would let extensionof answer for types that mimetype no
// longer knows. The "<notfound>" entry goes as well, until a list is loaded again.
void tmimes::clear() {
    types_.clear();
    extensions_.clear();
}

void tmimes::defaultlist(std::string& text) {
    text.clear();
    for (const auto& entry : builtin) {
        // The break goes before each entry but the first, so the text has none at its end. A line
        // reads "gz=application/x-gzip", the form loadlist splits.
        if (!text.empty()) text += "\r\n";
        text += std::string(entry[0]) + "=" + entry[1];
    }
}

void tmimes::reset() {
    // Entries added by callers are dropped here, and an exception midway leaves the lists partly
    // filled.
    try {
        clear();
        std::string list;
        defaultlist(list);
        loadlist(list);
    } catch (...) {
        swallowed();
    }
}

// A type shared by several extensions gives back one of them: after reset, "video/quicktime" gives
// "movv", the last of its three in the table.
std::string tmimes::extensionof(const std::string& type) {
    return extensions_.get(type);
}

tmimes* getmimes() {
    return getservice<tmimes>(&mimesslot);
}

} // namespace tolvex
