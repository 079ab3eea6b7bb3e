// The audio editor page: one sound held in memory as PCM sample bytes with its format text,
// shown as a level waveform of one pixel column per millisecond under a time line whose
// position is both the view's left edge and the play position. The mouse selects a range,
// the edit, new and effects menus change it, and every change takes a snapshot first for a
// ten-step undo ring. Everything is counted in milliseconds of B = tass::bytesperms bytes.
// The menus live in audioeditmenus.cpp, the effects in audioediteffects.cpp.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class taudiobasic;
class tpopmenu;
class tvirtuallabel;
class tvirtuallink;
class tvirtualscrollbar;

class taudioedit : public tvirtualpage {
public:
    struct undoslot {
        uint8_t state = 0; // 0 empty, 2 filled
        std::string data, format;
        int32_t position = 0, selectionstart = 0, selectionend = 0;
    };
    static constexpr int undoslots = 10;
    // The largest sound the editor holds (the sound and ten copies live in memory); tests lower
    // it to keep their fixtures small.
    static int64_t capbytes;

    // A negative sysptr says "Invalid sysptr" and the page works without settings.
    static taudioedit* createsysptr(tvirtualform* form, int sysptr);
    taudioedit(tvirtualform* owner, int sysptr);
    ~taudioedit() override;

    // Fields, in the designed order.
    std::array<undoslot, undoslots> undoring{};
    int32_t undoindex = -1;
    std::unique_ptr<taudiobasic> engine;
    tvirtualcontrol* toolbar = nullptr;
    std::string lefttext, righttext;
    std::string customvolume = "100", customecho = "500";
    std::string data;
    tvirtuallabel *formatlabel = nullptr, *statuslabel = nullptr;
    tvirtuallink *homelink = nullptr, *endlink = nullptr, *volumeslink = nullptr, *effectslink = nullptr,
                 *newlink = nullptr, *convertlink = nullptr, *recordbutton = nullptr, *playbutton = nullptr,
                 *saveaslink = nullptr, *openlink = nullptr, *redolink = nullptr, *undolink = nullptr,
                 *editlink = nullptr;
    tvirtualcontrol* waveview = nullptr;
    tpopmenu *newmenuholder = nullptr, *editmenuholder = nullptr, *effectsmenuholder = nullptr;
    tvirtualscrollbar* timeline = nullptr;
    std::string audiostreamtext, ramtext, timetext;
    std::string filename;
    bool editleft = true, editright = true;
    bool scrollplay = true, loop = false;
    bool viewsuspended = false;
    bool is16bit = true;
    int32_t anchor = 0;
    int32_t channels = 2;
    int32_t selectionstart = 0, selectionend = 0;
    int32_t total = 0;
    int32_t bytesms = 176; // B

    // Accessors in milliseconds. With an empty sound all three parts are empty and the
    // selection is 0..0 of length 0.
    int32_t maxms() const { return total - 1; }
    int32_t position() const;
    int32_t selstart() const;
    int32_t selend() const;
    int32_t sellength() const;
    std::string beforeselection() const;
    std::string selection() const;
    std::string afterselection() const;
    int64_t selectionbytes() const;
    std::string format() const;
    void setformat(const std::string& text);
    // Cuts the data to whole milliseconds of the current format.
    void wholems();
    void wholems(std::string& bytes) const;

    // Undo.
    void snapshot();
    void undo();
    void redo();
    bool canundo() const;
    bool canredo() const;
    void resetundo();
    void clearundo();

    // View.
    void setup(int32_t at, bool toend);
    void refresh();
    void updateview();
    void updatestatus();
    void clear();
    void setposition(int32_t at);
    void timelinechanged(tobjectex* sender);
    void playfrom(int32_t ms);
    bool isplaying() const;
    bool isrecording() const;
    void setplaying(bool on);
    void setrecording(bool on);

    void tick() override;
    void updatecontrols();
    void viewinput(tobjectex* sender);
    void viewwheel(tobjectex* sender);
    void paintwave(tvirtualcontrol* control, plat::canvas& canvas);
    // Peak levels 0..100 of millisecond m: all channels together, and per channel.
    int level(int32_t m) const;
    void channellevels(int32_t m, int& leftlevel, int& rightlevel) const;

    void click(tobjectex* sender);
    bool dropfile(tvirtualform* owner, const std::string& name, int x, int y, const std::string& text) override;
    // Loads the file without a dialog; errors other than "Task cancelled" are shown.
    bool openfile(const std::string& name);
    void loadsettings();
    void savesettings();
    void settingsnotify(int phase) override;

    // Menus. Each build fills a menu text; each action carries out one code.
    void newmenu();
    void editmenu();
    void effectsmenu();
    bool cannewmenu() const { return newmenuholder == nullptr; }
    bool caneditmenu() const { return editmenuholder == nullptr; }
    bool caneffectsmenu() const { return effectsmenuholder == nullptr; }
    void buildnewmenu(std::string& menu);
    void buildeditmenu(std::string& menu);
    void buildeffectsmenu(std::string& menu);
    void newaction(int32_t code);
    void editaction(int32_t code);
    void effectsaction(int32_t code);

    // Effects.
    void scalems(int32_t m, int leftpercent, int rightpercent);
    void channelfactors(int wantedleft, int wantedright, int& leftpercent, int& rightpercent) const;

    // The frame kind of the sample edits for the current format (1, 2 or 4 bytes a frame).
    int framekind() const;
    // False with "Capacity reached" shown when a sound of that many bytes would be too large.
    bool fits(int64_t bytes) const;

private:
    void build();
    void swapwith(undoslot& slot);
    // The new middle part's length decides the selection end; then refresh.
    void selectnewmiddle(int64_t middlebytes);
    // The sound becomes the bytes and format given, at 0, with the undo ring emptied.
    void replacesound(const std::string& name, std::string& bytes, const std::string& spec);
    // Loads the named file without a dialog; a failure or a sound too large is shown.
    bool loadnamed(const std::string& name, std::string& bytes, std::string& spec);
    void report(const std::string& error) const;
    bool pastedsound(int32_t code, std::string& bytes, std::string& spec);
    void speed(int percent);
    void echo(int64_t delayms);
    void volume(int percent);
    void fade(bool in);
    void distort();
};

} // namespace tolvex
