// Internal commands: the "uc." addresses through which pages drive the program, their table and
// what each does, the item lists of "uc.webmenu?" and "uc.multi?", and "uc.form?".
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/parseurl.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/timers/tickclock.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/systemimages.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/popups/popmenu.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

// The code ties the table to the switch in runcommand and to the list of permitted clicks behind
// commandallowed, so a renumbered row has to change in those places too.
struct commandrow {
    const char* name;
    const char* second; // another spelling of the same row, or nullptr
    int code;
};

// In matching order: a name ending in "?" matches as a prefix, any other the whole address.
constexpr std::array<commandrow, 35> commandtable{{
    {"uc.explore", nullptr, 1},
    {"uc.home", nullptr, 3},
    {"uc.savepage", nullptr, 2},
    {"uc.viewbinary", nullptr, 18},
    {"uc.viewexternally", nullptr, 34},
    {"uc.back", nullptr, 4},
    {"uc.forward", nullptr, 5},
    {"uc.mailto?", nullptr, 15},
    {"uc.proxydlg", nullptr, 10},
    {"uc.runprompt?", nullptr, 7},
    {"uc.run?", nullptr, 6},
    {"uc.view?", nullptr, 12},
    {"uc.lview?", nullptr, 16},
    {"uc.lstats?", nullptr, 17},
    {"uc.cmd?", nullptr, 8},
    {"uc.remove", nullptr, 13},
    {"uc.str?", nullptr, 11},
    {"uc.sysmenu", nullptr, 14},
    {"uc.pgmenu", nullptr, 35},
    {"uc.form?", "uc.form/?", 9},
    {"uc.pmsg", nullptr, 20},
    {"uc.psave", nullptr, 19},
    {"uc.ppack", "uc.ppack?", 21},
    {"uc.menu", nullptr, 22},
    {"uc.about", nullptr, 33},
    {"uc.opts?", nullptr, 23},
    {"uc.mute", nullptr, 24},
    {"uc.still", nullptr, 26},
    {"uc.halt", nullptr, 27},
    {"uc.vols", nullptr, 28},
    {"uc.setvol?", nullptr, 29},
    {"uc.webmenu?", nullptr, 30},
    {"uc.multi?", nullptr, 31},
    {"uc.reload", nullptr, 25},
    {"uc.blinkrate?", nullptr, 32},
}};

// The closing "?" is part of the prefix, so "uc.view?" matches "uc.view?page" but neither
// "uc.view" nor "uc.viewbinary". The address arrives already in lower case, so the table names
// must be written in lower case as well.
bool namematches(const std::string& rest, const char* name) {
    const std::string n = name;
    if (!n.empty() && n.back() == '?') return rest.compare(0, n.size(), n) == 0;
    return rest == n;
}

// The extensions the program reads itself; any other data is written out as text.
bool ownextension(const std::string& extension) {
    // Compared without the dot, so "PNG" passes while "exe" and an empty extension do not.
    // Viewexternally leaves files with these extensions under their own name when it hands them to
    // shellopen.
    static const char* const known[] = {"bmp", "jpg", "jpeg", "gif", "png", "ico", "txt", "htm", "html", "wav", "mid"};
    const std::string e = lowercase(extension);
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return e == k; });
}

// "uc.run?": a drive path takes its parameters from the first "/" after its first character.
void splitrun(const std::string& argument, std::string& file, std::string& parameters) {
    // "C:\tools\a.exe /x /y" gives the file "C:\tools\a.exe" and the parameters "/x /y". Text
    // without ":\" after its first character, such as a web address, stays whole, so its slashes
    // are not taken for parameters.
    file = argument;
    parameters.clear();
    if (argument.size() < 3 || argument[1] != ':' || argument[2] != '\\') return;
    const size_t slash = argument.find('/', 1);
    if (slash == std::string::npos) return;
    parameters = argument.substr(slash);
    file = trimright(argument.substr(0, slash));
}

} // namespace

int tpageviewer::commandcode(const std::string& address) const {
    std::string normal;
    normaladdress(address, normal);
    if (addresskind(normal) != 1) return 0;
    const std::string name = lowercase(normal);
    if (name.compare(0, 2, "*/") != 0) return 0;
    const std::string rest = name.substr(2);
    for (const commandrow& row : commandtable)
        if (namematches(rest, row.name) || (row.second != nullptr && namematches(rest, row.second))) return row.code;
    return 0;
}

