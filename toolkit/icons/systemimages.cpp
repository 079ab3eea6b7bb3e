/*
 * Keeps a list of named icons with captions and flags, and finds the icon that suits a file or
 * folder address. One index from the name list addresses all the parallel lists. A request first
 * searches the list, then takes a picture from the built-in set, the drive or the folder itself
 * and adds it, so the list grows with use. reset() empties everything and may load the full set;
 * the three basic icons are added on the first address lookup. Exceptions in the lookups are
 * caught and become -1 or a plain icon.
 */
#include "toolkit/icons/systemimages.h"

#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/general/driveicons.h"
#include "core/general/generalroutines.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "imaging/transfer/imagedata.h"
#include "imaging/transfer/imagetransfer.h"
#include "toolkit/icons/builtinicons.h"

#include <algorithm>

namespace tolvex {

namespace {

// The prefix is matched in upper or lower case, and a text shorter than four characters is not an
// animation.
bool startsanm(const std::string& text) {
    return text.size() >= 4 && lowercase(text.substr(0, 4)) == "anm:";
}

// A picture text; an animation shows its first cell. A text that does not decode empties it.
void loadpicture(tvirtualbitmap& picture, const std::string& text) {
    std::string error;
    if (!startsanm(text)) {
        picture.loadtep(text, error);
        return;
    }
    tbitmapenhanced cells;
    std::string data = text;
    if (!loadimage(&cells, data, error)) {
        picture.loadgraphic(static_cast<plat::bitmap*>(nullptr), error);
        return;
    }
    // Only the loaded image is cut to one cell; the text kept by add() still holds the whole
    // animation.
    firstframeonly(&cells);
    picture.loadgraphic(&cells, error);
}

std::string shellpath(int csidl) {
    std::string path;
    getshellfolder(csidl, path);
    return path;
}

// An empty first path matches nothing, so a known folder without a path is not taken for another.
// Apart from case the texts must be equal, including a backslash at the end.
bool samepath(const std::string& a, const std::string& b) {
    return !a.empty() && lowercase(a) == lowercase(b);
}

} // namespace

tsystemimages::tsystemimages() {
    countobjectkind(oksystemimages, countup);
}

tsystemimages::~tsystemimages() {
    clearlists();
    countobjectkind(oksystemimages, countdown);
}

void tsystemimages::createset(bool full) {
    // Set before reset(), which reads it through loadbuiltin().
    fullset_ = full ? 1 : 0;
    reset();
}

// The lists are emptied together because they share their indexes. Indexes and image pointers
// handed out earlier are void afterwards, as are the three remembered here.
void tsystemimages::clearlists() {
    names_.clear();
    pictures_.clear();
    texts_.clear();
    captions_.clear();
    flags_.clear();
    home_ = folder_ = file_ = -1;
}

void tsystemimages::reset() {
    try {
        clearlists();
        // Goes back to 0 with the lists, so that loadbasics() adds its icons again and looks up
        // their new places.
        builtinloaded_ = 0;
        schemes_ = makerfolder("Files\\Schemes\\");
        // The numbers are the Windows shell's folder ids: 0 for the desktop, 11 for the start menu
        // and 2 for its programs.
        desktop_ = shellpath(0);
        startmenu_ = shellpath(11);
        programs_ = shellpath(2);
        maker_ = makerfolder("");
        dataroot_ = dataroot;
        loadbuiltin();
    } catch (...) {
        swallowed();
    }
}

// Without the full set the list starts empty, and icons arrive as loadbasics(), pathicon() and
// iconindex() need them.
void tsystemimages::loadbuiltin() {
    if (!fullset_) return;
    for (const tbuiltinicon& icon : builtinicons())
        addpicture(icon.name, "", false, icon.picture);
}

// Registers a name and fills the same slot in each parallel list. index is -1 on failure, whether
// the name is refused or something throws. A picture text wins over a bitmap; with neither, the
// slot gets an empty text.
bool tsystemimages::add(const std::string& name, const std::string& caption, int& index, bool unique, bool flag,
                        plat::bitmap* bitmap, const std::string& picturetext) {
    index = -1;
    try {
        // An empty name is stored as nullname. indexof() makes the same swap and name() turns it
        // back, so callers deal only with the empty name.
        const int at = names_.add(name.empty() ? nullname : name, unique);
        if (at < 0) return false;
        const size_t slots = static_cast<size_t>(at) + 1;
        // Slot 5 needs 6 places. Growing moves the owning pointers and not the pictures, so
        // pointers from image() stay good.
        if (pictures_.size() < slots) {
            pictures_.resize(slots);
            texts_.resize(slots);
            captions_.resize(slots);
            flags_.resize(slots);
        }
        auto& picture = pictures_[static_cast<size_t>(at)];
        if (!picture) picture = std::make_unique<tvirtualbitmap>();
        std::string text = picturetext;
        if (!text.empty()) {
            loadpicture(*picture, text);
        } else if (bitmap) {
            // Fitted to the list rows' 20 x 20 on its key colour, and kept as a text picture too.
            tbitmapenhanced fitted;
            std::string error;
            // The fitting is done on a copy, so the caller's bitmap is not resized.
            if (copybitmap24(&fitted, bitmap) && fitimage(&fitted, "soften", 20, 20, 0, error)) {
                writetep(&fitted, text, error);
                picture->loadgraphic(&fitted, error);
            } else {
                picture->loadgraphic(static_cast<plat::bitmap*>(nullptr), error);
            }
            // Only an enhanced bitmap tells whether it is transparent; for another kind the cast
            // gives null and opaque is left alone.
            if (auto* e = dynamic_cast<tbitmapenhanced*>(bitmap); e && !e->info.transparent) picture->opaque = 1;
        }
        texts_[static_cast<size_t>(at)] = text;
        captions_[static_cast<size_t>(at)] = caption;
        flags_[static_cast<size_t>(at)] = flag;
        index = at;
        return true;
    } catch (...) {
        swallowed();
        index = -1;
        return false;
    }
}

bool tsystemimages::addpicture(const std::string& name, const std::string& caption, bool flag,
                               const std::string& picturetext) {
    int index = -1;
    return add(name, caption, index, true, flag, nullptr, picturetext);
}

std::string tsystemimages::name(int index) const {
    if (!isvalid(index)) return {};
    std::string n = names_.item(index);
    return n == nullname ? std::string() : n;
}

// The list keeps ownership, so the pointer is good only until the lists are cleared. A bad index
// gives null.
tvirtualbitmap* tsystemimages::image(int index) const {
    if (!isvalid(index) || static_cast<size_t>(index) >= pictures_.size()) return nullptr;
    return pictures_[static_cast<size_t>(index)].get();
}

std::string tsystemimages::picturetext(int index) const {
    if (!isvalid(index) || static_cast<size_t>(index) >= texts_.size()) return {};
    return texts_[static_cast<size_t>(index)];
}

std::string tsystemimages::caption(int index) const {
    if (!isvalid(index) || static_cast<size_t>(index) >= captions_.size()) return {};
    return captions_[static_cast<size_t>(index)];
}

bool tsystemimages::flag(int index) const {
    return isvalid(index) && static_cast<size_t>(index) < flags_.size() && flags_[static_cast<size_t>(index)];
}

// Makes a still picture usable as an animation by adding the prefix. An empty text stays empty
// instead of becoming a bare prefix.
std::string tsystemimages::animationtext(int index) const {
    std::string text = picturetext(index);
    if (text.empty() || startsanm(text)) return text;
    return "anm:t1#" + text;
}

int tsystemimages::indexof(const std::string& name) const {
    try {
        return names_.find(0, name.empty() ? nullname : name);
    } catch (...) {
        swallowed();
        return -1;
    }
}

bool tsystemimages::find(const std::string& name, int& index) const {
    index = indexof(name);
    return index >= 0;
}

// A fallback below -1 is raised to -1, which leaves callers one failure value to test.
int tsystemimages::indexordefault(const std::string& name, int fallback) const {
    const int index = indexof(name);
    return index >= 0 ? index : std::max(fallback, -1);
}

// Folds related extensions into one icon name, and the first matching test wins: HTML gives
// "*fileHTM*". An extension without a rule is kept, and no extension gives "*file*", the plain
// page.
std::string tsystemimages::typeiconname(const std::string& filename) {
    std::string ext = extractext(filename, true);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return ext == n; });
    };
    // The empty branch keeps these four unchanged and away from the tests below.
    if (is({"HTM", "BMP", "EXE", "TXT"})) {
    } else if (ext == "HTML") {
        ext = "HTM";
    } else if (!ext.empty() && isimageext(ext)) {
        ext = "BMP";
    } else if (is({"SND", "WAV"}) || (!ext.empty() && israwaudioext(ext))) {
        ext = "WAV";
    } else if (is({"MID", "MIDI", "RMI"})) {
        ext = "MID";
    } else if (ext.size() == 3 && ext.compare(0, 2, "MP") == 0 && ext[2] >= '2' && ext[2] <= '9') {
        ext = "MP3";
    } else if (is({"LOG", "CSV"})) {
        ext = "LOG";
    } else if (is({"DB", "SYS", "MARK"})) {
        ext = "SYS";
    } else if (is({"BAT", "COM"})) {
        ext = "EXE";
    } else if (is({"INI", "BAK"})) {
        ext = "INI";
    }
    return "*file" + ext + "*";
}

