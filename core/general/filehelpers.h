// The general service's file, drive and folder helpers. Each answers its neutral value
// (empty text, false, 0) on any failure.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tobjectex;

// Quotes and * / : < > ? \ | become "-".
std::string dashfilename(const std::string& text);
std::string ifempty(const std::string& text, const std::string& fallback);
// The new text written over the text from the 1-based position; may lengthen it.
std::string overwritetext(const std::string& newtext, const std::string& text, int position);
bool replacespan(const std::string& newtext, std::string& text, int position, int count, int& lengthchange);

// Copies through a temporary file beside the target; error receives the text of the last step.
bool copyfileex(const std::string& source, const std::string& target, std::string& error);
bool copyfile(const std::string& source, const std::string& target);
// Deletes the files of the mask stamped more than the hours (at least 1) before or after now.
void deleteoldfiles(const std::string& pathmask, int hours);
// Creates the file or enlarges it to the size; never shortens it.
bool ensurefilesize(const std::string& filename, int64_t size);

std::string drivelist();
bool driveready(char letter);
bool pathdriveready(const std::string& path);
uint32_t volumeserial(char letter);
std::string drivelabel(char letter, const std::string& fallback);
std::string networkdrivetext(char letter);
std::string drivedescription(const std::string& path);
std::string drivecaption(const std::string& path);

// 0 desktop, 1 start menu, 2 programs, 3 temp, 4 common temp, 5 maker folder, 6 base folder,
// 7 animations, 8 cursors, 9 schemes; false and empty texts for other indexes.
bool specialfolder(int index, std::string& path, std::string& caption);

} // namespace tolvex
