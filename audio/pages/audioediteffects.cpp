// The audio editor's effects: speed and echo through the sample edits of the format service,
// volume, fades and distortion by the editor itself, one millisecond at a time through
// per-channel percentages, and the choice of the channels those change.
#include "audio/pages/audioedit.h"

#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvex {

namespace {

// num / den to the nearest whole number, halves to the even one; den > 0.
inline int64_t roundedeven(int64_t num, int64_t den) {
    // Division truncates toward zero, so a negative num leaves a negative remainder. Stepping q
    // down and adding den turns that into a floor with r in 0..den-1, and the one test below then
    // serves both signs. For -250 / 100, q goes from -2 to -3 with r = 50, a tie on an odd q, so
    // the result is -2.
    int64_t q = num / den, r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
    return q;
}

// x / 100 to the nearest whole number, halves to the even one: the quick form for the samples.
inline int hundredth(int x) {
    // The remainder keeps the sign of x, so the two comparisons handle the positive and negative
    // sides without a branch. 150 gives q = 1 and r2 = 100, an odd tie, hence 2; 250 stays 2, and
    // -150 becomes -2.
    int q = x / 100;
    const int r2 = 2 * (x - q * 100);
    const int odd = q & 1;
    q += static_cast<int>(r2 > 100 || (r2 == 100 && odd)) - static_cast<int>(r2 < -100 || (r2 == -100 && odd));
    return q;
}

// Every period-th sample from the first: 16-bit little-endian signed, or 8-bit unsigned.
void scale16(unsigned char* p, size_t first, size_t samples, size_t period, int factor) {
    // The index counts samples of all channels together, so first picks the channel and period
    // skips over the other one. At the largest factor of 200 the product stays below 6.6 million,
    // well inside an int.
    for (size_t i = first; i < samples; i += period) {
        unsigned char* at = p + 2 * i;
        const int v = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
        // Gain above 100 percent can leave the 16-bit range: 30000 at 200 becomes 60000 and is
        // held at 32767 instead of wrapping round to a negative sample.
        const auto s = static_cast<uint16_t>(std::clamp(hundredth(v * factor), -32768, 32767));
        at[0] = static_cast<unsigned char>(s & 0xFF);
        at[1] = static_cast<unsigned char>(s >> 8);
    }
}

// Every sample with one factor, in a plain loop the compiler can run on vectors. v x factor is
// exact in a float and its hundredth is near enough that a half stays a half and nothing else
// becomes one; adding and taking off 1.5 x 2^23 then rounds it to the nearest, halves to even.
void scale16all(unsigned char* p, size_t samples, int factor) {
    // The scaled value is at most 65536 in size, so adding magic lands between 2^23 and 2^24,
    // where neighbouring floats are exactly 1 apart. This depends on strict float arithmetic: with
    // fast-math options the addition and subtraction could cancel and the rounding would vanish.
    const float f = static_cast<float>(factor), magic = 12582912.0f;
    for (size_t i = 0; i < samples; ++i) {
        int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        float y = static_cast<float>(v) * f / 100.0f;
        y = (y + magic) - magic;
        // The clamp has to come before the cast, because converting a float outside the int16_t
        // range is undefined.
        const int16_t s = static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f));
        std::memcpy(p + 2 * i, &s, 2);
    }
}

// Silence is 128 in unsigned samples, so scaling works on the distance from it. 200 at 150 percent
// is 72 * 1.5 = 108, stored as 236; at 200 percent 144 is held at 127 and stored as 255. Factor 0
// turns each visited sample into 128.
void scale8(unsigned char* p, size_t first, size_t samples, size_t period, int factor) {
    for (size_t i = first; i < samples; i += period)
        p[i] = static_cast<unsigned char>(std::clamp(hundredth((p[i] - 128) * factor), -128, 127) + 128);
}

} // namespace

void taudioedit::effectsmenu() {
    try {
        // A holder that is already set means the menu is up, so a second request is dropped.
        if (!caneffectsmenu()) return;
        std::string menu = "MENU";
        buildeffectsmenu(menu);
        effectsaction(popupmenutext(form, effectsmenuholder, menu));
    } catch (...) {
        swallowed();
    }
}