// Searches the list as it stands and adds nothing, unlike iconindex().
int tsystemimages::fileicon(const std::string& filename) const {
    try {
        const int index = indexof(typeiconname(filename));
        return index >= 0 ? index : std::max(indexof("*file*"), -1);
    } catch (...) {
        swallowed();
        return -1;
    }
}

void tsystemimages::loadbasics() {
    if (builtinloaded_) return;
    // With the full set loaded these names are already present and the adds are refused, but the
    // lookups below still find them.
    for (const char* basic : {"*home*", "*folder*", "*file*"})
        addpicture(basic, "", false, builtinicon(basic));
    home_ = indexof("*home*");
    folder_ = indexof("*folder*");
    file_ = indexof("*file*");
    builtinloaded_ = 1;
}

int tsystemimages::pathicon(const std::string& given) {
    try {
        loadbasics();
        const std::string lower = lowercase(given);
        for (const char* home : {"*/uc.home", "http://*/uc.home", "http://*/", "*/", "*\\"})
            if (lower == home) return home_;
        if (given == "*") return home_;
        // A bare "C:" ends here as a plain folder, before any drive lookup.
        if (given.size() <= 2) return folder_;
        const std::string path = addbackslash(given);
        // A folder that got its own entry is found here next time and keeps that picture until the
        // lists are cleared. Plain folders are not added, so they run through all the tests on
        // each request.
        if (const int known = indexof(path); known >= 0) return known;

        std::string letter, description, picture;
        // Three characters, backslash included, is the length of a drive root such as "C:\".
        if (path.size() == 3) driveinfo(path, letter, description, picture);
        tbitmapenhanced own(1, 1);
        std::string error;
        const bool hasown = foldericon(&own, path, error);
        // A folder's own icon goes before the known places, and a known place replaces a picture
        // from driveinfo().
        if (!hasown) {
            if (samepath(schemes_, path))
                picture = builtinicon("*scheme*");
            else if (samepath(desktop_, path))
                picture = builtinicon("*desktop*");
            else if (samepath(startmenu_, path))
                picture = builtinicon("*startmenu*");
            else if (samepath(programs_, path))
                picture = builtinicon("*programs*");
            else if (samepath(maker_, path))
                picture = builtinicon("*orvel*");
            else if (samepath(dataroot_, path))
                picture = builtinicon("*setup*");
        }
        if (!hasown && picture.empty()) return folder_;
        // Drives are captioned "Description (C:)"; other folders keep a plain description.
        std::string caption = description;
        if (!letter.empty()) caption += (caption.empty() ? "" : " ") + uppercase("(" + letter + ":)");
        int index = -1;
        // The text is empty for an own icon, because add() would otherwise use it and ignore the
        // bitmap.
        if (add(path, caption, index, true, !description.empty(), hasown ? &own : nullptr,
                hasown ? std::string() : picture))
            return index;
        return folder_;
    } catch (...) {
        swallowed();
        return folder_;
    }
}

// Sends folder-like addresses to pathicon() and judges the rest by extension: "C:\notes.txt"
// becomes "*filetxt*". A folder given without a final slash, such as "C:\music", counts as a file
// without extension.
int tsystemimages::iconindex(const std::string& address) {
    try {
        loadbasics();
        const char last = address.empty() ? '\0' : address.back();
        if (address.empty() || last == '\\' || last == '/' || address == "*" || address.size() <= 3 ||
            lowercase(address).find("uc.home") != std::string::npos)
            return pathicon(address);
        const std::string type = lowercase(typeiconname(address)); // as the built-in set names it
        if (const int known = indexof(type); known >= 0) return known;
        const std::string& picture = builtinicon(type);
        int index = -1;
        // The type is added on first use, so later files of that type are found by the search
        // above. An unknown type gets the plain page.
        if (!picture.empty() && add(type, "", index, true, false, nullptr, picture)) return index;
        return file_;
    } catch (...) {
        swallowed();
        return -1;
    }
}

tsystemimages* getsystemimages() {
    return getservice<tsystemimages>(&systemimagesslot);
}

} // namespace tolvex
