// The movie's two stored forms: the script text with loose files ("AAS") and the "AAN#"
// package, whose records follow the record archive without its own magic.
#include "imaging/formats/virtualmoviebasic.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/geometry/fields.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"

namespace tolvex {

namespace {

const std::string packagemagic = "AAN#";

// Packages read inside packages (an entry may be a package itself): a bound keeps crafted
// nesting from running the stack out.
constexpr int maxpackagedepth = 4;
// Counted per thread, so packages being read at the same time on different threads do not use up
// each other's allowance.
thread_local int packagedepth = 0;

// Lowers the count on every way out of readpackage, early returns and exceptions included. The
// outermost package counts as 1, so with a limit of 4 the fifth level is refused.
struct depthguard {
    depthguard() { ++packagedepth; }
    ~depthguard() { --packagedepth; }
};

// The script text and the stored entries both take image names from here, which is how a placement
// finds its image again on reading. The name ends in .bmp even when the package holds the image in
// another format.
std::string imagefilename(int index) {
    return std::to_string(index) + ".bmp";
}

// Names from a script become file names in the script's own folder, never beyond it.
std::string infolder(const std::string& folder, const std::string& name) {
    return folder + extractname(name);
}

bool savebytes(const std::string& filename, std::string data, std::string& error) {
    tio* io = getio();
    // Set beforehand so that a missing file service still leaves the caller with a message.
    error = "Out of memory";
    return io && io->savefile(filename, data, error);
}

// A script's lines without comments, the index of its "#begin" line (the count when none) and
// the settings above it.
size_t splitscript(const std::string& text, std::vector<std::string>& lines, tdynamictext& head) {
    // A comment counts only when the slashes are the first two characters. Such a line vanishes
    // entirely and so does not end a frame, whereas an empty line is kept because it does.
    for (const std::string& line : splitlines(text))
        if (line.compare(0, 2, "//") != 0) lines.push_back(line);
    size_t begin = 0;
    // Without a "#begin" line the whole text is taken as settings, and the frame loop in
    // parsescript, which starts one line further on, has nothing to read.
    while (begin < lines.size() && !sametext(lines[begin], "#begin"))
        ++begin;
    std::string headtext;
    for (size_t i = 0; i < begin; ++i)
        headtext += lines[i] + "\r\n";
    head.settext(headtext);
    return begin;
}

} // namespace

bool tvirtualmoviebasic::sizeallowed() const {
    return plat::bitmapsizeallowed(width, height);
}

// Reads the stated size without decoding an image or touching a movie. The result is not held
// against the size caps here; that is left to the caller.
bool tvirtualmoviebasic::statedsize(const std::string& data, int64_t& width, int64_t& height) {
    try {
        std::string script;
        if (data.size() >= 4 && sametext(data.substr(0, 4), packagemagic)) {
            // Archive positions count from 1, so 5 is the first byte after the four of the magic.
            // Lengths are ints, hence the cap on the total.
            int position = 5, total = static_cast<int>(std::min<size_t>(data.size(), INT32_MAX));
            int dataposition = 1, datalength = 0;
            std::string name, tag, error;
            while (tmisc::archivenextraw(position, total, data, name, tag, dataposition, datalength, error))
                if (sametext(name, "index.txt")) {
                    // The index is unpacked under the same limit as the entries in readpackage,
                    // and the search ends with the first one found. A package without an index
                    // leaves the script empty, which gives false below.
                    if (!tmisc::archivedata(data, dataposition, datalength, script, error, maxentrybytes)) return false;
                    break;
                }
        } else {
            script = data;
        }
        std::vector<std::string> lines;
        tdynamictext head;
        splitscript(script, lines, head);
        // One stated side is enough: a script with just "width: 200" gives 200 by 1.
        if (!head.vars().exists("width") && !head.vars().exists("height")) return false;
        // As the reader takes them: a side it does not find counts as 1.
        width = std::max(head.getint("width"), 1);
        height = std::max(head.getint("height"), 1);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualmoviebasic::ismovieext(const std::string& name) {
    const std::string ext = imageextof(name);
    return ext == "AAS" || ext == "AAN";
}

// Recognises packages by their first four bytes. A script has no such mark and gives false, so
// scripts come in through loadfile or loadscript and not through loaddata.
bool tvirtualmoviebasic::moviekind(const std::string& data, std::string& kind) {
    kind.clear();
    if (data.size() < 4 || !sametext(data.substr(0, 4), packagemagic)) return false;
    kind = "AAN";
    return true;
}

// Gives the index of the image with this name, adding it when it is new. Names are matched without
// regard to case, so placements that name the same file share one image. With load false a new
// entry is a 1 by 1 image that readpackage fills in later.
int tvirtualmoviebasic::registerimage(const std::string& name, bool load) {
    // The index covers the name list as registering left it; anything else rebuilds it.
    const std::string key = lowercase(name);
    const auto hit = nameindex_.find(key);
    // The name lists are public, so a remembered index may point past the end or at a renamed
    // entry. A changed length gives away the other edits.
    const bool stale = hit != nameindex_.end() &&
                       (hit->second >= static_cast<int>(imagenames.size()) || !sametext(imagenames[hit->second], name));
    if (stale || indexed_ != imagenames.size()) {
        nameindex_.clear();
        firstfreed_ = -1;
        for (size_t i = 0; i < imagenames.size(); ++i) {
            // An entry with neither name nor image is a free slot; the first one is remembered for
            // reuse.
            if (imagenames[i].empty() && i < imagelist.size() && !imagelist[i]) {
                if (firstfreed_ < 0) firstfreed_ = static_cast<int>(i);
            } else {
                // emplace keeps the earlier entry, so of two names differing only in case the
                // lower index wins.
                nameindex_.emplace(lowercase(imagenames[i]), static_cast<int>(i));
            }
        }
        indexed_ = imagenames.size();
    }
    if (const auto found = nameindex_.find(key); found != nameindex_.end()) return found->second;
    auto image = std::make_unique<tbitmapenhanced>(1, 1);
    if (load) {
        std::string error;
        // The second try lets a script leave out the extension. If both fail the entry is still
        // added, so the placement keeps a valid index.
        if (!loadimagefile(image.get(), name, error)) loadimagefile(image.get(), name + ".bmp", error);
    }
    keytowhite(image.get(), true);
    int slot = firstfreed_;
    if (slot >= 0) {
        imagenames[slot] = name;
        imagelist[slot] = std::move(image);
        // No list has this length, so the next call rebuilds the index. That is needed here, as
        // the new name has not been entered in it.
        indexed_ = std::string::npos; // the next freed entry is looked for again
    } else {
        slot = static_cast<int>(imagenames.size());
        imagenames.push_back(name);
        imagelist.push_back(std::move(image));
        nameindex_.emplace(key, slot);
        indexed_ = imagenames.size();
    }
    return slot;
}

// Serves both stored forms. With loadfiles true it clears the movie, loads the named files and
// finishes the load itself. With false, as readpackage calls it, it appends to the lists as they
// stand, and clearing before and finishing after are the caller's part.
bool tvirtualmoviebasic::parsescript(const std::string& givenfolder, const std::string& text, bool loadfiles) {
    ++busy;
    bool ok = true;
    try {
        // An empty folder stays empty, and below that means no background or sound file is looked
        // for.
        const std::string folder = givenfolder.empty() ? std::string() : addbackslash(extractpath(givenfolder));
        if (loadfiles) clear();
        std::vector<std::string> lines;
        tdynamictext head;
        const size_t begin = splitscript(text, lines, head);
        width = std::max(head.getint("width"), 1);
        height = std::max(head.getint("height"), 1);
        // A script without a colour gives -1, a movie without colour, and not the 0 that clear
        // sets. A missing delay gives 500, while a stated 5 is raised to 20.
        color = head.vars().exists("color") ? head.getint("color") : -1;
        delay = head.vars().exists("delay") ? std::max(head.getint("delay"), 20) : 500;
        // Checked before applysettings, which would size the canvas to whatever the script asks
        // for.
        if (!sizeallowed()) {
            ok = false;
        } else {
            if (loadfiles) applysettings();
            if (!folder.empty()) {
                const std::string image = head.get("image"), track = head.get("sound");
                std::string error;
                if (!image.empty() && loadimagefile(&background, infolder(folder, image), error))
                    keytowhite(&background, false);
                if (!track.empty())
                    if (tio* io = getio(); !io || !io->loadfile(infolder(folder, track), sound, error)) sound.clear();
            }
            setpowers(head.get("powers"));
            setfeathers(head.get("feathers"));

            // Lines of left, top and image name add placements to the open frame until a shorter
            // line closes it. The lines "0 0 a.bmp", "5 5 b.bmp", an empty one and "0 0 a.bmp"
            // give the frames 0..1 and 2..2 with images 0, 1, 0. Several empty lines in a row add
            // no empty frame.
            bool open = false; // the current frame has a placement
            for (size_t i = begin + 1; i < lines.size() && !sametext(lines[i], "#end"); ++i) {
                const std::vector<std::string> items = splitfields(lines[i], ' ');
                if (items.size() < 3) { // an empty line too
                    open = false;
                    continue;
                }
                const int index = static_cast<int>(xs.size());
                xs.push_back(texttoint(items[0]));
                ys.push_back(texttoint(items[1]));
                const std::string name = folder.empty() ? items[2] : infolder(folder, items[2]);
                images.push_back(registerimage(name, loadfiles));
                if (open)
                    frames.back().y = index;
                else
                    frames.push_back({index, index});
                open = true;
            }
        }
    } catch (...) {
        swallowed();
    }
    --busy;
    // The clear waits until the count is lowered again, and it also discards the refused width and
    // height.
    if (!ok) {
        clear();
        return false;
    }
    if (loadfiles) finishload();
    return true;
}

bool tvirtualmoviebasic::loadscript(const std::string& folder, const std::string& text) {
    return parsescript(folder, text, true);
}

// Images are named by their index and not by the names they were loaded under, so a saved script
// refers to files such as "0.bmp". With an empty folder just the text is made, which is what
// writepackage needs.
bool tvirtualmoviebasic::writescript(const std::string& givenfolder, std::string& text) {
    text = "#init\r\nwidth: " + std::to_string(width) + "\r\nheight: " + std::to_string(height) +
           "\r\ncolor: " + std::to_string(color) +
           "\r\nimage: background.bmp\r\nsound: music.snd\r\ndelay: " + std::to_string(delay) +
           "\r\npowers: " + getpowers() + "\r\nfeathers: " + getfeathers() + "\r\n#begin\r\n";
    for (const plat::point& f : frames) {
        for (int k = std::max(f.x, 0), last = std::min(f.y, placementcount() - 1); k <= last; ++k)
            text += std::to_string(xs[k]) + " " + std::to_string(ys[k]) + " " + imagefilename(images[k]) + "\r\n";
        text += "\r\n";
    }
    text += "#end";
    if (givenfolder.empty()) return true;
    try {
        const std::string folder = addbackslash(givenfolder);
        createfolders(folder);
        std::string data, error;
        if (!bitmapdata(&background, data, error) || !savebytes(folder + "background.bmp", data, error)) return false;
        // Goes by placements, so an image that no placement uses gets no file here, while
        // writepackage stores the whole image list.
        for (int32_t index : images) {
            if (index < 0 || index >= static_cast<int>(imagelist.size()) || !imagelist[index]) continue;
            if (!bitmapdata(imagelist[index].get(), data, error) ||
                !savebytes(folder + imagefilename(index), data, error))
                return false;
        }
        return savebytes(folder + "music.snd", sound, error);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualmoviebasic::writepackage(const std::string& imageformat, std::string& data) {
    data.clear();
    try {
        const std::string format = isencoderformat(imageformat) ? uppercase(imageformat) : "BMP";
        // The package grows in a local buffer and is handed over at the very end, so a failure
        // leaves data empty and not half written.
        std::string buffer = packagemagic, error, script;
        int used = static_cast<int>(buffer.size());
        writescript("", script);
        auto encoded = [&](tbitmapenhanced* image, std::string& out) {
            out.clear();
            // A slot without an image becomes an empty entry, which readpackage passes over.
            if (!image) return true;
            // The format is set on a copy, so saving changes neither the pixels nor the stated
            // format of the movie's own image.
            tbitmapenhanced fresh;
            if (!copybitmap24(&fresh, image)) return false;
            fresh.info.format = format;
            return saveimage(&fresh, out, error);
        };
        std::string part;
        // The index goes first, so on reading the script has already given the image names their
        // indexes when the images arrive. The order within the chain matters too, since part is
        // filled by encoded just before it is added. The sound is stored as sound.snd although the
        // script says music.snd; readpackage goes by the entry name.
        bool ok = tmisc::archiveadd(used, buffer, "index.txt", script, error, false) && encoded(&background, part) &&
                  tmisc::archiveadd(used, buffer, "background.bmp", part, error, false) &&
                  tmisc::archiveadd(used, buffer, "sound.snd", sound, error, false);
        for (size_t i = 0; ok && i < imagelist.size(); ++i)
            ok = encoded(imagelist[i].get(), part) &&
                 tmisc::archiveadd(used, buffer, imagefilename(static_cast<int>(i)), part, error, false);
        // The entry with an empty name closes the archive and is added once all the others have
        // succeeded.
        if (!ok || !tmisc::archiveadd(used, buffer, "", "", error, false)) return false;
        data = std::move(buffer);
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

bool tvirtualmoviebasic::decodeimage(tbitmapenhanced* target, std::string& data, bool placement, std::string& error) {
    if (!loadimage(target, data, error)) return false;
    return keytowhite(target, placement);
}

bool tvirtualmoviebasic::readpackage(const std::string& data, std::string& error) {
    error = "Out of memory";
    // Counted before any work, because decoding an entry can lead back into this method.
    const depthguard nesting;
    ++busy;
    bool ok = false;
    try {
        clear();
        if (packagedepth > maxpackagedepth) {
            error = "Data corrupt";
        } else if (data.size() < 4 || !sametext(data.substr(0, 4), packagemagic)) {
            error = "Unknown format";
        } else {
            bool indexread = false, failed = false;
            int position = 5, total = static_cast<int>(std::min<size_t>(data.size(), INT32_MAX));
            std::string name, tag, entry;
            int dataposition = 1, datalength = 0;
            while (!failed &&
                   tmisc::archivenextraw(position, total, data, name, tag, dataposition, datalength, error)) {
                // Emptied on each round, so an entry of length 0 does not inherit the data of the
                // one before it.
                entry.clear();
                if (datalength > 0 &&
                    !tmisc::archivedata(data, dataposition, datalength, entry, error, maxentrybytes)) {
                    failed = true;
                    break;
                }
                name = lowercase(name);
                if (name == "index.txt") {
                    // False here means the stated size is beyond the caps; parsescript has then
                    // already cleared the movie.
                    if (!parsescript("", entry, false)) {
                        error = capacityreached;
                        failed = true;
                    }
                    indexread = !failed;
                } else if (name == "background.bmp") {
                    // A background that does not decode is tolerated and its message dropped,
                    // while a placed image that fails makes the whole package fail.
                    std::string ignored;
                    if (!entry.empty()) decodeimage(&background, entry, false, ignored);
                } else if (name == "sound.snd") {
                    sound = std::move(entry);
                } else if (!entry.empty()) {
                    // An empty entry is an image slot the writer had no image for.
                    const int index = registerimage(name, false);
                    if (!decodeimage(imagelist[index].get(), entry, true, error)) failed = true;
                }
            }
            if (!failed) {
                // A package that was read through but held no index counts as corrupt, as there
                // would be no frames to show.
                ok = indexread;
                error = ok ? std::string() : "Data corrupt";
            }
        }
    } catch (...) {
        swallowed();
        ok = false;
        error = "Out of memory";
    }
    // parsescript left this undone, so the size, colour and delay from the index take force here,
    // before finishload draws with them.
    applysettings();
    --busy;
    finishload();
    return ok;
}

bool tvirtualmoviebasic::loaddata(const std::string& data, std::string& error) {
    std::string kind;
    if (!moviekind(data, kind)) {
        clear();
        error = "Unknown format";
        return false;
    }
    if (readpackage(data, error)) return true;
    // Whatever was read before the failure is dropped, so a failed load leaves an empty movie with
    // default settings and not the previous one.
    clear();
    return false;
}

bool tvirtualmoviebasic::savedata(std::string& data, const std::string& kind, std::string& error,
                                  const std::string& imageformat) {
    data.clear();
    if (!sametext(kind, "AAN")) {
        error = "Unknown format";
        return false;
    }
    // writepackage reports no reason, so the message is set in advance and removed on success.
    error = "Out of memory";
    if (!writepackage(imageformat, data)) return false;
    error.clear();
    return true;
}

// A wrong extension, a missing file or a failed read leaves the movie as it was. Once the data is
// in hand, loaddata or loadscript replaces the content, even if it then fails.
bool tvirtualmoviebasic::loadfile(const std::string& filename, std::string& error) {
    try {
        if (!ismovieext(filename)) {
            error = "Unknown format";
            return false;
        }
        if (!isfile(filename)) {
            error = "File not found";
            return false;
        }
        tio* io = getio();
        std::string data;
        error = "Out of memory";
        if (!io || !io->loadfile(filename, data, error)) return false;
        if (imageextof(filename) == "AAN") return loaddata(data, error);
        if (!loadscript(extractpath(filename), data)) {
            error = capacityreached;
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tvirtualmoviebasic::savefile(const std::string& filename, const std::string& imageformat, std::string& error) {
    try {
        const std::string ext = imageextof(filename);
        std::string data;
        if (ext == "AAS") {
            error = "Task failed";
            // The background, images and sound are written first and the script last, so a failure
            // among them leaves no new script naming files that are not there. A package is
            // likewise built whole in memory before its file is touched.
            if (!writescript(extractpath(filename), data)) return false;
        } else if (ext == "AAN") {
            if (!savedata(data, "AAN", error, imageformat)) return false;
        } else {
            error = "Unknown format";
            return false;
        }
        return savebytes(filename, data, error);
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
