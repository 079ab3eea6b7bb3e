/*
 * Appends a document archive to a program's bytes, and finds, splits and checks such an archive
 * again. buildpayloadfile and splitpayload mirror each other around the same marker.
 * readownpayload puts the parts into the process-wide strings, which hasownpayload tests.
 * Splitting checks nothing about the names or the archive, so checkpayload has to pass before the
 * content is opened.
 */
#include "tools/explorer/documentpayload.h"

#include "core/diag/swallowed.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "platform/sys/folders.h"

namespace tolvex {

std::string payloadstartname, payloadcontent;
bool payloadlookedfor = false;

namespace {

// One archive entry's name stays below the folder it opens in.
bool insidename(const std::string& name) {
    // A colon anywhere is refused, which covers drives such as "c:" as well as names with a
    // scheme.
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    // The bound includes the end of the name so that a closing separator counts: for "a/" the
    // second round starts at 2, takes an empty part and refuses the name.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 32 || c == '?' || c == '#') return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string buildpayloadmarker() {
    // Read through volatile pointers so the compiler cannot join the pieces at build time.
    static const char* volatile pieces[] = {"<<#TOLVEX", "-DOCUMENT", "-PAYLOAD", ":R4M8", "~Z7>"};
    std::string marker;
    for (const char* piece : pieces)
        marker += piece;
    return marker;
}

bool splitpayload(const std::string& data, std::string& startname, std::string& content) {
    startname.clear();
    content.clear();
    const std::string marker = buildpayloadmarker();
    const size_t at = data.find(marker);
    if (at == std::string::npos) return false;
    const size_t from = at + marker.size();
    // A program's own bytes can hold many NULs, so the search starts behind the marker.
    const size_t nul = data.find('\0', from);
    if (nul == std::string::npos) {
        content.assign(data, from);
    } else {
        startname.assign(data, from, nul - from);
        content.assign(data, nul + 1);
    }
    return true;
}

void readownpayload(const std::string& data) {
    payloadlookedfor = true;
    payloadstartname.clear();
    payloadcontent.clear();
    try {
        if (!data.empty()) {
            splitpayload(data, payloadstartname, payloadcontent);
            return;
        }
        tio io;
        io.quiet = true;
        std::string own, error;
        // A program file that cannot be read carries no payload.
        if (io.loadfile(plat::sys::exepath(), own, error)) splitpayload(own, payloadstartname, payloadcontent);
    } catch (...) {
        // A failure half way may have left one string filled, so both are emptied.
        swallowed();
        payloadstartname.clear();
        payloadcontent.clear();
    }
}

bool hasownpayload() {
    // After a search that found nothing, the next call reads the program file again.
    if (payloadcontent.empty()) readownpayload();
    return !payloadcontent.empty();
}

std::string buildpayloadfile(const std::string& program, const std::string& startname, const std::string& content) {
    std::string out;
    // 36 is the marker's 35 characters plus the NUL.
    out.reserve(program.size() + 36 + startname.size() + content.size());
    out += program;
    out += buildpayloadmarker();
    out += startname;
    out += '\0';
    out += content;
    return out;
}

bool checkpayload(const std::string& startname, const std::string& content, std::string& error) {
    error = "Data corrupt";
    try {
        if (!startname.empty() && !insidename(startname)) {
            error = "Invalid file name";
            return false;
        }
        int position = 0, total = 0, dataposition = 0, datalength = 0;
        std::string name, tag;
        for (;;) {
            // False with an empty error is the regular end of the archive; any error text is
            // replaced by the one general message.
            if (!tmisc::archivenextraw(position, total, content, name, tag, dataposition, datalength, error)) {
                if (!error.empty()) {
                    error = "Data corrupt";
                    return false;
                }
                break;
            }
            if (!insidename(name)) {
                error = "Invalid file name";
                return false;
            }
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Data corrupt";
        return false;
    }
}

} // namespace tolvex
