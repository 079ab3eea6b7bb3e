/*
 * Enciphers texts and files by adding a changing key to the data block by block. Setting a
 * password or rounds marks the keys stale, and derivekeys then expands the password into key A and
 * random bytes into key B. encipher puts key B, masked with key A, into the header and uses key B
 * on the data; decrypt unmasks it and subtracts instead of adding. The free text functions use a
 * fresh ttbt for each call. tbtcryptfile swaps a file for its counterpart under a new name, and
 * tbtcryptfiles does so for a list.
 */
#include "core/general/tbt.h"
#include <algorithm>

#include <limits>
#include <new>

#include "core/diag/debug.h"
#include "core/general/lines.h"
#include "core/general/littleendian.h"
#include "core/general/numbertexts.h"
#include "core/general/pathtexts.h"
#include "core/general/randomsource.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/startup/builtinkeys.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/sys/files.h"

namespace tolvex {

namespace {

constexpr int keysize = 1000;
// ZEV3 header: 4 bytes of magic, 1 of step count, 4 of check value, 4 of length, then the masked
// key of 1000 bytes.
constexpr int zev3header = 13 + keysize;
// ZEV4 adds two bytes of block size to those 13; the masked key behind them is as long as one
// block.
constexpr int zev4fixed = 15;

// Long runs let the application handle its window messages now and then.
struct pumper {
    int64_t last = tickms();
    int blocks = 0;
    void step() {
        if (++blocks % 50 != 0) return;
        if (tickms() - last >= 200) {
            plat::app::processmessages();
            last = tickms();
        }
    }
};

bool validmode(int mode) {
    return mode == 0 || mode == 1;
}

} // namespace

ttbt::ttbt() = default;
ttbt::~ttbt() = default;

void ttbt::setpassword(const std::string& password) {
    password_ = password;
    stale_ = true;
}

void ttbt::setrounds(int rounds) {
    // The value is not a count of repetitions: it is the length of the random seed and the block
    // size of ZEV4. mix refuses keys under 2 bytes, and the expanded keys hold 1000.
    rounds_ = rounds < 2 ? 2 : rounds > 1000 ? 1000 : rounds;
    stale_ = true;
}

// Steps key k in place, then adds it to the block (mode 1) or subtracts it (mode 2); other modes
// step the key alone. Both directions must step a key equally often to stay matched. The block may
// be shorter than the key, as the last one can be, but not longer.
bool ttbt::mix(std::string& k, std::string* block, int mode) {
    const size_t m = k.size();
    if (m < 2) return false;
    if (block && block->size() > m) return false;
    // The last position takes the first byte as its right neighbour, and that byte is overwritten
    // in the first turn, so it is saved here.
    const uint8_t f = static_cast<uint8_t>(k[0]);
    // Each turn reads bytes that earlier turns have changed, so the order is part of the format.
    // Key bytes 1, 2: turn one makes them 4, 6; turn two works with 6, the saved 1 and the new 4,
    // giving 4, 13.
    for (size_t i = 0; i < m; ++i) {
        const uint8_t b = static_cast<uint8_t>(k[i]);
        const uint8_t c = i + 1 < m ? static_cast<uint8_t>(k[i + 1]) : f;
        const uint8_t d = i >= 1 ? static_cast<uint8_t>(k[i - 1]) : 0;
        k[i] = static_cast<char>((b % 16) + (d % 16) + 16 * (c / 16) + 3);
        if (i + 1 < m) k[i + 1] = static_cast<char>(4 * (b % 16) + 2 * (d % 16) + (c / 16) + (c % 16));
    }
    if (block && (mode == 1 || mode == 2)) {
        char* q = block->data();
        const char* key = k.data();
        const size_t n = block->size();
        if (mode == 1)
            for (size_t j = 0; j < n; ++j)
                q[j] = static_cast<char>(static_cast<uint8_t>(q[j]) + static_cast<uint8_t>(key[j]));
        else
            for (size_t j = 0; j < n; ++j)
                q[j] = static_cast<char>(static_cast<uint8_t>(q[j]) - static_cast<uint8_t>(key[j]));
    }
    return true;
}

// Starts from the length and adds the bytes plus a bonus chosen by value and by odd or even
// position, counted from 1. "AB" gives 2 + 65 + 66 + 3 = 136. A 1000-byte key stays far below the
// 32-bit limit. Stored check values depend on these numbers.
int32_t ttbt::checksum(const std::string& text) {
    int64_t sum = static_cast<int64_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int v = static_cast<uint8_t>(text[i]);
        const size_t p = i + 1;
        sum += v;
        if (p % 2 == 0) {
            if (v < 100)
                sum += 3;
            else if (v > 200)
                sum += 357;
        } else {
            if (v <= 50)
                sum += 71;
            else if (v == 93 || v == 101 || v == 104 || v > 130)
                sum += 191;
        }
    }
    return static_cast<int32_t>(sum);
}