// A refused or unknown command leaves out untouched. Exceptions end inside, so the caller cannot
// tell a failed command from one that had nothing to answer.
void tpageviewer::runcommand(const std::string& address, std::string& out) {
    std::string normal;
    normaladdress(address, normal);
    const int code = commandcode(normal);
    const std::string argument = querytext(normal);
    // The argument is judged with the code, since an outside click may run view but not with
    // another command as its argument. Leaving before the depth is raised keeps commanddepth
    // balanced.
    if (!commandallowed(code, runtrigger, runorigin, argument)) return;
    // While the depth is raised, follow keeps the trigger already set, so the items of a multi
    // command are judged by what asked for the whole list.
    ++commanddepth;
    try {
        tmisc* misc = getmisc();
        switch (code) {
        case 1: { // explore
            std::string full;
            fulladdress(currentaddressvalue, full);
            shellopen(full, "");
            break;
        }
        case 3:
            open("*", "", true, true, true);
            break;
        case 2:
            savepage(logview ? "/lview" : "");
            break;
        case 19:
            savestandalone();
            break;
        case 21:
            selectstartpage(argument);
            navigate("http://*/pmenu.html");
            break;
        case 23:
            packoption(argument);
            break;
        case 20:
            writemessage();
            break;
        case 18: { // viewbinary: the data as plain text, keeping where it came from
            std::string data;
            resourcedata(0, data);
            // The cast matters where char is signed: bytes from 128 up would otherwise be negative
            // and turn into "?" like the control bytes.
            for (char& c : data)
                if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') c = '?';
            const uint8_t origin = documentorigin;
            showmarkup(data);
            internalorigin = origin;
            internalplain = true;
            break;
        }
        case 34: { // viewexternally
            std::string name = safefilename(currentaddressvalue, false);
            for (char& c : name)
                if (c == '/' || c == ':' || c == '\\') c = '-';
            // The extension follows the last "." of the last step.
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos || name.find('-', dot) != std::string::npos)
                name += ".html";
            else if (!ownextension(name.substr(dot + 1)))
                name += ".txt"; // never handed to a program that would run it
            const std::string file = tempfolder() + name;
            std::string data, error;
            resourcedata(0, data);
            tio* io = getio();
            if (io != nullptr && io->savefile(file, data, error))
                shellopen(file, "");
            else
                showerrorpage(escapemarkup(error.empty() ? "Task failed" : error));
            break;
        }
        case 4:
            back();
            break;
        case 5:
            forward();
            break;
        case 15:
            // commandallowed lets a click on a network page reach this command, so the question is
            // what stands between such a page and the mail program.
            if (messagehook()->askquery("Load default email program?")) shellopen("mailto:" + argument, "");
            break;
        case 10:
            showproxysettings(this);
            break;
        case 7:
        case 6: {
            std::string file, parameters;
            splitrun(argument, file, parameters);
            // Runprompt asks before it starts the file, while run starts it at once; a click on a
            // network page may use neither.
            if (code == 7 && !messagehook()->askquery("Run file:\r\n" + file)) break;
            shellopen(file, parameters);
            break;
        }
        case 12:
            if (misc) misc->runinstance("/view", argument);
            break;
        case 16:
            if (misc) misc->runinstance("/lview", argument);
            break;
        case 17:
            if (misc) misc->runinstance("/lstats", argument);
            break;
        case 13:
            if (misc) misc->runinstance("/remove", "");
            break;
        case 8:
            if (oncommand) {
                // The handler works on a copy and may rewrite it; whatever it leaves there is the
                // reply.
                std::string text = argument;
                oncommand(this, text);
                out = text;
            }
            break;
        case 11:
            ownertext1 = argument;
            break;
        case 14:
            if (form != nullptr && form->header != nullptr && form->header->head != nullptr)
                form->header->head->showlaunchmenu();
            break;
        case 35:
            if (form != nullptr && form->header != nullptr && form->header->head != nullptr)
                form->header->head->showoptionsmenu();
            break;
        case 9:
            submitcommandform(argument, out);
            break;
        case 22:
            pagemenu();
            break;
        case 24:
            muted = true;
            break;
        case 26:
            stilled = true;
            break;
        case 27:
            muted = stilled = true;
            break;
        case 29: {
            if (!misc) break;
            // The first character is the mode and the digits after it the level: ">50" only raises
            // the volume to 50, "<50" only lowers it to 50, and "=50" sets it. The added "=0"
            // gives an empty argument a mode and level 0. Reading stops once the number passes
            // 100, so "=5000" ends at 500 and is clamped to 100, and a long row of digits cannot
            // overflow.
            const std::string text = argument + "=0";
            int64_t number = 0;
            for (size_t i = 1; i < text.size() && text[i] >= '0' && text[i] <= '9' && number <= 100; ++i)
                number = number * 10 + (text[i] - '0');
            const int level = int(std::clamp<int64_t>(number, 0, 100));
            const int current = misc->getvolume();
            if ((text[0] == '>' && current < level) || (text[0] == '<' && current > level) ||
                (text[0] != '>' && text[0] != '<'))
                misc->setvolume(level);
            break;
        }
        case 30:
        case 31: {
            tdynamictext list;
            parseitemlist(argument, list);
            if (code == 30) {
                if (canshowitemmenu(list)) showitemmenu(list);
                break;
            }
            tdynamicvars& vars = list.vars();
            for (int i = 0; i < vars.count(); ++i) {
                const std::string item = vars.valueat(i);
                if (item.empty()) continue;
                follow(item);
                // Once an item has asked for a load, the items after it are dropped.
                if (loadrequested) break;
            }
            break;
        }
        case 25:
            // If the current address were the reload command itself, opening it would run this
            // case again.
            if (!sametext(currentaddressvalue, "*/uc.reload")) open(currentaddressvalue, "", true, true, true);
            break;
        case 32:
            blinkrate = std::max(texttoint(argument), 0);
            break;
        case 33:
            if (tpg* pg = getpg()) pg->showabout();
            break;
        default:
            // The volume control program is not part of the program yet.
            break;
        }
    } catch (...) {
        swallowed();
    }
    --commanddepth;
}

