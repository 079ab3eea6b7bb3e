// A SoundFont 2 file presented to the synthesiser with only some of its presets. FluidSynth
// builds about 2 KB of tables for every instrument zone a font holds (five megabytes for a
// General MIDI set) whatever is played, while a clock plays a bell or two. A subset is a file
// image of its own: the original's chunks with the preset data cut to the chosen presets and
// the instruments they use. The sample headers and the sample data stay as they are, so sample
// data is read from the original file at its own positions.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct _fluid_sfloader_t;
struct _fluid_hashtable_t;

namespace plat::sound {

class soundfontsubset {
public:
    soundfontsubset();
    ~soundfontsubset();
    soundfontsubset(const soundfontsubset&) = delete;
    soundfontsubset& operator=(const soundfontsubset&) = delete;

    // Reads the font's chunk layout and its preset data. False for a file that is not a
    // SoundFont 2 file whose preset data holds together (the caller then loads the whole font).
    bool open(const std::string& path);

    // A preset as bank x 128 + program.
    static int key(int bank, int program) { return bank * 128 + program; }
    bool has(int presetkey) const { return presets_.count(presetkey) > 0; }
    int presetcount() const { return static_cast<int>(presets_.size()); }
    // The preset the synthesiser takes for a channel asking for bank and program: that one, else
    // on a drum channel the drum bank's program 0, on another bank 0's program and then bank 0's
    // program 0. -1 when the font has none of them.
    int resolve(int bank, int program, bool drum) const;

    // Makes an image holding the presets given (keys the font lacks are left out) and answers
    // the name under which the loader below opens it; empty when open() did not succeed or the
    // file cannot be read now. An image stays readable until it is dropped or the subset goes.
    std::string build(const std::set<int>& keys);
    void drop(const std::string& name);

    // A FluidSynth font loader whose file access reads a subset's image for its name and the
    // file system for every other name. The synthesiser that is given it owns it.
    static _fluid_sfloader_t* loader(_fluid_hashtable_t* settings);

    // The bytes an image name opens to, empty for none: for tests.
    static std::vector<uint8_t> imagebytes(const std::string& name);

    struct image;

private:
    std::string path_;
    // The original's top-level chunks after the RIFF header: offset of the chunk header and
    // length with header and pad byte; the preset data list is the one cut.
    struct chunkplace {
        uint64_t offset = 0, length = 0;
        bool presetdata = false;
    };
    std::vector<chunkplace> chunks_;
    uint64_t pdtaoffset_ = 0, pdtalength_ = 0; // the preset data list's contents after "pdta"
    std::set<int> presets_;
    std::set<std::string> names_; // the images built and not dropped

    bool readpresetdata(std::vector<uint8_t>& data) const;
};

} // namespace plat::sound