bool ttbt::expandkey(const std::string& seed, std::string& key) {
    std::string acc = seed;
    if (!mix(acc)) return false;
    // Each turn appends a mixed copy and so doubles the length: 8 bytes grow to 1024 in seven
    // turns and are then cut to 1000.
    while (acc.size() < static_cast<size_t>(keysize)) {
        std::string more = acc;
        if (!mix(more)) return false;
        acc += more;
    }
    acc.resize(keysize);
    if (!mix(acc)) return false;
    key = std::move(acc);
    return true;
}

// Random bytes for key B; three values are moved into fixed ranges so that the seed never
// holds a zero, 0xFF or 0x80.
std::string ttbt::randomseed() const {
    std::string seed(static_cast<size_t>(rounds_), '\0');
    for (char& c : seed) {
        int v = randomint(256);
        if (v == 0)
            v = 1 + randomint(50);
        else if (v == 255)
            v = 100 + randomint(100);
        else if (v == 128)
            v = 60 + randomint(30);
        c = static_cast<char>(v);
    }
    return seed;
}

// Fresh keys are made only while the stale mark is set. encipher and decrypt step copies, so the
// stored keys keep their starting state.
bool ttbt::derivekeys() {
    if (!stale_) return true;
    std::string seeda = password_.size() > static_cast<size_t>(keysize) ? password_.substr(0, keysize) : password_;
    // mix needs at least two bytes, so a shorter password, even an empty one, gets the built-in
    // filler appended.
    if (seeda.size() < 2) seeda += builtinkeys::cipherfiller;
    if (!expandkey(seeda, keya_) || !expandkey(randomseed(), keyb_)) return false;
    stale_ = false;
    return true;
}

// Enciphers data in place block by block and builds the header that goes in front of it.
bool ttbt::encipher(std::string& data, int s, bool zev4, std::string& header, std::string& error) {
    // s is the block size and must lie in 2..1000, the range that mix and the expanded keys allow.
    error = "Unexpected error";
    if (!derivekeys()) return false;
    std::string ka = keya_.substr(0, s);
    std::string kb = keyb_.substr(0, s);
    // The check value is the key's checksum plus every block's first plain byte; it and the
    // length have to fit the format's signed 32-bit fields.
    int64_t v = checksum(ka);
    for (size_t at = 0; at < data.size(); at += s)
        v += static_cast<uint8_t>(data[at]);
    // Both limits are tested before the first block changes, so data is still plain after this
    // failure.
    if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        v > std::numeric_limits<int32_t>::max()) {
        error = "Capacity reached";
        return false;
    }
    const int n = 2 + randomint(21);
    // The copy must be taken before kb is stepped, because decrypt starts from the unstepped key
    // and repeats the n steps. With n = 7, key A is stepped and added 4 times and key B stepped 7
    // times.
    std::string e = kb;
    for (int i = 0; i < n / 2 + 1; ++i)
        mix(ka, &e, 1);
    for (int i = 0; i < n; ++i)
        mix(kb);

    header.assign(zev4 ? "ZEV4" : "ZEV3");
    header.push_back(static_cast<char>(n));
    header.append(8, '\0');
    setle<uint32_t>(header, 5, static_cast<uint32_t>(v));
    setle<uint32_t>(header, 9, static_cast<uint32_t>(data.size()));
    if (zev4) {
        header.push_back(static_cast<char>(s & 0xFF));
        header.push_back(static_cast<char>(s >> 8));
    }
    header += e;

    pumper pump;
    std::string block;
    for (size_t at = 0; at < data.size(); at += s) {
        const size_t len = std::min(static_cast<size_t>(s), data.size() - at);
        block.assign(data, at, len);
        mix(kb, &block, 1);
        data.replace(at, len, block);
        pump.step();
    }
    error.clear();
    return true;
}

