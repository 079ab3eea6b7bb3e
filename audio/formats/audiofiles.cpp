// Whole audio files of the audio format service: decoding what was loaded, encoding for a
// file name, loading and saving with the file dialogs, and the format choice.
#include "audio/formats/rawaudio.h"
#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "platform/sys/files.h"
#include "toolkit/dialogs/questions.h"

namespace tolvex {

// Turns file bytes into samples plus a format text, and back. Loading passes the raw format named
// by the extension into decoding, which tries the WAVE header first, then the text head with
// base64, and takes headerless samples only when neither matches. Saving picks the encoding from
// the extension, so the name has to be final before encoding starts. Most methods edit the
// caller's data and spec in place and empty them on failure. The error text is preset before the
// work begins and may stay set on success, so it means something only after a false result.
bool tass::decodeaudio(std::string& data, std::string& spec, std::string& error, const std::string& rawformat) {
    error = "Out of memory";
    try {
        spec = normalizespec(rawformat);
        if (readwave(data, spec, error)) return true;
        // A file that carries the WAVE tags keeps the WAVE reader's reason.
        const std::string waveerror = error;
        if (readtextaudiohead(data, spec, error)) {
            data = getio()->base64decode(data);
            return true;
        }
        // The spec still holds the normalised raw format here, because both readers set it only
        // when they succeed. A header therefore wins over the extension: a WAVE file named x.au44
        // is read by its own header.
        if (!rawformat.empty()) return true;
        error = waveerror == "Unknown format" ? "Unknown format" : waveerror;
    } catch (...) {
        swallowed();
        error = "Out of memory";
    }
    // The failed reads and the catch block both end here, so a caller never gets half-decoded data
    // with a false result.
    data.clear();
    spec.clear();
    return false;
}

// Takes bare samples in data and leaves the complete file contents there. The spec goes in as the
// format of the samples and comes out normalised, or as the raw format the extension demands.
bool tass::encodeaudio(std::string& data, std::string& spec, std::string& error, const std::string& filename) {
    error = "Out of memory";
    try {
        spec = normalizespec(spec);
        const std::string ext = audioextension(filename);
        if (ext == "WAV") {
            data.insert(0, wavehead(spec, static_cast<int64_t>(data.size())));
            return true;
        }
        if (ext == "TXT") {
            const std::string head = textaudiohead(spec) + "\r\n";
            // Room for the head and the lines up front: one allocation for the whole file.
            const size_t groups = (data.size() + 2) / 3;
            std::string text;
            // For 100 bytes this counts 34 groups, 136 characters and 3 line ends of 2 bytes, so
            // 142 plus the head.
            text.reserve(head.size() + groups * 4 + (groups * 4 / 68 + 1) * 2);
            // Empty audio skips the encoder and is written as the head line alone.
            if (!data.empty() && !getio()->base64encodeex(data, text, 68, error)) {
                data.clear();
                spec.clear();
                return false;
            }
            text.insert(0, head);
            data.swap(text);
            return true;
        }
        const std::string target = rawspec(ext);
        if (!target.empty()) {
            // A raw file has no header, so the samples must really have the format its extension
            // promises: 44100 16 2 saved as x.au8 is first converted to 8000 16 1. When convert
            // fails it has already emptied data, which leaves only spec to clear.
            if (target != spec && !convert(spec, target, error, data)) {
                spec.clear();
                return false;
            }
            spec = target;
            return true;
        }
        error = "Unsupported format";
    } catch (...) {
        swallowed();
        error = "Out of memory";
    }
    data.clear();
    spec.clear();
    return false;
}

bool tass::loadaudiofile(tvirtualcontrol* owner, std::string& filename, bool dialog, std::string& error,
                         std::string& data, std::string& spec) {
    error = "Out of memory";
    data.clear();
    spec.clear();
    try {
        if (dialog) {
            std::string entry;
            if (!opendialog(owner, openfilter(), "", filename, entry, "")) {
                error = "Task cancelled";
                return false;
            }
        }
        // Measured before reading, so an oversized file is refused without being loaded.
        if (plat::sys::filesize(filename) > maxaudiobytes) {
            error = "Capacity reached";
            return false;
        }
        tio* io = getio();
        if (!io) return false;
        // Read at most one byte past the cap, in case the file grew since it was measured.
        int64_t size = 0, position = 0;
        double datetime = 0;
        if (!io->loadfilepart(filename, data, error, size, position, maxaudiobytes + 1, datetime)) {
            data.clear();
            return false;
        }
        if (size > maxaudiobytes) {
            data.clear();
            error = "Capacity reached";
            return false;
        }
        // For an extension outside the raw table rawspec is empty, and decoding then succeeds only
        // if a header is recognised.
        return decodeaudio(data, spec, error, rawspec(filename));
    } catch (...) {
        swallowed();
        error = "Out of memory";
        data.clear();
        spec.clear();
        return false;
    }
}

bool tass::saveaudiofile(tvirtualcontrol* owner, const std::string& spec, bool dialog, std::string& error,
                         const std::string& data, std::string& filename) {
    error = "Out of memory";
    try {
        std::string format = normalizespec(spec);
        if (dialog) {
            std::string entry;
            if (!savefiledialog(owner, savefilter(), "", filename, entry, "")) {
                error = "Task cancelled";
                return false;
            }
        }
        // Encoding rewrites its buffer and empties it on failure, so it works on a copy and the
        // caller's samples survive a failed save.
        std::string encoded = data;
        if (!encodeaudio(encoded, format, error, filename)) return false;
        tio* io = getio();
        return io && io->savefile(filename, encoded, error);
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// Changes spec only when a choice is made; a cancelled dialog or an exception leaves it as it was.
// The list shows display texts, and normalizespec reads the numbers back out of the chosen one.
bool tass::formatdialog(std::string& spec, const std::string& title, const std::string& heading) {
    try {
        std::string list = formatlist(true, true);
        std::string chosen = specdisplay(spec, true);
        if (!choosefromlist(list, chosen, captiontext(title.empty() ? "new audio stream" : title),
                            captiontext(heading.empty() ? "select format" : heading), "", false, true, false, 0))
            return false;
        spec = normalizespec(chosen);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tass::chooseformat(std::string& spec) {
    return formatdialog(spec, "", "");
}

// Every false result empties data and targetspec, a cancelled dialog included, so a caller that
// still needs the samples has to keep a copy.
bool tass::convertdialog(const std::string& sourcespec, std::string& targetspec, bool dialog, std::string& error,
                         std::string& data) {
    error = "Out of memory";
    try {
        const std::string source = normalizespec(sourcespec);
        std::string target = normalizespec(targetspec);
        if (dialog) {
            // The dialog opens on the source format; whatever targetspec held on entry is ignored
            // in this mode.
            target = source;
            if (!formatdialog(target, "convert audio stream", "convert to format")) {
                error = "Task cancelled";
                data.clear();
                targetspec.clear();
                return false;
            }
        }
        targetspec = target;
        if (target == source) return true;
        if (convert(source, target, error, data)) return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
    }
    data.clear();
    targetspec.clear();
    return false;
}

} // namespace tolvex