void taudioedit::buildeffectsmenu(std::string& menu) {
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    // The range effects are offered from a selection of two milliseconds upward. That test exists
    // only here; the action methods don't repeat it.
    const bool s = sellength() >= 2, stereo = channels == 2;
    const std::string faster = builtinicon("*redo*"), slower = builtinicon("*undo*"), sound = builtinicon("*filewav*");
    // The code given to each item is what effectsaction switches on, so the two lists must change
    // together.
    auto item = [&](int32_t code, const char* caption, const char* hint, const std::string& icon, bool enabled) {
        menus->additem(menu, captiontext(caption), icon, tolvex::hinttext(hint), "", code, enabled);
    };
    item(500, "hasten by 1%", "Increase playback speed", faster, s);
    item(501, "hasten by 10%", "Increase playback speed", faster, s);
    item(502, "hasten by 100%", "Increase playback speed", faster, s);
    item(510, "slow by 1%", "Decrease playback speed", slower, s);
    item(511, "slow by 10%", "Decrease playback speed", slower, s);
    item(512, "slow by 100%", "Decrease playback speed", slower, s);
    menus->addsep(menu);
    item(520, "echo 5", "Insert echo of 5ms", sound, s);
    item(521, "echo 50", "Insert echo of 50ms", sound, s);
    item(522, "echo 500", "Insert echo of 500ms", sound, s);
    item(523, "custom echo...", "Insert custom echo", sound, s);
    menus->addsep(menu);
    item(530, "volume +25%", "Increase volume", builtinicon("*volumes*"), s);
    item(531, "volume -25%", "Decrease volume", builtinicon("*volumes*"), s);
    item(532, "silence", "No volume", builtinicon("*stop*"), s);
    item(533, "custom volume...", "Increase/decrease volume by custom amount", builtinicon("*volumes*"), s);
    item(550, "fade in", "Fade in selection", builtinicon("*redo*"), s);
    item(551, "fade out", "Fade out selection", builtinicon("*undo*"), s);
    item(552, "distort", "Distort selection", builtinicon("*bad*"), s);
    // These three items show the two channel flags as one choice. They are disabled unless the
    // sound is stereo, since channelfactors ignores the flags otherwise.
    item(570, "edit both", "Edit left and right channels", tmisc::bulleticon(editleft && editright), stereo);
    item(571, "edit left", "Edit left channel", tmisc::bulleticon(editleft && !editright), stereo);
    item(572, "edit right", "Edit right channel", tmisc::bulleticon(!editleft && editright), stereo);
}

void taudioedit::effectsaction(int32_t code) {
    try {
        switch (code) {
        // The number passed is the new speed as a percentage of the old, so 200 halves the length
        // and 50 doubles it.
        case 500:
            return speed(101);
        case 501:
            return speed(110);
        case 502:
            return speed(200);
        case 510:
            return speed(99);
        case 511:
            return speed(90);
        case 512:
            return speed(50);
        case 520:
            return echo(5);
        case 521:
            return echo(50);
        case 522:
            return echo(500);
        case 523: {
            std::string text = customecho;
            // Cancelling leaves before customecho is touched, so the last accepted text is offered
            // again next time. A zero or negative delay is turned down inside echo.
            if (!inputtext(text, captiontext("echo"), escapemarkup("Echo by # ms"), "", "")) return;
            customecho = text;
            return echo(texttoint(text));
        }
        case 530:
            return volume(125);
        case 531:
            return volume(75);
        case 532:
            return volume(0);
        case 533: {
            std::string text = customvolume;
            if (!inputtext(text, captiontext("volume"), "Adjust volume by -100%..100%", "", "")) return;
            // Limiting the typed change to -100..100 makes the factor 0..200, the range scalems
            // accepts. Typing 250 stores "100" and doubles the volume.
            const int32_t typed = std::clamp(texttoint(text), -100, 100);
            customvolume = std::to_string(typed);
            return volume(100 + typed);
        }
        case 550:
            return fade(true);
        case 551:
            return fade(false);
        case 552:
            return distort();
        case 570:
        case 571:
        case 572:
            // 570 sets both flags, 571 leaves only the left and 572 only the right, so no choice
            // here switches both channels off.
            editleft = code != 572;
            editright = code != 571;
            savesettings();
            updateview();
            return;
        default:
            return;
        }
    } catch (...) {
        swallowed();
    }
}

void taudioedit::speed(int percent) {
    tass* audio = getaudiostreams();
    if (audio == nullptr || percent <= 0) return;
    // The changed part's length as the speed change makes it, checked before anything changes.
    const int64_t frame = (is16bit ? 2 : 1) * channels;
    const int64_t frames = selectionbytes() / frame;
    // The length ratio is first rounded to a whole percentage, then applied to the frames. At 110
    // percent, 10000 / 110 rounds to 91, so 44100 frames become 40131. At least one frame is
    // counted.
    const int64_t grown = std::max<int64_t>(1, roundedeven(roundedeven(10000, percent) * frames, 100)) * frame;
    if (!fits(static_cast<int64_t>(data.size()) - selectionbytes() + grown)) return;
    // The snapshot comes after the size check, so a refused change uses no undo slot, and before
    // data is replaced, so undo can bring the old sound back.
    snapshot();
    std::string error, changed = selection();
    audio->changespeed(framekind(), percent, error, changed);
    // Trimming to whole milliseconds keeps the part after the selection on a millisecond boundary,
    // which scalems relies on when it computes offsets.
    wholems(changed);
    // Both outer parts are cut from the old data with the old selection, so the selection may only
    // be moved afterwards, by selectnewmiddle.
    data = beforeselection() + changed + afterselection();
    selectnewmiddle(static_cast<int64_t>(changed.size()));
}