bool ttbt::encrypttbt3(const std::string& source, std::string& result, std::string& error) {
    try {
        std::string data = source;
        std::string header;
        if (!encipher(data, keysize, false, header, error)) return false;
        result = header + data;
        return true;
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        return false;
    }
}

// On success text becomes header plus data; an empty text gives a header alone, which decrypts to
// an empty text again.
bool ttbt::encrypttbt4(std::string& text, std::string& error) {
    try {
        std::string header;
        if (!derivekeys()) {
            error = "Unexpected error";
            return false;
        }
        if (!encipher(text, rounds_, true, header, error)) return false;
        text.insert(0, header);
        return true;
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        return false;
    }
}

// text is enciphered too and ends up equal to result.
bool ttbt::encrypttbt4copy(std::string& text, std::string& result, std::string& error) {
    if (!encrypttbt4(text, error)) return false;
    result = text;
    return true;
}

// error is set ahead of each stage, so the plain returns below report the stage that failed. text
// is replaced at the very end and stays as it was on failure. Either format is accepted, whatever
// rounds were set, and bytes beyond the stated length are ignored.
bool ttbt::decrypt(std::string& text, std::string& error) {
    try {
        error = "Unexpected error";
        if (!derivekeys()) return false;
        error = "Data corrupt";
        const std::string magic = text.size() >= 4 ? uppercase(text.substr(0, 4)) : std::string();
        bool zev4;
        if (magic == "ZEV4" && text.size() >= static_cast<size_t>(zev4fixed))
            zev4 = true;
        else if (magic == "ZEV3" && text.size() >= static_cast<size_t>(zev3header))
            zev4 = false;
        else {
            error = "Unknown format";
            return false;
        }
        const int n = static_cast<uint8_t>(text[4]);
        int64_t v = getle<int32_t>(text, 5);
        const int64_t length = getle<int32_t>(text, 9);
        if (v < 0 || length < 0) return false;
        int s = keysize;
        int start = zev3header;
        if (zev4) {
            // The block size is taken from the header rather than from rounds_, and has to pass
            // the limits before it is used as a length.
            s = static_cast<uint8_t>(text[13]) | (static_cast<uint8_t>(text[14]) << 8);
            if (s <= 1 || s > keysize) return false;
            start = zev4fixed + s;
        }
        if (static_cast<int64_t>(text.size()) < start + length) return false;

        std::string ka = keya_.substr(0, s);
        // What remains must be the sum of the first plain bytes of the blocks. For two blocks
        // starting with "H" and "i" that is 72 + 105 = 177, which the loop counts down to 105 and
        // then 0. A remainder below or above 0 is answered with "Access Denied".
        v -= checksum(ka);
        error = "Access Denied";
        if (v < 0) return false;
        // In both formats the masked key is the last part of the header. Key A repeats its steps
        // from encipher, and subtracting each undoes the mask.
        std::string kb = text.substr(start - s, s);
        for (int i = 0; i < n / 2 + 1; ++i)
            mix(ka, &kb, 2);
        for (int i = 0; i < n; ++i)
            mix(kb);

        std::string plain = text.substr(start, static_cast<size_t>(length));
        pumper pump;
        std::string block;
        for (size_t at = 0; at < plain.size(); at += s) {
            const size_t len = std::min(static_cast<size_t>(s), plain.size() - at);
            block.assign(plain, at, len);
            mix(kb, &block, 2);
            plain.replace(at, len, block);
            v -= static_cast<uint8_t>(block[0]);
            if (v < 0) return false;
            pump.step();
        }
        if (v != 0) return false;
        text = std::move(plain);
        error.clear();
        return true;
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        return false;
    }
}

