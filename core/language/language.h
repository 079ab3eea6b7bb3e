// The language table and the translation support. The interface language is English: the
// table keeps its defaults and nothing looks a text up; the translation support registers
// the program's translatable texts and writes the template a translator fills in.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvex {

// Source texts found without regard to case, in the order they were added.
class tcaselessnames {
public:
    int find(const std::string& text) const;
    int add(const std::string& text);
    int count() const { return static_cast<int>(items_.size()); }
    const std::string& at(int i) const { return items_[i]; }
    void clearat(int i);
    void clear();

private:
    std::vector<std::string> items_;
    std::unordered_map<std::string, int> index_;
};

class tmultilingual : public trootobject {
public:
    struct tstatistics {
        int32_t total = 0, error = 0, used = 0, unused = 0;
        int32_t translated = 0, translatederror = 0, translatedused = 0, translatedunused = 0;
    };

    ~tmultilingual() override;
    void create() override;

    bool loadlanguage(std::string& error);
    // The language file is not read: the table is reset.
    bool loadfile(const std::string& filename, std::string& error);
    void reset();
    void clearheaders();
    void tick(tobjectex* sender);
    void recount();
    std::string statisticstext(const std::string& separator, const std::string& lineend) const;

    std::string language = "English";
    std::string header1, header2, custom1, custom2;
    tcaselessnames sources;
    std::vector<std::string> translations;
    std::vector<bool> used, errortexts;
    tstatistics statistics;
    int64_t lookupsfound = 0, lookupsmissed = 0, lookupstotal = 0;
    bool changed = false;
    int timerslot = 0;
};

class tsuptrans : public trootobject {
public:
    enum : uint8_t { kindunused = 0, kinderror = 1, kindgui = 2, kindhelp = 3 };
    static constexpr int capacity = 2500;
    struct tstatistics {
        int32_t total = 0, error = 0, gui = 0, help = 0, unused = 0;
        int32_t translated = 0, translatederror = 0, translatedgui = 0, translatedhelp = 0, translatedunused = 0;
    };

    ~tsuptrans() override;
    void create() override;

    void addoriginal(const std::string& source, const std::string& translation, uint8_t kind);
    void growlists();
    void cleartranslations();
    void applytranslation(const std::string& text, int flag);
    void loadtranslation(const std::string& text) { applytranslation(text, 0); }
    void tick(tobjectex* sender);
    void recount();
    std::string statisticstext(const std::string& separator, const std::string& lineend) const;
    std::string translationtext() const;

    tcaselessnames sources;
    std::vector<std::string> translations;
    std::vector<uint8_t> kinds;
    tstatistics statistics;
    int64_t lookupsfound = 0, lookupsmissed = 0, lookupstotal = 0;
    bool full = false;
    std::string language, acknowledgement, tep;
    std::string lasttranslation; // the custom translation handed in last
    bool changed = false;
    int timerslot = 0;
};

} // namespace tolvex
