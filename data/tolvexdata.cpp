// Builds the clock data set and packs it into the program.
//   tolvexdata build <source folder> <pack file>   the items of items.txt, checked, as one
//                                                  "core" name/value pack
//   tolvexdata pack <program> <pack file> <output> the program with that pack appended,
//                                                  enciphered; a pack it carries is replaced
//   tolvexdata icon <source file>                  the main icon drawn, as a C++ source that
//                                                  compiles its image bytes into the program
// A failing item stops the build with its name and the reason.
#include "data/chimes.h"
#include "data/faces.h"
#include "data/mainicon.h"

#include "audio/midi/midibasic.h"
#include "clock/script/space.h"
#include "core/containers/tdynamictext.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tolvex;

// The first failure of the build: the item (or file) and the reason.
std::string problem;

bool fail(const std::string& item, const std::string& why) {
    problem = item + ": " + why;
    return false;
}

bool readnative(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(path, "cannot be read");
    std::ostringstream all;
    all << in.rdbuf();
    data = all.str();
    return true;
}

// Source texts keep plain line ends; the clock reads its texts with CR LF.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Lines starting with "//" explain a style or mode source; they do not travel.
std::string withoutcomments(const std::string& text) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line))
        if (line.rfind("//", 0) != 0) out += line + "\n";
    return out;
}

constexpr plat::color white = plat::rgb(255, 255, 255);

// Pure white that no path of white pixels joins to the border would be a hole in the dial.
bool outsidecolourinside(const plat::bitmap& face) {
    const int w = face.width(), h = face.height();
    const plat::color key = face.pixel(0, 0);
    std::vector<uint8_t> seen(size_t(w) * h, 0);
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y) * w + x] || face.pixel(x, y) != key) return;
        seen[size_t(y) * w + x] = 1;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < w; ++x)
        visit(x, 0), visit(x, h - 1);
    for (int y = 0; y < h; ++y)
        visit(0, y), visit(w - 1, y);
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!seen[size_t(y) * w + x] && face.pixel(x, y) == key) return true;
    return false;
}

bool checkface(const std::string& item, const std::string& name, const plat::bitmap& face) {
    if (face.width() != face.height()) return fail(item, "the face is not square");
    if (face.width() < 200 || face.width() > 400) return fail(item, "the face is not 200 to 400 pixels wide");
    if (outsidecolourinside(face)) return fail(item, "the outside colour shows inside the dial");
    if (tolvexdata::tintableface(name)) {
        if (face.pixel(0, 0) != white) return fail(item, "a tintable face needs a white corner");
        if (face.pixel(face.width() / 2, face.height() / 2) != 0)
            return fail(item, "a tintable face needs a black centre");
    }
    return true;
}

// Runs the five phases of a drawing, compiled afresh as the dial does, at the four quarter
// angles on a face-sized canvas.
bool checkscript(const std::string& item, const std::string& script) {
    for (const char* word : {"halt", "sleep", "showbasic", "debug"}) {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first == word) return fail(item, std::string("the script uses \"") + word + "\"");
        }
    }
    tspace engine;
    plat::bitmap canvasbitmap(tolvexdata::facesize, tolvexdata::facesize);
    plat::canvas canvas(canvasbitmap);
    const int half = tolvexdata::facesize / 2;
    for (int angle : {0, 90, 180, 270}) {
        int line = 0;
        std::string error;
        if (!engine.compile(script, line, error)) return fail(item, "the script does not compile: " + error);
        for (int mode = 0; mode <= 4; ++mode) {
            engine.execute(&canvas, half, half, half, half, angle, mode);
            if (!engine.lasterror().empty()) return fail(item, "the script stops early: " + engine.lasterror());
        }
    }
    return true;
}

bool checkchime(const std::string& item, const std::string& smf) {
    tmidibasic player;
    std::string error;
    if (!player.loadsmf(smf, error)) return fail(item, "the part does not parse: " + error);
    int notes = 0;
    for (const auto& track : player.tracks)
        notes += track.notecount;
    return notes > 0 || fail(item, "the part has no note");
}

struct builder {
    std::string folder;
    tdynamictext store;

    bool face(const std::string& name) {
        const std::string item = "F" + name + ".img";
        plat::bitmap picture;
        if (!tolvexdata::drawface(name, picture)) return fail(item, "no face of that name is drawn by faces.cpp");
        if (!checkface(item, name, picture)) return false;
        std::string bmp, error, source;
        if (!plat::encodebmp(picture, bmp)) return fail(item, "the picture does not encode");
        if (!getio()->pack(bmp, error)) return fail(item, "the picture does not pack: " + error);
        store.set(item, bmp);
        if (!readnative(folder + "/hands/" + name + ".txt", source)) return false;
        const std::string script = crlf(source);
        if (!checkscript("H" + name + ".txt", script)) return false;
        store.set("H" + name + ".txt", script);
        return true;
    }

