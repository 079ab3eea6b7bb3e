// Naming image data by its first bytes, and the extension and format-name tests that decide
// which files are offered as images and which formats keep frames and flips.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

// True when a format was recognised; the flags start as 1 (binary, and the two picture flags
// that are clear for program and shortcut files whose icon stands for the image).
bool imageformatof(const std::string& data, std::string& format, uint8_t& binary, uint8_t& picturea, uint8_t& pictureb);
bool isimagedata(const std::string& data);

// A text picture: at least 3 characters, a "#" anywhere, and an upper-case "T" with a depth
// digit 1..6 at the start or one character later.
bool istextpicture(const std::string& text);

// Each takes a file name, a name such as ".jpg" or a bare extension.
bool isimageext(const std::string& name);
bool ispictureext(const std::string& name);
bool isimagesourceext(const std::string& name);

// Format names, compared without regard to case.
bool keepsframes(const std::string& format);
bool keepsflips(const std::string& format);
bool keepsflips2(const std::string& format);

// The upper-case extension of a name, with any query part cut off.
std::string imageextof(const std::string& name);

} // namespace tolvex