bool ttbt::decryptcopy(std::string& text, std::string& result, std::string& error) {
    if (!decrypt(text, error)) return false;
    result = text;
    return true;
}

bool zev3crypttext(const std::string& password, std::string& text, std::string& result, std::string& error, int mode) {
    if (!validmode(mode)) return false;
    ttbt cipher;
    cipher.setpassword(password);
    cipher.setrounds(1000);
    return mode == 1 ? cipher.encrypttbt3(text, result, error) : cipher.decryptcopy(text, result, error);
}

bool zev3cryptinplace(const std::string& password, std::string& text, std::string& error, int mode) {
    std::string result;
    if (!zev3crypttext(password, text, result, error, mode)) return false;
    text = std::move(result);
    return true;
}

bool tbtcrypt(const std::string& password, std::string& text, std::string& result, std::string& error, int rounds,
              int mode, bool inplace) {
    if (!validmode(mode)) return false;
    ttbt cipher;
    cipher.setpassword(password);
    cipher.setrounds(rounds);
    if (inplace) return mode == 1 ? cipher.encrypttbt4(text, error) : cipher.decrypt(text, error);
    // On failure the copy is dropped, and neither text nor result has changed.
    std::string work = text;
    if (!(mode == 1 ? cipher.encrypttbt4(work, error) : cipher.decrypt(work, error))) return false;
    result = std::move(work);
    return true;
}

bool tbtcrypttext(const std::string& password, std::string text, std::string& result, std::string& error, int rounds,
                  int mode) {
    return tbtcrypt(password, text, result, error, rounds, mode, false);
}

bool tbtcryptinplace(const std::string& password, std::string& text, std::string& error, int rounds, int mode) {
    std::string unused;
    return tbtcrypt(password, text, unused, error, rounds, mode, true);
}

std::string freecopyname(const std::string& path) {
    if (!plat::sys::pathexists(path)) return path;
    const size_t slash = path.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // With "b.txt" taken, "Copy 2__b.txt" is tried, then 3 and so on. The name is only looked up,
    // not reserved.
    for (int i = 2;; ++i) {
        std::string candidate = folder + "Copy " + std::to_string(i) + "__" + name;
        if (!plat::sys::pathexists(candidate)) return candidate;
    }
}

namespace {

// The step shown for a large file in the diagnostics text window; an empty step closes it.
void tbtstatus(const std::string& step, const std::string& filename) {
    if (tdebug* debug = getdebug())
        debug->showtext(step.empty() ? std::string() : escapemarkup(step) + ": " + escapemarkup(filename));
}

std::string lastextension(const std::string& filename) {
    const size_t dot = filename.find_last_of('.');
    const size_t slash = filename.find_last_of('\\');
    // A dot in a folder name does not count: "v1.2\notes" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return filename.substr(dot + 1);
}

} // namespace

bool tbtcryptfile(const std::string& password, const std::string& filename, std::string& error, int rounds, int mode,
                  bool showstatus) {
    error = "Task failed";
    if (!validmode(mode)) return false;
    if (password.size() <= 1) {
        error = "Password required";
        return false;
    }
    if (filename.empty() || !plat::sys::fileexists(filename)) {
        error = "File not found";
        return false;
    }
    // The extension decides which direction is allowed, so a ".secure" file is not encrypted a
    // second time.
    const bool secure = sametext(lastextension(filename), "secure");
    if (mode == 0 && !secure) {
        error = "Already decrypted";
        return false;
    }
    if (mode == 1 && secure) {
        error = "Already encrypted";
        return false;
    }
    const int64_t size = plat::sys::filesize(filename);
    // An empty file counts as done and keeps its name and content.
    if (size == 0) return true;
    // Decrypting allows 1024000 bytes more, room for the header that encrypting adds at the upper
    // limit. Both limits fit the signed 32-bit length field.
    const int64_t limit = mode == 0 ? 2049024000LL : 2048000000LL;
    if (size < 0 || size > limit) {
        error = "File too large";
        return false;
    }
    const bool status = showstatus && size >= 1024000;
    tio* io = getio();
    if (!io) return false;
    if (status) tbtstatus("Loading", filename);
    std::string data;
    if (!io->loadfile(filename, data, error)) return false;
    if (status) tbtstatus(mode == 0 ? "Decrypting" : "Encrypting", filename);
    if (!tbtcryptinplace(password, data, error, rounds, mode)) return false;
    // A secured empty text ends here, so the original stays and no empty file is written.
    if (data.empty()) {
        error = "Task failed";
        return false;
    }
    if (status) tbtstatus("Saving", filename);
    // The result becomes a new file under its new name, and only then does the original go:
    // a failure at any step leaves the original as it was and nothing new beside it.
    const std::string wanted = mode == 0 ? stripext(filename) : filename + ".secure";
    std::string written;
    const bool saved = io->savenewfile(
        filename, [&] { return freecopyname(wanted); }, 5, data, written, error);
    if (status) tbtstatus("", "");
    if (!saved) return false;
    if (!plat::sys::deletefile(filename)) {
        plat::sys::deletefile(written);
        error = "File in use / access denied";
        return false;
    }
    error.clear();
    return true;
}

