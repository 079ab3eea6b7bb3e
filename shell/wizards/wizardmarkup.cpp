/*
 * Turns lists of text lines into the pages of a wizard. wizardsource() escapes the lines once and
 * restores the intended tags; wizardstep() and wizardpane() later wrap such text in a page and
 * fill in the $name$ fields from the current values, so one source can be shown again with new
 * values.
 */
#include "shell/wizards/wizardmarkup.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

bool isdelimiter(char c) {
    return c == '$' || c == '!';
}

// A name can't contain these, so a "!" at the end of a sentence, followed by a space or a line
// end, stays ordinary text.
bool cancelsvariable(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\xa0';
}

bool startswith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// A link to the command address with the value as its text; both are escaped, since folder
// names may hold quotes and angle brackets.
std::string commandlink(const std::string& command, const std::string& value) {
    return "<a href=\"http://*/" + command + attributeescaped(value) + "\">" + attributeescaped(value) + "</a>";
}

std::string variablevalue(const std::string& name, tdynamictext& values) {
    // The numbers passed to substr() are the lengths of the prefixes. "checked.run" reads "run"
    // and gives CHECKED for "1" and nothing for "0".
    if (startswith(name, "checked.")) return texttoint(values.get(name.substr(8))) != 0 ? "CHECKED" : "";
    if (startswith(name, "link.")) return commandlink("uc.run?", values.get(name.substr(5)));
    if (startswith(name, "view.")) return commandlink("uc.view?", values.get(name.substr(5)));
    if (name == "browse") return "<a href=\"http://*/uc.cmd?browse\">" + captiontext("browse...") + "</a>";
    // Looked up by index first, so that a name with an empty value gives an empty text and only an
    // unknown name gives the marker below.
    if (values.vars().indexof(name) >= 0) return values.get(name);
    return "***[var_not_found]***";
}

} // namespace

std::string wizardsource(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? crlf : "") + lines[i];
    // Escaping must come before the brackets are replaced, or the tags made from them would be
    // escaped as well.
    text = escapemarkup(text);
    return copyreplaceall(copyreplaceall(text, "[[", "<"), "]]", ">");
}

std::string expandwizardvariables(const std::string& markup, tdynamictext& values) {
    std::string text = markup;
    try {
        size_t i = 0;
        while (i < text.size()) {
            // Of two delimiters in a row the first is kept as text and the second may start a
            // name: "$$name$" becomes a dollar sign and the value.
            if (!isdelimiter(text[i]) || i + 1 >= text.size() || isdelimiter(text[i + 1])) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < text.size() && !isdelimiter(text[j]) && !cancelsvariable(text[j]))
                ++j;
            if (j >= text.size() || !isdelimiter(text[j])) {
                i = j; // cancelled: the text stays as it is
                continue;
            }
            // A name closed by "!" is removed altogether, so "$note!" leaves nothing, while
            // "$note$" gives the value.
            const std::string value =
                text[j] == '!' ? std::string() : variablevalue(lowercase(text.substr(i + 1, j - i - 1)), values);
            text.replace(i, j - i + 1, value);
            // Goes on behind the inserted value, so a dollar sign inside a folder name is not
            // expanded again.
            i += value.size();
        }
    } catch (...) {
        swallowed();
    }
    return text;
}

std::string wizardstep(const std::string& source, tdynamictext& values, const std::string& picture) {
    std::vector<std::string> lines = splitlines(source);
    // A page needs a heading and at least one body line.
    if (lines.size() < 2) lines = {"Error", "No Content"};
    std::string body;
    for (size_t i = 1; i < lines.size(); ++i)
        body += lines[i] + "<br>" + (i + 1 < lines.size() ? crlf : "");
    const std::string heading = expandwizardvariables(lines[0], values);
    body = expandwizardvariables(body, values);
    if (splitlines(heading + crlf + body).size() < 2) return "Content Failure";
    return "<html>" + crlf +
           "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           "<h2><img src=http://*/setup32.tep>" + heading + "</h2><hr>" + crlf + "<br><br>" + crlf + body + crlf +
           picture + "</body>" + crlf + "</html>" + crlf;
}

std::string wizardpane(int step, int count, tdynamictext& values, const std::string& picture) {
    // Inside a page of its own: the viewer shows a text without the page element as plain text.
    std::string text = "<html>" + crlf + "<body bgcolor=background text=font>" + crlf + "<center>" + crlf;
    // Refers to the picture by the name under which wizardpicture() stores it; the data itself
    // goes into the step page.
    if (!picture.empty()) text += "<img src=\"http://*/stored/setup.img\">" + crlf;
    text += "<br>" + crlf + "<br>" + crlf;
    text += "<b>" + captiontext("step") + " " + std::to_string(step + 1) + " of " + std::to_string(count) + "</b><br>" +
            crlf + "</center>" + crlf + "</body>" + crlf + "</html>" + crlf;
    return expandwizardvariables(text, values);
}

std::string wizardpicture(const std::string& picture) {
    if (picture.empty()) return "";
    tio io;
    return crlf + "<store name=\"setup.img\" value=\"b64:" + io.base64encode(picture, 100) + "\">" + crlf;
}

} // namespace tolvex
