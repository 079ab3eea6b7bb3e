// The request security filter: decides for one incoming HTTP request whether a server may
// answer it, from a mode and a list of address, user-agent and referrer rules, each carrying
// the path masks it applies to. The two text normalisers of the filter editors live here too.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/objectex.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tsecurityfilter : public tobjectex {
public:
    enum : uint8_t { modeoff = 0, modedisallow = 1, modeallow = 2 };

    uint8_t mode = modeoff;
    std::string normaltext; // the rule text in normal form, rebuilt by every parse
    int32_t rulecount = 0;
    // Rule i of a kind is item i of each list of that kind, in the order of the rule lines.
    tdynamiccurrency* rangestarts = nullptr; // address numbers, fixed point
    tdynamiccurrency* rangeends = nullptr;
    tdynamicstring* addressmasks = nullptr;
    tdynamicstring* agentpatterns = nullptr;
    tdynamicstring* agentmasks = nullptr;
    tdynamicstring* referrerpatterns = nullptr;
    tdynamicstring* referrermasks = nullptr;

    tsecurityfilter();
    ~tsecurityfilter() override;

    // Empties the normal text and every list; the mode stays.
    void clear();
    // Lines "[type:]name[=masks]" (type i, u or r; masks default to "*"), "//" comments kept
    // as written; a line that does not parse is dropped from the rules and the normal text.
    void parse(const std::string& text);
    // Mode from the slot (clamped to 0..2), rule text from the next slot.
    void load(int slot);
    // True when the request (a whole message text) from the client may be answered; any
    // failure on the way refuses.
    bool check(uint32_t clientaddress, const std::string& request);
    // Proxy address 0 means none; the path is folder, name, query and fragment as received.
    bool decide(uint32_t clientaddress, uint32_t proxyaddress, std::string agent, std::string referrer,
                std::string path);
    // The first rule of its kind that matches; -1 when none.
    int findaddress(uint32_t address) const;
    int findagent(const std::string& agent) const;
    int findreferrer(const std::string& referrer) const;

    // The address (first octet in the low byte) as o1 x 2^24 + o2 x 2^16 + o3 x 2^8 + o4, fixed point.
    static int64_t addressnumber(uint32_t address);
    // One dotted address, or two joined by "-" (swapped when the second is lower).
    static bool parserange(const std::string& text, uint32_t& first, uint32_t& last, int64_t& firstnumber,
                           int64_t& lastnumber);
    // Not empty, and only digits, "." and "-".
    static bool isaddresstext(const std::string& text);
};

// The normal text of a temporary filter that parsed the text (the security filter editor's
// normalising step).
void securityfiltertext(const std::string& text, std::string& normal);
// Each counted line rewritten as count "=" text (the filter snippet editor's normalising step);
// comments and refused lines stay, the lines joined by CR LF.
void filtersnippettext(const std::string& text, std::string& normal);

} // namespace tolvex
