/*
 * Turns launcher descriptions into desktop entry text and writes them to disk, and reads Exec
 * values back into arguments. A command passes through three layers in a fixed order: each
 * argument is quoted, percent signs are doubled, then the string escapes are applied to the whole
 * line. parseexec undoes the escapes first and handles the other two in one pass. Writing checks
 * all texts beforehand, because the text builder itself refuses nothing.
 */
#include "shell/services/desktopentry.h"

#include "core/io/tio.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <cstring>

namespace tolvex {

namespace {

bool isreserved(char c) {
    // strchr also matches the string's terminating zero, so a zero byte counts as reserved.
    return c == ' ' || c == '\t' || c == '\n' || std::strchr("\"'\\><~|&;$*?#()`", c) != nullptr;
}

bool validutf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int follow = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            // The lead byte ranges already rule out C0 and C1, which could only start overlong
            // forms, and everything above F4.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3, code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its following bytes are
        // read.
        if (i + follow >= text.size()) return false;
        for (int k = 1; k <= follow; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = code << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((follow == 2 && code < 0x800) || (follow == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// Tabs and line breaks are refused here too, although escapevalue could write them.
bool canhold(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return validutf8(text);
}

} // namespace

std::string quoteexecargument(const std::string& argument) {
    // An empty argument must be quoted, or it would vanish between the blanks.
    bool quote = argument.empty();
    for (char c : argument)
        quote = quote || isreserved(c);
    if (!quote) return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        // These four keep a special meaning inside quotes, so $HOME is written as "\$HOME" with
        // its quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string execline(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        // Even an empty first argument has added two quotes by now, so an empty line does mean
        // that nothing was written yet.
        if (!line.empty()) line += ' ';
        for (char c : quoteexecargument(argument)) {
            line += c;
            // A single percent sign would start a field code: 50% is written as 50%%.
            if (c == '%') line += '%';
        }
    }
    return line;
}

std::string execvalue(const std::vector<std::string>& arguments) {
    // Both layers double backslashes, so one backslash in an argument ends up as four in the file.
    return escapevalue(execline(arguments));
}

// On failure the vector may already hold the arguments read so far, so it is meaningful only when
// the result is true.
bool parseexec(const std::string& value, std::vector<std::string>& arguments) {
    arguments.clear();
    std::string line;
    if (!unescapevalue(value, line)) return false;
    std::string current;
    bool inargument = false, inquotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Tested ahead of the quote state because percent signs are doubled inside quotes as well.
        if (c == '%') {
            if (i + 1 >= line.size() || line[i + 1] != '%') return false; // a field code
            current += '%';
            inargument = true;
            ++i;
        } else if (inquotes) {
            if (c == '"') {
                inquotes = false;
            } else if (c == '\\') {
                if (i + 1 >= line.size() || std::strchr("\"`$\\", line[i + 1]) == nullptr) return false;
                current += line[++i];
            } else {
                current += c;
            }
        } else if (c == ' ') {
            // Several blanks in a row add no empty arguments; a quoted empty one does count, since
            // the opening quote sets inargument.
            if (inargument) arguments.push_back(current);
            current.clear();
            inargument = false;
        } else if (c == '"') {
            // Quotes enclose a whole argument, never a part of one.
            if (inargument) return false;
            inquotes = inargument = true;
        } else if (isreserved(c)) {
            return false;
        } else {
            current += c;
            inargument = true;
        }
    }
    if (inquotes) return false;
    if (inargument) arguments.push_back(current);
    return true;
}

std::string escapevalue(const std::string& text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        case ' ':
            // Blanks after the equals sign are ignored by readers of the format, so a leading one
            // needs its escape. Later blanks stand as they are.
            value += i == 0 ? "\\s" : " ";
            break;
        default:
            value += text[i];
        }
    }
    return value;
}

// An unknown escape or a lone backslash at the end fails, and text then holds just the part
// decoded before it.
bool unescapevalue(const std::string& value, std::string& text) {
    text.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i >= value.size()) return false;
        switch (value[i]) {
        case '\\':
            text += '\\';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case 's':
            text += ' ';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool canholdentry(const tdesktopentry& entry) {
    if (!canhold(entry.name) || !canhold(entry.path) || !canhold(entry.icon)) return false;
    for (const std::string& argument : entry.exec)
        if (!canhold(argument)) return false;
    for (const auto& [key, value] : entry.extra)
        if (!canhold(key) || !canhold(value)) return false;
    return true;
}

std::string desktopentrytext(const tdesktopentry& entry) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + escapevalue(entry.name) + "\n";
    text += "Exec=" + execvalue(entry.exec) + "\n";
    if (!entry.path.empty()) text += "Path=" + escapevalue(entry.path) + "\n";
    if (!entry.icon.empty()) text += "Icon=" + escapevalue(entry.icon) + "\n";
    text += std::string("Terminal=") + (entry.terminal ? "true" : "false") + "\n";
    // Keys are written without escapes, unlike values.
    for (const auto& [key, value] : entry.extra)
        text += key + "=" + escapevalue(value) + "\n";
    return text;
}

bool writedesktopentry(const std::string& filename, const tdesktopentry& entry, bool executable, std::string& error) {
    // An entry without a program is refused as well, since its Exec line would be empty.
    if (!canhold(filename) || !canholdentry(entry) || entry.exec.empty()) {
        error = "Invalid parameter";
        return false;
    }
    if (!plat::sys::folderexists(plat::sys::parentfolder(filename))) {
        error = "Path not found";
        return false;
    }
    std::string text = desktopentrytext(entry);
    if (!getio()->savefile(filename, text, error)) return false;
    // If the permission cannot be set the call fails, but the file already written stays in place.
    if (executable && !plat::sys::setexecutable(filename)) {
        error = "Task failed";
        return false;
    }
    return true;
}

} // namespace tolvex
