/*
 * Scrambles a text under a random key that travels in front of it, itself scrambled under the
 * fixed key. scramble picks two opposite byte modes: making a text adds the one-time key to the
 * body and subtracts the fixed key from the one-time key, and restoring swaps the two. The fixed
 * key is shared by the whole process and must be the same when a text is made and when it is
 * restored.
 */
#include "core/general/scrambler.h"

#include "core/general/randomsource.h"
#include "core/general/substitution.h"
#include "core/startup/builtinkeys.h"

namespace tolvex {

namespace {

// The one-time keys draw from the first 50 characters; none of them is a quote.
constexpr char keyalphabet[] = "Kq7Xe2RmZb9TfWc4HpLa8YnGd3VsJu6QkBh5NxCt0MgEr1PwFiSvDoA";
static_assert(sizeof(keyalphabet) - 1 >= 53);

std::string& fixedkey() {
    static std::string key = builtinkeys::scramblerkey;
    return key;
}

// 242 is the size of the range 14 to 255. In mode 2, 200 + 100 = 300 wraps to 58; in mode 3, 58 -
// 100 is below 14, so adding 242 gives back 200.
unsigned char scramblebyte(unsigned p, unsigned k, int mode) {
    switch (mode) {
    case 0:
        return static_cast<unsigned char>(p + k);
    case 1:
        return static_cast<unsigned char>(p - k);
    case 2:
        return static_cast<unsigned char>(p + k <= 255 ? p + k : p + k - 242);
    case 3:
        return static_cast<unsigned char>(static_cast<int>(p) - static_cast<int>(k) >= 14 ? p - k : p - k + 242);
    default:
        return static_cast<unsigned char>(p);
    }
}

} // namespace

const std::string& scramblerkey() {
    return fixedkey();
}
void setscramblerkey(const std::string& key) {
    fixedkey() = key.empty() ? std::string(builtinkeys::scramblerkey) : key;
}

void bytescrambleinto(const std::string& text, const std::string& key, int mode, std::string& result) {
    if (key.empty()) {
        if (text.empty()) result.clear();
        return;
    }
    // Working on a copy lets result be the same string as text or key.
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(
            scramblebyte(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(key[i % key.size()]), mode));
    result = std::move(out);
}

std::string bytescramble(const std::string& text, const std::string& key, int mode) {
    std::string result;
    bytescrambleinto(text, key.empty() ? std::string(builtinkeys::bytescramblekey) : key, mode, result);
    return result;
}

std::string makeonetimekey() {
    const int n = 10 + randomint(41);
    std::string key;
    key.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        key += keyalphabet[randomint(50)];
    return key;
}

void scramble(const std::string& text, int direction, int form, std::string& result) {
    // Clearing comes before text is read, so result must be another string than text.
    result.clear();
    if (text.empty()) return;
    const bool textsafe = form == 0;
    const int bodymode = textsafe ? 2 : 0;
    const int keymode = textsafe ? 3 : 1;
    if (direction == 1) {
        const std::string onetime = makeonetimekey();
        std::string body, key;
        bytescrambleinto(text, onetime, bodymode, body);
        bytescrambleinto(onetime, fixedkey(), keymode, key);
        result = static_cast<char>(onetime.size() + 14) + key + body;
        // The length byte can be a quote too: a 25-character key gives 39. The doubling therefore
        // covers the whole result, and restoring undoes it before reading the first byte.
        if (textsafe) replaceall(result, "'", "''");
        return;
    }
    std::string s = text;
    if (textsafe) replaceall(s, "''", "'");
    const int d = static_cast<unsigned char>(s[0]);
    const size_t n = static_cast<size_t>(d) - 14;
    // For a first byte below 14 n has wrapped around, so the test on d must come first.
    if (d <= 14 || s.size() < 1 + n) return;
    std::string onetime;
    bytescrambleinto(s.substr(1, n), fixedkey(), bodymode, onetime);
    bytescrambleinto(s.substr(1 + n), onetime, keymode, result);
}

void scrambletext(const std::string& text, int direction, std::string& result) {
    scramble(text, direction, 0, result);
}

} // namespace tolvex
