// The picture formats the image services read and write, by extension with their names, as
// mask lists and file-dialog filters; the sound and cursor extensions; and the kinds of
// address a user types, with the links they become.
#pragma once

#include <string>

namespace tolvex {

// The format's name (list-safe caption form) for an extension the image services read; false
// and empty for any other.
bool imageformatname(const std::string& extension, std::string& name);
// "*.bmp;*.vbmp;...;*.html": every picture type of the dialogs.
std::string picturemasks();
// The mask list's extensions that the image services read, or with writableonly those they
// write plus the extra ones (";"-separated, any case); mode 0 one a line, mode 1 ";"-joined.
void picturemasklist(int mode, bool writableonly, std::string& result, const std::string& extra);
// name + " (*.ext)" + separator, then "*.ext" + patternseparator when one is given.
void picturefilterentry(const std::string& extension, const std::string& separator, std::string& entry,
                        const std::string& patternseparator);
// Every entry of picturemasklist, each followed by the trailer; with the "all" entries also
// "All Pictures" with every pattern and "All Files (*.*)". The count counts the entries.
void picturefilter(bool withall, bool writableonly, std::string& result, int& count, const std::string& trailer,
                   const std::string& separator, const std::string& patternseparator, const std::string& extra);
void picturefilterlist(bool withall, bool writableonly, std::string& result, const std::string& separator,
                       const std::string& patternseparator, const std::string& extra);
// A "|" filter as the own dialogs' format lines: "Bitmap (bmp)" and so on, each ending CR LF.
void filtertoformatlist(const std::string& filter, std::string& list);

// Extensions without their dot, any case.
bool isaudioext(const std::string& extension);
bool iscursorext(const std::string& extension);

// 0 none, 1 drive path, 2 drive folder, 3 network path, 4 network folder, 5 web address,
// 6 e-mail address, 7 numeric host, 8 FTP address, 9 secure web address.
int addresskind(const std::string& text);
// The text with the scheme its kind needs in front, unless it already begins with it.
void linkaddress(const std::string& text, std::string& link);
// Whether a contact text is a web address rather than an e-mail address.
bool iswebcontact(const std::string& text);

} // namespace tolvex