    bool chime(const std::string& name) {
        std::string text;
        if (!readnative(folder + "/chimes/" + name + ".txt", text)) return false;
        tdynamictext source;
        source.settext(crlf(withoutcomments(text)));
        // The main part first: the chime list is the list of main parts.
        const struct {
            const char* part;
            const char* letter;
        } parts[] = {{"main", "1"}, {"intro", "0"}, {"ending", "2"}};
        for (const auto& p : parts) {
            const std::string notes = source.get(p.part);
            const std::string item = p.letter + name + ".mid";
            if (notes.empty()) {
                if (std::string(p.part) == "main") return fail(item, "a chime needs its main part");
                continue;
            }
            std::string smf, error;
            const int ring = std::atoi(source.get(std::string(p.part) + ".ring").c_str());
            if (!tolvexdata::chimepart(notes, ring > 0 ? ring : 1500, smf, error)) return fail(item, error);
            if (!checkchime(item, smf)) return false;
            store.set(item, smf);
        }
        return true;
    }

    bool text(const std::string& letter, const std::string& subfolder, const std::string& name, bool needstest) {
        const std::string item = letter + name + ".txt";
        std::string source;
        if (!readnative(folder + "/" + subfolder + "/" + name + ".txt", source)) return false;
        const std::string value = crlf(withoutcomments(source));
        tdynamictext check;
        check.settext(value);
        if (needstest && check.get("test").empty()) return fail(item, "a style needs its \"test\" sequence");
        store.set(item, value);
        return true;
    }
};

bool build(const std::string& folder, const std::string& out) {
    builder b{folder, {}};
    std::string list;
    if (!readnative(folder + "/items.txt", list)) return false;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t blank = line.find(' ');
        const std::string kind = line.substr(0, blank), name = blank == std::string::npos ? "" : line.substr(blank + 1);
        bool done = false;
        if (name.empty())
            return fail("items.txt", "\"" + line + "\" names no item");
        else if (kind == "face")
            done = b.face(name);
        else if (kind == "chime")
            done = b.chime(name);
        else if (kind == "style")
            done = b.text("T", "styles", name, true);
        else if (kind == "mode")
            done = b.text("M", "modes", name, false);
        else
            return fail("items.txt", "\"" + kind + "\" is no kind of item");
        if (!done) return false;
    }
    std::string packed;
    if (!b.store.pack("core", packed)) return fail(out, "the data set does not pack");
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(packed.data(), std::streamsize(packed.size()));
    return file.flush() || fail(out, "cannot be written");
}

bool pack(const std::string& program, const std::string& packfile, const std::string& out) {
    std::string bytes, data, copy, error;
    if (!readnative(program, bytes) || !readnative(packfile, data)) return false;
    if (!tmisc::buildpayloadcopy(bytes, data, copy, error)) return fail(program, "the pack cannot be built: " + error);
    // Saved through a temporary file beside it and a rename, so a failed build never leaves
    // half a program behind.
    const std::string target = plat::sys::systempath(out);
    if (!getio()->savefile(target, copy, error)) return fail(out, error);
    return plat::sys::setexecutable(target) || fail(out, "cannot be made executable");
}

// Written only when it changes, so a rebuilt tool does not make the program recompile.
bool icon(const std::string& out) {
    std::string ico, error;
    if (!drawmainicon(ico, error)) return fail("main icon", error);
    const std::string source = mainiconsource(ico);
    std::string old;
    {
        std::ifstream in(out, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        old = all.str();
    }
    if (old == source) return true;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(source.data(), std::streamsize(source.size()));
    return file.flush() || fail(out, "cannot be written");
}

} // namespace

int main(int argc, char** argv) {
    // As at closing: the services this tool uses start no timer thread.
    tolvex::programstate = 1;
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool done = false;
    if (args.size() == 3 && args[0] == "build")
        done = build(args[1], args[2]);
    else if (args.size() == 4 && args[0] == "pack")
        done = pack(args[1], args[2], args[3]);
    else if (args.size() == 2 && args[0] == "icon")
        done = icon(args[1]);
    else {
        std::fprintf(stderr, "usage: tolvexdata build <source folder> <pack file>\n"
                             "       tolvexdata pack <program> <pack file> <output>\n"
                             "       tolvexdata icon <source file>\n");
        return 2;
    }
    if (done) return 0;
    std::fprintf(stderr, "tolvexdata: %s\n", problem.c_str());
    return 1;
}
