// The settings store: numbered slots, each with a value type, optional limits, a default
// text and an appearance flag. Values are read and written as flags, integers, fixed-point
// numbers or texts, always converted to the slot's type and kept within its limits; limits
// apply on every read too, so a value stored under older limits reads within the new ones.
// The store is written as one "STORAGE" block to its settings file by a 5-second timer
// after changes (storagefile.cpp holds the block, the file and the scheme text).
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class tnotifylist;

// What a broadcast does beyond its listeners: the appearance applied between phases 2 and 3,
// then every open framework window taking the settings. The toolkit installs both.
void setbroadcasthook(void (*applyappearance)(), void (*reloadwindows)());

class tvirtualstorage : public trootobject {
public:
    static constexpr int maxslots = 2549;
    static constexpr const char* signature = "STORAGE";
    enum : uint8_t { typetext = 1, typereal = 2, typecurrency = 3, typeint = 4, typeflag = 5, typesecret = 6 };

    tvirtualstorage();
    ~tvirtualstorage() override;
    // The service's start: the save timer, the framework slots, then the settings file (or
    // the packed scheme of a packed copy) while the program runs.
    void create() override;

    // Declaring slots.
    bool settype(int slot, int type);
    void define(int slot, int type, const std::string& defaulttext, const std::string& limits);
    void defineflagged(int slot, int type, const std::string& defaulttext, const std::string& limits, bool appearance);
    std::string getdefault(int slot) const;
    void setdefault(int slot, const std::string& text);
    void setlimits(int slot, const std::string& limits);
    int slottype(int slot) const; // 1 for an unknown slot
    bool validslot(int slot) const { return slot >= 0 && slot < count(); }
    bool isappearance(int slot) const;
    void setappearance(int slot, bool appearance);
    bool isexcluded(int slot) const;
    void setexcluded(int slot, bool excluded);
    int count() const { return static_cast<int>(types_.size()); }

    static std::string intlimits(int32_t minimum, int32_t maximum);
    static std::string currencylimits(int64_t minimum, int64_t maximum);
    static std::string reallimits(long double minimum, long double maximum);
    static std::string fontlimits() { return "sf"; }
    static std::string lengthlimits(int32_t length);
    static std::string flaglimits(char digit) { return std::string("b") + digit; }
    static void readintlimits(const std::string& limits, int32_t& minimum, int32_t& maximum);

    // Readers; an unknown slot gives false, 0, 0 or an empty text.
    bool getbool(int slot) const;
    int32_t getint(int slot) const;
    int64_t getcurrency(int slot) const;
    std::string gettext(int slot) const;
    // Leaves text as it was for an unknown or undeclared slot and a type above 6.
    void gettext(int slot, std::string& text) const;

    // Writers: convert, limit, store, mark the slot set and count a change; never broadcast.
    void setbool(int slot, uint8_t value);
    void setint(int slot, int32_t value);
    void settext(int slot, const std::string& text); // an empty text takes the default
    void countchange() { ++changecounter; }

    int addlistener(const tnotifyevent& event);
    void removelistener(int& index);
    // A settings page's changes: phase 1 and the listeners, the broadcast, then a change.
    void changed();
    // Applies the settings everywhere: phase 2, listeners, appearance, phase 3, listeners.
    void broadcast();
    int phase() const { return phase_; }

    bool restoredefaults(bool ask, bool all);
    bool restoreall(bool ask) { return restoredefaults(ask, true); }
    void resetdefaults(bool all) { resetdefaultsex(all, true); }
    bool saveifchanged();
    void setdefaults();

    // The "STORAGE" block. Blocks for anyone but the program's own settings file leave out
    // the scrambled secret slots (type 6): a built-in key protects nothing once a scheme
    // text is handed to the clipboard or another file.
    bool packslots(const std::string& sig, std::string& block, bool all, std::string& error);
    std::string storageblock(bool all);
    std::string fullblock() { return storageblock(true); }
    bool packall(std::string& block, std::string& error) { return packslots(signature, block, true, error); }
    bool unpackslots(const std::string& sig, const std::string& block, std::string& error, bool merge, bool all,
                     int lowest, int highest);

    std::string schemefilename() const;
    bool writefile(const std::string& filename, bool all, std::string& error);
    bool savefile(const std::string& filename, std::string& error) { return writefile(filename, true, error); }
    bool loadfile(const std::string& filename, std::string& error, bool merge, bool all);
    bool save();
    bool load(std::string& error, bool all);
    bool loadpacked();
    bool loadblock(const std::string& block, bool all, std::string& error);

    std::string schemetext();
    void copyscheme();
    void pasteclipboard();
    bool pastescheme(const std::string& text, bool ask, std::string& error);

    // Adds the 5-second save timer to the timer service (done by create).
    void addsavetimer();

    int32_t changecounter = 1;
    int32_t savedmark = 1;
    bool savingenabled = false; // the program was running when the store was made
    bool maywritefile = false;  // the data folder is writable and this is no packed copy
    bool suspended = true;      // cleared at the end of the start-up
    int timerslot = 0;
    std::string sizelist;

private:
    bool known(int slot) const { return validslot(slot) && types_[slot] != 0; }
    // The limited forms of a slot's stored value.
    int32_t limitint(int slot, int64_t value) const;
    int64_t limitcurrency(int slot, long double value) const;
    long double limitreal(int slot, long double value) const;
    uint8_t limitflag(int slot, uint8_t value) const;
    std::string limittextof(int slot, const std::string& text) const;
    long double realvalue(int slot) const;
    int64_t currencyvalue(int slot) const;
    int32_t intvalue(int slot) const;
    uint8_t flagvalue(int slot) const; // 0 or 1, as the slot's limit makes it
    std::string textvalue(int slot) const;
    void store(int slot, const std::string& bytes);
    void storetext(int slot, const std::string& text); // converts without the default rule
    void storenumber(int slot, long double value, uint8_t flag);
    void migrate();
    void resetdefaultsex(bool all, bool secrets);
    bool packslotsex(const std::string& sig, std::string& block, bool all, bool secrets, std::string& error);
    bool unpackslotsex(const std::string& sig, const std::string& block, std::string& error, bool merge, bool all,
                       int lowest, int highest, bool secrets);
    bool writefileex(const std::string& filename, bool all, bool secrets, std::string& error);
    // keepbad: a file that does not read whole is renamed to its name + ".bad" (one kept), with
    // a notice line on standard error, so the next save does not overwrite it unseen.
    bool loadfileex(const std::string& filename, std::string& error, bool merge, bool all, bool secrets,
                    bool keepbad = false);
    void ontimer(tobjectex* sender);

    std::vector<uint8_t> types_;
    std::vector<std::string> values_, defaults_, limits_;
    std::vector<bool> set_, appearance_, excluded_;
    // Read from a file while the slot was not declared yet; define keeps such a value.
    std::vector<bool> loaded_;
    std::unique_ptr<tnotifylist> listeners_;
    int phase_ = 0;
};

tvirtualstorage* getstorage();
// Whether the clipboard holds text.
bool clipboardhastext();
// A switch is in force and the slot is the custom translation (138): such runs keep their
// own translation also through appearance loads.
bool languageslotforswitch(int slot);

} // namespace tolvex
