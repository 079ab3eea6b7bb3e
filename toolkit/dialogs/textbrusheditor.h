// The text-brush editor: a dialog that turns a few lines of text into layered ("3D") text drawn
// straight into a caller's 24-bit bitmap, with a preview, saving and opening of brush files and
// the last used brush kept in a file of its own. One editor is made for each run.
#pragma once

#include "imaging/pixels/bitmaps.h"
#include "toolkit/dialogs/textbrush.h"
#include "toolkit/dialogs/virtualdlg.h"

#include <string>

namespace tolvex {

class tvirtualcolor;
class tvirtualdropliststatic;
class tvirtualpagevsplit;
class tvirtualtext;
class tvirtualtick;

class ttedlg : public tvirtualdlg {
public:
    ttedlg();
    // The form's teardown first, so that no tick renders into a half-freed editor.
    ~ttedlg() override;

    // Fields, in the designed order.
    tvirtualcontrol *folderbutton = nullptr, *saveasbutton = nullptr, *openbutton = nullptr, *cancelbutton = nullptr,
                    *okbutton = nullptr;
    tvirtualpagevsplit* splitpage = nullptr;
    tvirtualdropliststatic *fontlist = nullptr, *sizelist = nullptr, *depthlist = nullptr, *steplist = nullptr,
                           *anglelist = nullptr, *rotatelist = nullptr;
    tvirtualtick *smoothtick = nullptr, *swaptick = nullptr, *centertick = nullptr, *boldtick = nullptr,
                 *italictick = nullptr, *underlinetick = nullptr, *strikeouttick = nullptr, *mirrortick = nullptr,
                 *fliptick = nullptr, *inverttick = nullptr;
    tvirtualtext* textcontrol = nullptr;
    tvirtualcolor *forecolor = nullptr, *backcolor = nullptr;
    tvirtualcontrol* previewpanel = nullptr;
    countedbitmap preview;
    uint8_t loading = 0;
    std::string lasttext, lastsettings;
    plat::bitmap* target = nullptr;
    std::string filename;
    uint8_t trim = 1;

    // "Files\TextBrushs\" below the maker folder.
    static std::string folder();
    // The last used brush: the folder, the product name and ".txt".
    static std::string lastusedfile();

    // The brush the controls show, and the controls set from a brush (values not among a
    // list's choices select its empty one).
    ttextbrush brush() const;
    void setbrush(const ttextbrush& brush);
    // The file text of the controls.
    std::string settingstext() const;
    // Defaults first, then each key of the text to its control; no rendering meanwhile.
    void loadsettings(const std::string& text);
    void setdefaults();

    // True when the preview's size differs from the panel's, or the settings or the text
    // differ from the ones recorded; records the current ones.
    bool haschanged();
    // Renders into the target and the preview on a change, then rewrites the last-used file.
    void render();
    void ontick(tobjectex* sender);
    void paintpreview(tvirtualcontrol* control, plat::canvas& canvas);
    // Folder, save as and open.
    void onbutton(tobjectex* sender);

    // The size the editor takes for a work area: 800 wide when it is at least 1,024 wide, else
    // 600; a split page 520 high when it is at least 768 high, else 440.
    static void sizefor(int areawidth, int areaheight, int& width, int& splitheight);

private:
    tvirtualdropliststatic* addlist(const std::string& caption, tbrushlist list);
    tvirtualtick* addtickrow(const std::string& caption);
    std::string textoftext() const;
};

// The file of the last accepted run (initially the text-brush folder).
extern std::string lasttextbrushfile;

// The editor on the bitmap with trimming on.
bool edittextbrush(plat::bitmap* bitmap);
// The editor on the bitmap, which must take 24-bit pixels; renders once before the run and
// answers whether the run was accepted. The bitmap holds the last rendering either way.
bool edittextbrushex(plat::bitmap* bitmap, bool trim);

} // namespace tolvex
