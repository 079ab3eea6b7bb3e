/*
 * Turns lightly marked plain text into the pages of a help viewer and a status viewer. Each
 * constructor hooks its makehtml to ontext and then shows the text; makehtml has the lines escaped
 * and the variables filled in, applies the first-character codes, links addresses and wraps the
 * result in a page. Lines between #begin and #end skip the escaping, codes and linking. The help
 * version also numbers topics and puts an index ahead of the body.
 */
#include "pageviewer/help/helpviewers.h"

#include "core/diag/swallowed.h"
#include "core/general/pagevariables.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"

#include <cctype>
#include <vector>

namespace tolvex {

namespace {

// The text "a", line break, "b", line break gives a, b and a final empty line, and an empty text
// gives one empty line, so the result is never empty.
std::vector<std::string> splitlines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Built anew rather than replaced in place, which would be quadratic on long lines.
void replaceall(std::string& text, const std::string& what, const std::string& with) {
    size_t at = text.find(what);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (; at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + what.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// Steps 1 and 2 of both converters: angle brackets outside blocks shown as text, then the
// program variables.
std::vector<std::string> preparelines(const std::string& text) {
    std::vector<std::string> lines = splitlines(text);
    bool block = false;
    std::string joined;
    for (std::string& line : lines) {
        if (line == "#begin")
            block = true;
        else if (line == "#end")
            block = false;
        else if (!block)
            line = tmisc::escapeangles(line);
        joined += line + "\r\n";
    }
    // Done on the joined text, so that a variable whose value holds line breaks comes out as
    // several lines. It follows the escaping, so angle brackets in a value stay markup, and it
    // reaches the lines inside blocks too.
    joined = expandvariables(joined);
    if (joined.size() >= 2 && joined.compare(joined.size() - 2, 2, "\r\n") == 0) joined.resize(joined.size() - 2);
    return splitlines(joined);
}

// The first-character codes of an ordinary line, whose "<br>" is already appended.
std::string applycodes(const std::string& line, bool help) {
    if (line.empty()) return line;
    if (line[0] == '*') return "<dot> " + line.substr(1);
    if (help && line[0] == '#') return "<tabto width=32><arrow> " + line.substr(1);
    if (line[0] != '.' || line.size() < 2) return line;
    const char code = line[1];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(code)));
    // rest still carries the line break tag, which therefore ends up inside the tags put round it.
    // In help a capital letter turns the same code into a heading: .b is bold, .B is bold within
    // h3; in status text both are plain bold.
    const std::string rest = line.substr(2);
    if (lower == 'u' || lower == 'i' || lower == 'b') {
        const std::string tag(1, lower);
        const std::string out = "<" + tag + ">" + rest + "</" + tag + ">";
        return help && code != lower ? "<h3>" + out + "</h3>" : out;
    }
    if (lower == 'h')
        return "<center><hr><br><br><h2>" + rest + "</h2><br></center>\r\n";
    if (help && code == 't') return "<center><h2>" + rest + "</h2></center>\r\n";
    return line;
}

bool stopsaddress(char c) {
    return c == '\t' || c == ' ' || c == '"' || c == '(' || c == ')' || c == '<' || c == '>';
}

// Keeps the text of a link already written as markup from being linked again, where the address
// comes right after the closing bracket of its tag.
bool guards(char c) {
    return c == '"' || c == '<' || c == '>';
}

std::string headingblock(const tpageviewer& v, const std::string& star) {
    const std::string text = v.heading == "*" ? star : v.heading;
    return "<center>\r\n<h1>" + tmisc::escapeangles(text) + "</h1><br>\r\n</center>\r\n";
}

// Closes the body tag as well, so it has to come after the other attributes.
const char* const bodycolors = "bgcolor=background text=font link=link alink=alink>\r\n";

} // namespace

std::string autolinktext(const std::string& line) {
    // Built as it goes, so that a long line with many links stays linear.
    std::string out;
    out.reserve(line.size());
    bool intag = false;
    for (size_t p = 0; p < line.size(); ++p) {
        const char c = line[p];
        if (c == '<') intag = true;
        if (c == '>') intag = false;
        size_t start = std::string::npos;
        const char* command = nullptr;
        // The colon gives an address away, with http in front of it or with a drive letter before
        // and a backslash behind. Colons inside tags are skipped, as attributes hold addresses of
        // their own.
        if (c == ':' && !intag && p + 1 < line.size()) {
            if (p >= 4 && lowercase(line.substr(p - 4, 7)) == "http://" && (p - 4 <= 1 || !guards(line[p - 5]))) {
                start = p - 4;
                command = "http://*/uc.view?";
            } else if (p >= 1 && line[p + 1] == '\\' && std::isalpha(static_cast<unsigned char>(line[p - 1])) &&
                       (p - 1 <= 1 || !guards(line[p - 2]))) {
                start = p - 1;
                command = "http://*/uc.run?";
            }
        }
        if (command == nullptr) {
            out += c;
            continue;
        }
        // In "run C:\a.txt now" the colon is at 5, start is 4 and end becomes 12. out holds "run
        // C" by then and is cut by one character before the link is added, and p is set to 11 so
        // that the loop goes on at the space. No stop character lies between start and the colon,
        // so p cannot move backwards.
        size_t end = start;
        while (end < line.size() && !stopsaddress(line[end])) ++end;
        const std::string address = line.substr(start, end - start);
        out.resize(out.size() - (p - start)); // the characters before the ":" belong to the link
        out += "<a href=\"" + std::string(command) + address + "\">" + address + "</a>";
        p = end - 1;
    }
    return out;
}

std::string autolinktext2(const std::string& line) {
    return autolinktext(line);
}

tpageviewerhelp::tpageviewerhelp(tvirtualform* owner, const std::string& title, const std::string& text,
                                 tvirtualcontrol* tabbedhost)
    : tpageviewer(owner), helptitle(title) {
    tabhost = tabbedhost;
    // Set before showmarkup hands over the text, so that the converter is in place whenever the
    // viewer calls for it.
    ontext = [this](tpageviewer* viewer, std::string& page) { makehtml(viewer, page); };
    sethome("http://*/internal.html");
    setpreset(3);
    loadwhenshown = true;
    showmarkup(text);
}

tpageviewerhelp* tpageviewerhelp::create(tvirtualform* owner, const std::string& title, const std::string& text,
                                         tvirtualcontrol* tabbedhost) {
    return tvirtualcontrol::create<tpageviewerhelp>(owner, title, text, tabbedhost);
}

// text is replaced only at the very end, so an error leaves the incoming text in place. Pages not
// marked as generated pass through unchanged.
void tpageviewerhelp::makehtml(tpageviewer* viewer, std::string& text) {
    if (viewer == nullptr || !viewer->generated) return;
    try {
        std::vector<std::string> lines = preparelines(text);
        bool block = false;
        int empties = 0, topic = 0;
        std::string index, body;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string& line = lines[i];
            if (line == "#begin" || line == "#end") {
                block = line == "#begin";
                continue; // the marker lines vanish
            }
            if (block) {
                body += line + "\r\n";
                continue;
            }
            const bool empty = line.empty();
            if (!empty) {
                // Done after the escaping, so that ordinary lines can carry tags, and before
                // autolinktext, which needs real brackets to see where a tag is.
                replaceall(line, "[[", "<");
                replaceall(line, "]]", ">");
                // A topic title is the first line, or one after two or more empty lines. Intro,
                // text, empty, empty, Setup gives topic 1 Intro and topic 2 Setup, with text as an
                // ordinary line. A line of one space is no title but resets empties, so text right
                // after it is ordinary too.
                if (empties < 2 && i > 0) {
                    line = autolinktext(applycodes(line + "<br>", true));
                } else if (line != " ") {
                    ++topic;
                    const std::string n = std::to_string(topic);
                    if (topic > 1) index += " &nbsp;~&nbsp; ";
                    // The number ties the index entry to the anchor in the body. Tags are stripped
                    // so that a link in the title does not end up inside this one.
                    index += "<a href=\"#" + n + "\">" + tmisc::striptags(line) + "</a>\r\n";
                    line = "<center>\r\n<hr>\r\n<br><br>\r\n<h2><a name=\"" + n + "\">" + line +
                           "</a></h2>\r\n<br>\r\n</center>\r\n";
                }
                empties = 0;
            } else {
                if (empties == 0) line = "<br>";
                ++empties;
            }
            if (!line.empty()) body += line + "\r\n";
        }
        const std::string title = helptitle;
        std::string page = "<html><head>\r\n<title>" + tmisc::escapeangles(title) + (title.empty() ? "" : " ") +
                           "Help</title>\r\n</head>\r\n<body wordwrap=true background=\"http://*/stored/background.img\" " +
                           bodycolors;
        if (!viewer->heading.empty())
            page += headingblock(*viewer, captiontext(title) + (title.empty() ? "" : " ") + captiontext("help"));
        page += "<b>" + captiontext("topics") + "</b><br>\r\n" + index + "<br>\r\n" + body + "</body>\r\n</html>\r\n";
        text = page;
    } catch (...) {
        swallowed();
    }
}