namespace {

std::string reportimage(const std::string& icon) {
    return "<img src=\"http://*/" + icon + ".tep\" height=20>";
}

} // namespace

bool tbtcryptfiles(tobjectex* owner, std::string password, const std::string& filelist, std::string& report,
                   std::string& error, int rounds, int mode, bool showprogress) {
    error = "One or more tasks failed";
    // report is input as well: the word "html" picks the format and has to be read before the text
    // is cleared.
    const bool html = sametext(report, "html");
    report.clear();
    // In HTML the texts become entities, shown as written: a file name is outside input.
    auto addline = [&](const std::string& icon, const std::string& text) {
        if (html)
            report += reportimage(icon) + attributeescaped(text) + "<br>\r\n";
        else
            report += text + "\r\n";
    };
    if (password.size() < 2) {
        std::string asked;
        if (tmisc* misc = getmisc(); misc != nullptr && misc->askpassword(owner, asked, rounds)) password = asked;
    }
    if (password.size() < 2) {
        error = "Password required";
        addline("bad", error);
        return false;
    }
    int processed = 0;
    int good = 0;
    bool failed = false;
    int pos = 1;
    std::string line;
    tdebug* debug = showprogress ? getdebug() : nullptr;
    // A cancel request left from an earlier run would stop this one at its first file.
    if (debug != nullptr) debug->cancelrequested = 0;
    int total = 0;
    for (int p = 1; nextline(p, filelist, line);) ++total;
    total = std::max(total, 1);
    while (nextline(pos, filelist, line)) {
        if (debug != nullptr) {
            // The share counts files already finished: before the third of four it is 50.
            debug->showprogress(captiontext(mode == 0 ? "decrypting" : "encrypting") + ": " + line + "...",
                                100.0L * processed / total);
            if (debug->cancelrequested) {
                addline("bad", "Task cancelled");
                break;
            }
        }
        if (tpg* pg = showprogress ? runningpg() : nullptr) pg->showactivity();
        ++processed;
        std::string fileerror;
        // A file that fails is reported and the loop goes on, but one failure makes the whole call
        // false.
        if (tbtcryptfile(password, line, fileerror, rounds, mode, false)) {
            ++good;
            addline("good", captiontext(mode == 0 ? "decrypted" : "encrypted") + ": " + line);
        } else {
            failed = true;
            addline("bad", fileerror + ": " + line);
        }
    }
    if (processed > 0) {
        std::string head =
            captiontext("overview") + ": " + thousands(good) + " of " + thousands(processed) + " " + "files processed";
        report.insert(0, (html ? reportimage("info") + head + "<br>" : head) + "\r\n");
    }
    if (debug != nullptr) debug->showbusy("");
    if (!failed) error.clear();
    return !failed;
}

bool tbtcryptfilesdefault(tobjectex* owner, const std::string& password, const std::string& filelist,
                          std::string& report, std::string& error, int mode, bool showprogress) {
    // 1000 rounds means the largest block size, with a header of 1015 bytes.
    return tbtcryptfiles(owner, password, filelist, report, error, 1000, mode, showprogress);
}

} // namespace tolvex
