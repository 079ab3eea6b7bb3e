// Raw audio files of the audio format service: headerless samples whose format the file's
// extension names.
#include "audio/formats/rawaudio.h"

#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"

namespace tolvex {

// Maps file extensions to sample formats and back, and builds the dialog filters, all from one
// table. Names and bare extensions take the same lookup, and an unlisted one gives an empty text,
// which means "not raw" to the callers. A new table row reaches the lookups and both filters at
// once.
std::string audioextension(const std::string& nameorext) {
    // A text without a dot or a path is a bare extension.
    if (nameorext.find_first_of(".\\/:") == std::string::npos) return uppercase(nameorext);
    return extractext(nameorext, true);
}

namespace {

struct rawformat {
    const char* extension;
    const char* spec;
};

// Extensions stay in upper case and specs are spelled exactly as spectext writes them, because
// both are compared as plain text.
const rawformat rawformats[13] = {
    {"AU48", "48000 16 1"}, {"AS48", "48000 16 2"}, {"AU44", "44100 16 1"}, {"AS44", "44100 16 2"},
    {"AU32", "32000 16 1"}, {"AU24", "24000 16 1"}, {"AS24", "24000 16 2"}, {"AU22", "22050 16 1"},
    {"AU16", "16000 16 1"}, {"AU12", "12000 16 1"}, {"AU11", "11025 16 1"}, {"AU8", "8000 16 1"},
    {"AU", "8000 8 1"},
};

const char* rawlookup(const std::string& nameorext) {
    const std::string ext = audioextension(nameorext);
    for (const rawformat& f : rawformats)
        if (ext == f.extension) return f.spec;
    return nullptr;
}

} // namespace

std::string rawaudioformat(const std::string& nameorext) {
    const char* spec = rawlookup(nameorext);
    return spec ? spec : "";
}

std::string tass::rawspec(const std::string& filename) {
    return rawaudioformat(filename);
}

// The variant that does not throw: an empty result means either an unlisted extension or a
// failure.
std::string tass::rawspecoffile(const std::string& filename) {
    try {
        return rawspec(filename);
    } catch (...) {
        swallowed();
        return {};
    }
}

// Needs a normalised spec: "44100 16 2" gives "AS44", while a format without a row, such as 8-bit
// stereo, gives an empty text.
std::string tass::rawext(const std::string& spec) {
    for (const rawformat& f : rawformats)
        if (spec == f.spec) return f.extension;
    return {};
}

namespace {

std::string filterline(const std::string& name, const std::string& extensions) {
    return safecaptiontext(name) + " (" + extensions + ")\r\n";
}

std::string rawfilterlines() {
    std::string lines;
    for (const rawformat& f : rawformats)
        lines += filterline(lowercase(f.extension), lowercase(f.extension));
    return lines;
}

} // namespace

std::string tass::openfilter() {
    return filterline("audio files", "wav;txt;au;as") + filterline("wave audio", "wav") +
           filterline("text audio", "txt") + filterline("raw audio", "au") + filterline("raw audio stereo", "as") +
           rawfilterlines();
}

std::string tass::savefilter() {
    return filterline("wave audio", "wav") + filterline("text audio", "txt") + rawfilterlines();
}

} // namespace tolvex