// Lets a command through that the page itself could not run: commandallowed accepts the owner's
// trigger for any code above 0, even on an outside page. The previous trigger and origin are put
// back afterwards.
void tpageviewer::followasowner(const std::string& address) {
    const uint8_t trigger = runtrigger, origin = runorigin;
    runtrigger = triggerowner;
    runorigin = pageorigin;
    ++commanddepth; // so that follow keeps the owner as what asked
    follow(address);
    --commanddepth;
    runtrigger = trigger;
    runorigin = origin;
}

// Reads "{caption:address}{caption:address}" into the list, with the joined address stored under
// its caption. Text between items is ignored, and an item whose brace never closes is dropped.
void tpageviewer::parseitemlist(const std::string& text, tdynamictext& list) const {
    list.clear();
    tdynamicvars& vars = list.vars();
    int depth = 0, n = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            if (depth++ == 0) start = i + 1;
        } else if (c == '}') {
            if (depth == 0) break; // a stray close ends the list
            if (--depth > 0) continue;
            const std::string item = text.substr(start, i - start);
            ++n;
            const size_t colon = item.find(':');
            // "{-}" alone is the separator of an item menu.
            std::string caption = colon == std::string::npos ? (item == "-" ? item : "") : item.substr(0, colon);
            const std::string written = colon == std::string::npos ? item : item.substr(colon + 1);
            // The number is the item's place in the list, counting named ones too: in "{A:a}{:b}"
            // the second becomes "(no name 2)".
            if (caption.empty()) caption = "(no name " + std::to_string(n) + ")";
            std::string joined;
            joinaddress(written, joined);
            vars.set(caption, linkattribute(joined));
        }
    }
}

bool tpageviewer::canshowitemmenu(const tdynamictext& list) const {
    return itemmenu == nullptr && const_cast<tdynamictext&>(list).vars().count() > 0;
}

// Shows the list as a pop-up and follows the picked address once it has closed. It stays modal
// meanwhile, and a failure on the way still reaches the call that ends this.
void tpageviewer::showitemmenu(const tdynamictext& given) {
    tmenus* menus = getmenus();
    if (menus == nullptr || form == nullptr || !canshowitemmenu(given)) return;
    tdynamicvars& vars = const_cast<tdynamictext&>(given).vars();
    std::vector<std::string> addresses;
    setmodal(true);
    try {
        std::string menu, icon;
        if (tsystemimages* images = getsystemimages()) {
            const int at = images->indexof("*fileHTM*");
            if (at >= 0) icon = images->animationtext(at);
        }
        for (int i = 0; i < vars.count(); ++i) {
            const std::string caption = vars.nameat(i), address = vars.valueat(i);
            // Separators take a place here as well, which keeps tag i + 1 in step with index i: in
            // a menu of Save, "-" and Print, Print has tag 3 and its address is addresses[2].
            addresses.push_back(address);
            if (caption == "-")
                menus->addsep(menu);
            else
                menus->additem(menu, caption, icon, caption + " = " + address, "", i + 1, true);
        }
        const int32_t tag = popupmenutext(form, itemmenu, menu);
        // canshowitemmenu refuses a new menu while this is set, so it is cleared before the pick
        // is followed, which may itself open another item menu.
        itemmenu = nullptr;
        lastinput = tickms();
        if (tag >= 1 && tag <= int32_t(addresses.size())) follow(addresses[size_t(tag - 1)]);
    } catch (...) {
        swallowed();
    }
    setmodal(false);
}

// Sets the origins that later commands are judged by, from the kind of the current address: 3 is
// outside, 2 is local, and the rest is internal, except that the internal page takes the origin of
// the data put into it.
void tpageviewer::setdocumentorigin(bool notice) {
    const int kind = addresskind(currentaddressvalue);
    const std::string name = lowercase(currentaddressvalue);
    const bool internalpage = kind == 1 && (name == "*/internal.html" || name.compare(0, 16, "*/internal.html?") == 0);
    documentorigin = kind == 3      ? uint8_t(originoutside)
                     : kind == 2    ? uint8_t(originlocal)
                     : internalpage ? internalorigin
                                    : uint8_t(origininternal);
    // A notice changes pageorigin alone; documentorigin still tells where the address points, and
    // viewbinary passes that one on.
    pageorigin = notice ? uint8_t(originnotice) : documentorigin;
    forceplain = internalpage && internalplain;
}

void tpageviewer::submitcommandform(const std::string& query, std::string& out) {
    tdynamicvars fields;
    fields.parsequery(query);
    if (lowercase(fields.get("formname")) != "sitepassword") return;
    // The site credentials would go to the LAN tools service, whose store is not built: they are
    // dropped, never kept anywhere in the clear.
    const std::string url = fields.get("url");
    out = " ";
    if (!url.empty()) open(url, "", true, true, true);
}

} // namespace tolvex
