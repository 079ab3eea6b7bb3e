// The image converter: picture files dropped on it, or listed as text on the clipboard, are
// converted one after another into the chosen format and written into the program's user
// folder, in slices that keep the window responsive. A status page shows the progress.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tolvex {

class tbitmapenhanced;
class tvirtualdropliststatic;
class tvirtuallink;

class timageconverter : public ttoolpage {
public:
    // Slots from sysptr, in the order of their meaning.
    enum : int {
        slottransparent = 0,
        slotshowfolder = 1,
        slotcolor32 = 2,
        slotformat = 3,
        slotshake = 4,
        slotstatic = 5,
        slotcleanmask = 6,
        slotstyle = 7
    };
    static constexpr int slicefiles = 100;
    static constexpr int64_t slicems = 200;
    static constexpr int maxnamenumber = 10000;

    timageconverter(tvirtualform* owner, int slot);
    static timageconverter* create(tvirtualform* form, int slot);
    ~timageconverter() override;

    std::deque<std::string> files; // full paths waiting, in order
    tvirtuallink* pastelink = nullptr;
    tvirtuallink* pauselink = nullptr;
    tvirtuallink* stoplink = nullptr;
    tvirtuallink* pixlink = nullptr;
    tvirtuallink* folderlink = nullptr;
    tvirtualdropliststatic* formatlist = nullptr;
    std::string extension = "bmp";
    uint8_t shake = 1, showfolder = 1, statuschanged = 0, color32 = 0, staticimages = 0, cleanmask = 0;
    int32_t transparentmode = 0;
    int32_t filenamestyle = 0;
    int64_t nextlinktime = 0;
    int64_t processed = 0, errors = 0; // fixed-point counts
    bool paused = false;

    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void settingsnotify(int phase) override;
    void tick() override;
    void click(tobjectex* sender);
    void togglepause();
    // The clipboard's text as a list of files to convert.
    void pastelist();
    // Converts the first file of the list; the end actions follow the last one.
    void convertnext();
    void showstatus();
    std::string statusmarkup() const;

    // The new file name of a source: its name without folder and extension, the target
    // extension, in the style (0 as is, 1 lower, 2 upper, 3 title case with the extension lower).
    static std::string convertedname(const std::string& source, const std::string& extension, int style);
    // The name in the folder, or the first of "name (2).ext" ... "name (10000).ext" that is free;
    // false when all are taken.
    static bool freetarget(const std::string& folder, const std::string& name, std::string& target);
    // The file names in a pasted text: drive and network paths, absolute paths and local file
    // addresses, in the system's path form; other lines are skipped.
    static std::vector<std::string> pastednames(const std::string& text);
    // Loads, transforms and writes one file; the error text of the step that failed.
    bool convertfile(const std::string& source, std::string& error);

private:
    bool serialseen = false;
    uint32_t lastserial = 0;
    bool cliphastext = false;
    void endactions();
    void updatelinks();
};

} // namespace tolvex
