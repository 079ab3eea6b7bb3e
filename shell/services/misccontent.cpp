// The shell service's content routines: its life, secured content, text routines of the page
// viewer and the tools, stack strings and the fixed icons.
#include "core/services/shellservices.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/randomsource.h"
#include "core/general/tbt.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/messagepages.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"

namespace tolvex {

namespace {

constexpr const char* crlf = "\r\n";

// Whether the text continues at the 0-based index with the word, in any case.
bool continueswith(const std::string& text, size_t at, const char* word) {
    // The length test comes first, so a word cut off by the end of the text never matches and
    // substr is not asked for an index past the end.
    const size_t n = std::char_traits<char>::length(word);
    return at + n <= text.size() && sametext(text.substr(at, n), word);
}

} // namespace

void tmisc::create() {
    passwordlimit = 100;
    lastdatafile = copy(windowsdrive(), 1, 3);
    dialogscroll = new tdynamicvars();
    lastpictureformat.clear();
    settimebusy = 0;
    measurebitmap = plat::bitmap(1, 1);
}

tmisc::~tmisc() {
    destroy();
}

// Runs again from the destructor if it was already called by hand. That is harmless because
// dialogscroll, which this object owns, is set to null once freed and deleting null does nothing.
void tmisc::destroy() {
    try {
        cleanuptemp();
        delete dialogscroll;
        dialogscroll = nullptr;
    } catch (...) {
        swallowed();
    }
}

void tmisc::cleanuptemp() {
    try {
        std::string folder;
        // An empty folder is refused even when the call succeeds, so that the erase never runs on
        // a file name without its folder.
        if (makerfoldercreate("System\\Critical\\Temp", false, folder) && !folder.empty())
            erasefile(addbackslash(folder) + "Test-Midi.mid");
    } catch (...) {
        swallowed();
    }
}

// Takes n characters from about the middle, with n held to 2 to 1000; a text no longer than n
// comes back whole. Ten characters with n 4 start at position (10 - 4) / 2 = 3. With five
// characters the division gives 0, and the floor of 1 makes it start at the first one.
std::string tmisc::middlepart(const std::string& text, int n) {
    n = std::clamp(n, 2, 1000);
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
    if (length <= n) return text;
    return copy(text, std::max(1, (length - n) / 2), n);
}

// Shared by securecontent (mode 1) and opensecurecontent (mode 0). A password passed in is used
// without asking. The loop only repeats when limitpassword leaves nothing: the error page is shown
// and the user is asked again, until a password is given or the question is cancelled. The
// password reference ends up holding the limited password, so both callers pass in a copy of their
// own.
bool tmisc::cryptcontent(tobjectex* anchor, std::string& password, std::string& content, int mode,
                         const std::string& label, const std::string& hint, const std::string& required) {
    for (;;) {
        if (password.empty() && !asktextorfile(anchor, 300, hinttext(hint), escapemarkup(label), password, true, true))
            return false;
        password = limitpassword(password);
        if (password.empty()) {
            tolvex::showerrorpage(required);
            continue;
        }
        // Worked on a copy: a failed pass leaves the content as it was.
        std::string error, result;
        if (tbtcrypttext(password, content, result, error, passwordlimit, mode)) {
            content = std::move(result);
            return true;
        }
        tolvex::showerrorpage(error);
        return false;
    }
}

// The password typed here stays in the local key and is not handed back, so the caller cannot
// learn it. False means cancelled, failed or an exception, and the content is then unchanged.
bool tmisc::securecontent(tobjectex* anchor, const std::string& password, std::string& content) {
    try {
        std::string key = password;
        return cryptcontent(anchor, key, content, 1, "Type password to secure content",
                                 "Long passwords present better security | Password length 1-100 characters",
                                 "A password is required to secure content");
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::opensecurecontent(tobjectex* anchor, std::string& password, std::string& content) {
    // Nothing to decipher counts as success: no question is asked and the password stays as it
    // was.
    if (content.empty()) return true;
    try {
        std::string key = password;
        if (!cryptcontent(anchor, key, content, 0, "Type password to view content",
                               "A password is required to view secured content",
                               "A password is required to view secured content"))
            return false;
        // Handed back only after the content was opened, so a wrong or cancelled entry never
        // replaces the caller's password.
        password = key;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// An empty entry is treated like a cancel, and the password is left alone in both cases. A longer
// entry is cut to its middle n characters by middlepart, so the same n must be used for encoding
// and decoding or the passwords will differ.
bool tmisc::askpassword(tobjectex* anchor, std::string& password, int n) {
    try {
        std::string asked;
        if (!asktextorfile(anchor, 300, hinttext("A password is required to encode or decode secure content"),
                           escapemarkup("Type password"), asked, true, true) ||
            asked.empty())
            return false;
        password = middlepart(asked, n);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// A zero byte and 0xA0, the no-break space of the Latin single-byte code pages, count as blanks
// too. countwords depends on this set.
bool tmisc::iswhitespace(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '\xA0';
}

// The mark must stand at the very start and in lower case. It is removed, and the rest is passed
// through as markup without escaping.
std::string tmisc::escapeunlessraw(const std::string& text) {
    if (text.compare(0, 5, "[raw]") == 0) return text.substr(5);
    return escapeangles(text);
}

// Keeps the characters at depth 0, where depth counts the open "<". Inside a script or style block
// every "<" and ">" is ignored until the closing tag, so a comparison in the code does not upset
// the count. A ">" outside any tag is dropped. After an exception, what was gathered so far is
// returned.
std::string tmisc::striptags(const std::string& text) {
    std::string out;
    try {
        int depth = 0;
        bool script = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '<') {
                if (script) {
                    // Depth is not raised here: the opening tag's level is still open, since its
                    // ">" was skipped while script was set. In "<script>a>b</script>c" the last
                    // ">" brings depth from 1 to 0 and only "c" is kept.
                    if (continueswith(text, i, "</script") || continueswith(text, i, "</style")) script = false;
                } else {
                    ++depth;
                    script = continueswith(text, i, "<script") || continueswith(text, i, "<style");
                }
            } else if (c == '>') {
                if (!script && depth > 0) --depth;
            } else if (depth == 0) {
                out += c;
            }
        }
    } catch (...) {
        swallowed();
    }
    return out;
}

bool tmisc::ishtml(const std::string& text) {
    // No more than the first 100,000 characters are looked at, the tag's own included.
    const std::string head = text.substr(0, 100000);
    // Only the start of a tag is compared, so one with attributes such as "<body class=x>" is
    // found as well.
    for (size_t i = head.find('<'); i != std::string::npos; i = head.find('<', i + 1))
        if (continueswith(head, i, "<html") || continueswith(head, i, "<head") || continueswith(head, i, "<body"))
            return true;
    return false;
}

// Splits at the first "<name>" and the first "</name>" after it, in any case; an opening tag with
// attributes does not match. When either is missing the result is false, with the whole text in
// before and the other two empty.
bool tmisc::splittag(const std::string& name, const std::string& text, std::string& before, std::string& content,
                     std::string& after) {
    before = text;
    content.clear();
    after.clear();
    try {
        // Positions found in the lowercase copy are used on the original text, so lowercase must
        // keep the byte length.
        const std::string lower = lowercase(text), tag = lowercase(name);
        const size_t open = lower.find("<" + tag + ">");
        if (open == std::string::npos) return false;
        // The 2 stands for "<" and ">", the 3 further down for "</" and ">". In "x<b>y</b>z" open
        // is 1, inside 4 and close 5, and after starts at 5 + 1 + 3 = 9, the "z".
        const size_t inside = open + tag.size() + 2;
        const size_t close = lower.find("</" + tag + ">", inside);
        if (close == std::string::npos) return false;
        before = text.substr(0, open);
        content = text.substr(inside, close - inside);
        after = text.substr(close + tag.size() + 3);
        return true;
    } catch (...) {
        swallowed();
        before = text;
        content.clear();
        after.clear();
        return false;
    }
}

// Counts the steps from blank to non-blank, so runs of blanks and blanks at either end add
// nothing.
int tmisc::countwords(const std::string& text) {
    int words = 0;
    bool inword = false;
    for (char c : text) {
        const bool white = iswhitespace(c);
        if (!white && !inword) ++words;
        inword = !white;
    }
    return words;
}

// Joins the lines of a paragraph with single spaces and puts a double line break where blank lines
// stood. With linemode 1 a line starting with a space keeps a line of its own. With blankmode 0
// each blank line gives a break; otherwise a run of them gives one.
void tmisc::reflowtext(const std::string& text, int linemode, int blankmode, std::string& result) {
    result.clear();
    try {
        // Starts as true so that the first line gets no space in front and, unless blankmode is 0,
        // leading blank lines give no break.
        bool previousblank = true;
        for (const std::string& line : splitlines(text)) {
            if (line.find_first_not_of(' ') == std::string::npos) {
                if (blankmode == 0 || !previousblank) result += "\r\n\r\n";
                previousblank = true;
                continue;
            }
            // Reading line[0] needs no length test, because empty lines were dealt with above.
            if (linemode == 1 && line[0] == ' ') {
                result += line + crlf;
            } else {
                if (!previousblank) result += ' ';
                result += line;
            }
            previousblank = false;
        }
    } catch (...) {
        swallowed();
    }
}

void tmisc::droplines(std::string& text, const std::string& prefix) {
    // An empty prefix would match every line and wipe the text.
    if (prefix.empty()) return;
    try {
        std::string kept;
        for (const std::string& line : splitlines(text))
            if (!sametext(line.substr(0, prefix.size()), prefix)) kept += line + crlf;
        // The text is replaced only once all lines are through. Each kept line, the last included,
        // then ends in CR LF whatever it ended in before.
        text = std::move(kept);
    } catch (...) {
        swallowed();
    }
}

std::string tmisc::endline(const std::string& text, bool emptytoo) {
    if (text.empty()) return emptytoo ? crlf : "";
    // A lone CR or a lone LF already counts as a line end, so no second one is added.
    if (text.back() == '\r' || text.back() == '\n') return text;
    return text + crlf;
}

// Rounds down to a multiple of 20 with 50 as the floor: 75 gives 60, while 55 gives 40 and is
// lifted back to 50.
int tmisc::snap20(int value) {
    value = std::max(value, 50);
    value -= value % 20;
    return std::max(value, 50);
}

// The counter moves on with each call, so names from this object differ within a run.
std::string tmisc::uniquename() {
    return std::to_string(apphandle) + "_" + std::to_string(uniquecounter_++);
}

uint32_t tmisc::randomaccent() {
    static const plat::color accents[] = {plat::rgb(0, 110, 255), plat::rgb(255, 39, 1), plat::rgb(0, 213, 1),
                                          plat::rgb(231, 12, 154), plat::rgb(253, 154, 55)};
    // The clamp keeps the index inside the five entries whatever randomint returns.
    return accents[std::clamp(randomint(5), 0, 4)];
}

// The stack is a plain string whose end is the top. No types are stored, so pops must mirror the
// pushes in reverse order.
void tmisc::pushchar(std::string& stack, char c) {
    stack += c;
}

char tmisc::popchar(std::string& stack) {
    // An empty stack gives 0, the same as a pushed zero byte; callers that must tell them apart
    // test for empty first, as popbool does.
    if (stack.empty()) return 0;
    const char c = stack.back();
    stack.pop_back();
    return c;
}

void tmisc::pushbool(std::string& stack, bool flag) {
    stack += flag ? '\x01' : '\x00';
}

bool tmisc::popbool(std::string& stack, bool fallback) {
    if (stack.empty()) return fallback;
    return popchar(stack) != 0;
}

void tmisc::pushint(std::string& stack, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Lowest byte first, so 258 is stored as 2, 1, 0, 0. popint relies on this order.
    for (int i = 0; i < 4; ++i)
        stack += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int32_t tmisc::popint(std::string& stack, int32_t fallback) {
    // With fewer than four bytes nothing is taken and the stack stays as it is.
    if (stack.size() < 4) return fallback;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(stack[stack.size() - 4 + i])) << (8 * i);
    stack.resize(stack.size() - 4);
    return static_cast<int32_t>(v);
}

void tmisc::pushtext(std::string& stack, const std::string& text) {
    // The length goes on after the bytes, so that poptext meets it first: "ab" becomes a, b, 2, 0,
    // 0, 0.
    stack += text;
    pushint(stack, static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
}

std::string tmisc::poptext(std::string& stack, const std::string& fallback) {
    // The length is popped from a copy, which leaves the real stack untouched should the length
    // prove to be damaged.
    std::string rest = stack;
    const int32_t length = popint(rest, 0);
    // A length the stack cannot hold is damage: nothing is taken.
    if (length <= 0 || static_cast<size_t>(length) > rest.size()) {
        // A stored empty text is still taken off, though the fallback is returned for it. The size
        // test tells it from a stack too short to hold a length, where popint gives 0 as well.
        if (length == 0 && stack.size() >= 4) stack = std::move(rest);
        return fallback;
    }
    const size_t start = rest.size() - static_cast<size_t>(length);
    std::string text(rest, start);
    // Cutting at the start of the text removes its bytes and the four length bytes above it in one
    // go.
    stack.resize(start);
    return text;
}

std::string tmisc::tickicon(bool set) {
    return set ? "T1D00K00)3000000~0000000000G0O0O0O0O0OWPWp0(0u0m1010000000000#" : "T1100K00))))~0000#";
}

std::string tmisc::bulleticon(bool set) {
    return set ? "T1900900))))0000~uW8wglzjlwY8uu#" : "T1900900))))0000~uW82AW1CW2Y8uu#";
}

} // namespace tolvex
