// Pictures onto the desktop's clipboard (as PNG and BMP), and the program's own full-fidelity
// copy beside it: a "SAN" file in the maker folder that keeps cells, delay and transparency.
#pragma once

#include "imaging/transfer/imagetransfer.h"

#include <string>

namespace tolvex {

// The private copy's file: "clipboard-object-SAN.SAN" in the maker folder's "Clipboard\".
std::string clipboardsanfile();
// The source's picture (its flips applied; one cell unless allframes) on the clipboard, with
// the private copy too when asked. False with the reason: "Task failed" when the clipboard
// refuses it (a BMP over 64 MiB).
bool copyimagetoclipboard(timagesource source, bool allframes, bool privatecopy, std::string& error);
// The same for a picture file: "File not found", or the loader's own error text.
bool copyimagefiletoclipboard(const std::string& filename, bool allframes, bool privatecopy, std::string& error);
// Writes the private copy; the image's record takes the format "SAN".
bool saveclipboardsan(tbitmapenhanced* image, std::string& error);

} // namespace tolvex