void taudioedit::echo(int64_t delayms) {
    tass* audio = getaudiostreams();
    if (audio == nullptr || delayms <= 0) return;
    snapshot();
    std::string error, echoed = selection();
    // The delay is passed in bytes: 50 ms at 176 bytes per millisecond is 8800.
    audio->echo(is16bit ? 1 : 0, delayms * bytesms, error, echoed);
    wholems(echoed);
    data = beforeselection() + echoed + afterselection();
    selectnewmiddle(static_cast<int64_t>(echoed.size()));
}

void taudioedit::channelfactors(int wantedleft, int wantedright, int& leftpercent, int& rightpercent) const {
    const bool mono = channels != 2;
    // 100 means unchanged, so a channel that isn't being edited gets 100. A sound that isn't
    // stereo takes the wanted values whatever the flags say.
    leftpercent = mono || editleft ? wantedleft : 100;
    rightpercent = mono || editright ? wantedright : 100;
}

void taudioedit::scalems(int32_t m, int leftpercent, int rightpercent) {
    if (m < 0 || m >= total) return;
    const int factors[2] = {std::clamp(leftpercent, 0, 200), std::clamp(rightpercent, 0, 200)};
    // Widening before the multiplication keeps the byte offset of a late millisecond from
    // overflowing 32 bits.
    const size_t from = static_cast<size_t>(m) * bytesms;
    const size_t to = std::min(from + bytesms, data.size());
    unsigned char* p = reinterpret_cast<unsigned char*>(data.data()) + from;
    const size_t step = is16bit ? 2 : 1;
    const size_t samples = (to - from) / step;
    const size_t period = channels == 2 ? 2 : 1; // the channel changes with every sample of a stereo sound
    // Equal factors need no channel split, so 16-bit sound takes the faster loop over all samples;
    // 8-bit sound always goes through the loop below.
    if (is16bit && factors[0] == factors[1]) {
        if (factors[0] != 100) scale16all(p, samples, factors[0]);
        return;
    }
    // The channel number doubles as the first sample index, which holds only while each
    // millisecond starts on a whole frame. With a period of 1 only factors[0] is used.
    for (size_t channel = 0; channel < period; ++channel) {
        const int factor = factors[channel];
        if (factor == 100) continue; // unchanged
        if (is16bit)
            scale16(p, channel, samples, period, factor);
        else
            scale8(p, channel, samples, period, factor);
    }
}

void taudioedit::volume(int percent) {
    snapshot();
    int l = 100, r = 100;
    channelfactors(percent, percent, l, r);
    // The selection end is inclusive. An empty sound still reports 0..0, so the test on total
    // keeps the loop from running once.
    for (int32_t m = selstart(); total > 0 && m <= selend(); ++m)
        scalems(m, l, r);
    updateview();
}

void taudioedit::fade(bool in) {
    snapshot();
    const int32_t start = selstart();
    // n counts the steps between the first and last millisecond, so both ends of the ramp are
    // reached: a selection of 0..4 gives n = 4 and fades in with 0, 25, 50, 75 and 100 percent.
    const int64_t n = std::max(selend() - start, 1); // never 0, even for one millisecond
    for (int32_t m = start; total > 0 && m <= selend(); ++m) {
        const int64_t up = roundedeven(int64_t(m - start) * 100, n);
        const int f = static_cast<int>(std::clamp<int64_t>(in ? up : 100 - up, 0, 100));
        int l = 100, r = 100;
        channelfactors(f, f, l, r);
        scalems(m, l, r);
    }
    updateview();
}

void taudioedit::distort() {
    snapshot();
    for (int32_t m = selstart(); total > 0 && m <= selend(); ++m) {
        int left = 0, right = 0;
        channellevels(m, left, right);
        int l = 100, r = 100;
        // Each millisecond is scaled by its own peak level rounded down to a multiple of ten:
        // level 87 gives 80 percent, and anything below 10 becomes silent. The levels are read
        // before scalems changes that millisecond.
        channelfactors(std::clamp(left / 10 * 10, 0, 100), std::clamp(right / 10 * 10, 0, 100), l, r);
        scalems(m, l, r);
    }
    updateview();
}

} // namespace tolvex
