// Format texts of the audio format service and their display forms.
#include "audio/formats/formattext.h"

#include "audio/services/audioservices.h"

#include <algorithm>

namespace tolvex {

// Reads format texts into rate, bits and channels, and writes them back in a canonical or a
// display form. Reading never rejects a text: a missing or invalid field falls back to its part of
// 44100 16 1, and the writers force valid values as well. Normalised texts can therefore be
// compared as plain strings.
bool isaudiorate(int rate) {
    return std::find(std::begin(audiorates), std::end(audiorates), rate) != std::end(audiorates);
}

// Comparing r with den - r finds the half without doubling r. 5 / 2 is a tie with an even quotient
// and stays 2, while 7 / 2 ties at an odd 3 and becomes 4.
int64_t roundedquotient(int64_t num, int64_t den) {
    int64_t q = num / den;
    const int64_t r = num % den;
    if (r > den - r || (r == den - r && (q & 1) != 0)) ++q;
    return q;
}

int64_t nearestframe(int64_t num, int64_t den) {
    const int64_t q = num / den, r = num % den;
    return r > den - r ? q + 1 : q;
}

namespace {

int validrate(int rate) {
    return isaudiorate(rate) ? rate : 44100;
}

} // namespace

// Letters are skipped without ending a number, so "44100hz 16bit 2ch/stereo" gives 44100, 16 and
// 2. Only blanks separate numbers.
void tass::parsespec(const std::string& text, int& rate, int& bits, int& channels) {
    rate = 44100;
    bits = 16;
    channels = 1;
    // Only digits and blanks count, so the display form reads back as well.
    int values[3] = {0, 0, 0};
    int count = 0, digits = 0;
    bool overlong = false;
    auto finish = [&] {
        if (digits > 0 && count < 3) {
            // No valid field equals -1, so a number of more than nine digits ends in the default
            // instead of overflowing an int.
            if (overlong) values[count] = -1;
            ++count;
        }
        digits = 0;
        overlong = false;
    };
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (count >= 3) break;
            if (++digits > 9)
                overlong = true;
            else
                values[count] = values[count] * 10 + (c - '0');
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            finish();
        }
    }
    // The last number usually has no blank behind it and is closed here.
    finish();
    // Each field is judged alone: "48000 12 2" keeps the rate and the stereo, and only the bits
    // fall back to 16.
    if (count > 0 && isaudiorate(values[0])) rate = values[0];
    if (count > 1 && (values[1] == 8 || values[1] == 16)) bits = values[1];
    if (count > 2 && (values[2] == 1 || values[2] == 2)) channels = values[2];
}

std::string tass::spectext(int rate, int bits, int channels) {
    return std::to_string(validrate(rate)) + " " + (bits == 8 ? "8" : "16") + " " + (channels == 2 ? "2" : "1");
}

std::string tass::normalizespec(const std::string& text) {
    int rate, bits, channels;
    parsespec(text, rate, bits, channels);
    return spectext(rate, bits, channels);
}

int tass::specbits(const std::string& text) {
    int rate, bits, channels;
    parsespec(text, rate, bits, channels);
    return bits;
}

// The rate is cut to whole thousands first, so 44100 16 2 gives 44 * 2 * 2 = 176. The lowest rate
// is 8000, so the result is at least 8 and durationms can divide by it.
int tass::bytesperms(const std::string& text) {
    int rate, bits, channels;
    parsespec(text, rate, bits, channels);
    return (rate / 1000) * (bits / 8) * channels;
}

int64_t tass::durationms(const std::string& text, int64_t bytes) {
    if (text.empty() || bytes <= 0) return 0;
    return roundedquotient(bytes, bytesperms(text));
}

// Cuts a length down to whole units, 7 with unit 2 to 6; a unit below 1 counts as 1, which avoids
// a division by zero.
int64_t tass::wholeunits(int64_t length, int64_t unit) {
    unit = std::max<int64_t>(unit, 1);
    return unit * (length / unit);
}

std::string tass::formatdisplay(int rate, int bits, int channels, bool usekept) {
    auto word = [&](int i) { return usekept && !units[i].empty() ? units[i] : std::string(audiounitwords[i]); };
    rate = validrate(rate);
    bits = bits == 8 ? 8 : 16;
    channels = channels == 2 ? 2 : 1;
    return std::to_string(rate) + word(0) + " " + std::to_string(bits) + word(1) + " " + std::to_string(channels) +
           word(2) + "/" + word(channels == 2 ? 4 : 3);
}

std::string tass::specdisplay(const std::string& text, bool usekept) {
    int rate, bits, channels;
    parsespec(text, rate, bits, channels);
    return formatdisplay(rate, bits, channels, usekept);
}

std::string tass::formatlist(bool display, bool usekept) {
    static const int offered[8] = {48000, 44100, 32000, 22050, 16000, 12000, 11025, 8000};
    static const int variants[4][2] = {{16, 2}, {16, 1}, {8, 2}, {8, 1}};
    std::string list;
    for (int rate : offered)
        for (const auto& v : variants)
            list += (display ? formatdisplay(rate, v[0], v[1], usekept) : spectext(rate, v[0], v[1])) + "\r\n";
    return list;
}

} // namespace tolvex