tpageviewerstatus::tpageviewerstatus(tvirtualform* owner, const std::string& text, tvirtualcontrol* tabbedhost)
    : tpageviewer(owner) {
    tabhost = tabbedhost;
    ontext = [this](tpageviewer* viewer, std::string& page) { makehtml(viewer, page); };
    sethome("http://*/internal.html");
    setpreset(4);
    showmarkup(text);
}

tpageviewerstatus* tpageviewerstatus::create(tvirtualform* owner, const std::string& text,
                                             tvirtualcontrol* tabbedhost) {
    return tvirtualcontrol::create<tpageviewerstatus>(owner, text, tabbedhost);
}

void tpageviewerstatus::makehtml(tpageviewer* viewer, std::string& text) {
    if (viewer == nullptr || !viewer->generated) return;
    try {
        std::vector<std::string> lines = preparelines(text);
        bool block = false;
        // There are no topics here; the count only keeps a run of empty lines down to one break.
        int empties = 0;
        std::string body;
        for (std::string& line : lines) {
            if (line == "#begin" || line == "#end") {
                block = line == "#begin";
                continue;
            }
            if (block) {
                body += line + "\r\n";
                continue;
            }
            if (!line.empty()) {
                replaceall(line, "[[", "<");
                replaceall(line, "]]", ">");
                line = autolinktext2(applycodes(line + "<br>", false));
                empties = 0;
            } else {
                if (empties == 0) line = "<br>";
                ++empties;
            }
            if (!line.empty()) body += line + "\r\n";
        }
        std::string page = std::string("<html><body wordwrap=false ") + bodycolors;
        if (!viewer->heading.empty())
            page += headingblock(*viewer, captiontext("Tolvex") + " " + captiontext("help")) + "<br>\r\n";
        page += body + "</body>\r\n</html>\r\n";
        text = page;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
