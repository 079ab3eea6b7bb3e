// The audio editor's new and edit menus: a new sound, the clipboard and file pastes, crop,
// delete, reverse, blank space, the selection's ends and the loop and scroll-play settings.
#include "audio/pages/audioedit.h"

#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// Yields false when no tmisc service exists, so a caller treats a question that can't be shown as
// a refusal. The text is escaped first because the dialog is handed markup.
bool ask(tobjectex* anchor, const std::string& question) {
    tmisc* misc = getmisc();
    return misc != nullptr && misc->askyescancel(anchor, escapemarkup(question));
}

} // namespace

// The menu is gathered as text by buildnewmenu(), shown by popupmenutext(), and the code that
// comes back goes straight to newaction(). A code other than 500 or 501 is ignored there.
void taudioedit::newmenu() {
    try {
        if (!cannewmenu()) return;
        std::string menu = "MENU";
        buildnewmenu(menu);
        newaction(popupmenutext(form, newmenuholder, menu));
    } catch (...) {
        swallowed();
    }
}

// Follows the same path as newmenu(): build the text, show it, pass the resulting code to
// editaction(), whose default case drops codes it does not know.
void taudioedit::editmenu() {
    try {
        if (!caneditmenu()) return;
        std::string menu = "MENU";
        buildeditmenu(menu);
        editaction(popupmenutext(form, editmenuholder, menu));
    } catch (...) {
        swallowed();
    }
}

void taudioedit::buildnewmenu(std::string& menu) {
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    // The codes 500 and 501 here are the ones newaction() tests. The edit menu also uses 501, with
    // another meaning, so a code must go to the handler of its own menu.
    menus->additem(menu, captiontext("new"), builtinicon("*new*"), tolvex::hinttext("New audio stream"), "", 500, true);
    menus->additem(menu, captiontext("new format..."), builtinicon("*new*"), tolvex::hinttext("New audio stream format"), "",
                   501, true);
}

// Code 500 starts again without touching the format, while 501 lets the user choose one first.
// Both ask before anything is cleared.
void taudioedit::newaction(int32_t code) {
    try {
        if (code != 500 && code != 501) return;
        if (!ask(newlink, "New audio stream?")) return;
        if (code == 500) {
            clear();
            setup(0, false);
            return;
        }
        tass* audio = getaudiostreams();
        // The chooser starts from the current format and works on a local copy. Cancelling returns
        // before clear(), so the present sound stays.
        std::string spec = format();
        if (audio == nullptr || !audio->chooseformat(spec)) return;
        clear();
        setformat(spec);
        setup(0, false);
    } catch (...) {
        swallowed();
    }
}

void taudioedit::buildeditmenu(std::string& menu) {
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    // An item that works on a selection needs sellength() of at least 2, and a clipboard paste
    // needs text there, since copied sound travels as text. That the text really decodes is only
    // checked later, in pastedsound().
    const bool s = sellength() >= 2, c = plat::win::hasclipboardtext();
    struct row {
        int32_t code;
        const char *caption, *hint, *icon;
        bool enabled;
    };
    // A row with code 0 becomes a separator, so 0 can't serve as the code of an action.
    auto add = [&](const row& r, const std::string& icon) {
        if (r.code == 0)
            menus->addsep(menu);
        else
            menus->additem(menu, captiontext(r.caption), icon, tolvex::hinttext(r.hint), "", r.code, r.enabled);
    };
    const row rows[] = {
        {532, "copy", "Copy selection to clipboard", "*copy*", s},
        {534, "cut", "Cut selection to clipboard", "*cut*", s},
        {530, "crop", "Delete unselected stream", "*cut*", s},
        {531, "delete", "Cut selection to clipboard", "*close*", s},
        {533, "select all", "Select entire stream", "*lview*", true},
        {520, "start of selection", "Goto begining of selection", "*undo*", s},
        {521, "end of selection", "Goto end of selection", "*redo*", s},
        {0, "", "", "", true},
        {501, "paste replace", "Paste clipboard as new audio stream", "*paste*", c},
        {502, "paste insert", "Paste clipboard audio stream at highlight start", "*paste*", c},
        {503, "paste fit", "Paste clipboard audio stream to fit highlight", "*paste*", c && s},
        {504, "paste mix", "Paste clipboard audio stream and mix with highlight", "*paste*", c && s},
        {511, "paste replace file", "Paste file as new audio stream", "*open*", true},
        {512, "paste insert file", "Paste file audio stream at highlight start", "*open*", true},
        {513, "paste fit file", "Paste file audio stream to fit highlight", "*open*", s},
        {514, "paste mix file", "Paste file audio stream and mix with highlight", "*open*", s},
        {0, "", "", "", true},
        {541, "reverse", "Reverse selection", "*refresh*", s},
        {540, "blank space", "Insert blank space", "*file*", true},
        {0, "", "", "", true},
    };
    // Separators get an empty icon without a lookup, as their icon name is empty.
    for (const row& r : rows)
        add(r, r.code == 0 ? std::string() : builtinicon(r.icon));
    // The ticks are computed from loop and scrollplay each time the menu is built, so they show
    // the current settings.
    add({581, "loop", "Loop playback", "", true}, tmisc::tickicon(loop));
    add({582, "scroll play", "Play while user scrolling", "", true}, tmisc::tickicon(scrollplay));
    add({0, "", "", "", true}, "");
    add({583, "clear undo", "Clear undo memory", "", true}, builtinicon("*undo*"));
}

// Fetches the bytes and format for a paste without touching the editor's own data. Codes below 510
// read the clipboard and the others a file, so 503 and 513 are the same paste from two sources. On
// false the caller must stop, with nothing changed yet.
bool taudioedit::pastedsound(int32_t code, std::string& bytes, std::string& spec) {
    tass* audio = getaudiostreams();
    if (audio == nullptr) return false;
    std::string error;
    if (code < 510) {
        if (!plat::win::getclipboardtext(bytes)) return false;
        if (!audio->decodeaudio(bytes, spec, error, "44100 16 1")) {
            report(error);
            return false;
        }
    } else if (!audio->loadaudiofile(this, filename, true, error, bytes, spec)) {
        return false; // a file paste that fails or is cancelled says nothing
    }
    return fits(static_cast<int64_t>(bytes.size()));
}

// Selects a piece just placed at the selection's start. The end is inclusive: with bytesms 88, a
// piece of 8800 bytes lasts 100 ms, so a start of 500 gives an end of 599. An empty piece gives an
// end equal to the start.
void taudioedit::selectnewmiddle(int64_t middlebytes) {
    selectionstart = selstart();
    selectionend = selectionstart + static_cast<int32_t>(std::max<int64_t>(middlebytes / bytesms - 1, 0));
    refresh();
}

void taudioedit::editaction(int32_t code) {
    try {
        tass* audio = getaudiostreams();
        if (audio == nullptr) return;
        std::string error = "Out of memory";
        // The mix and silence calls take this sample kind, while stretch and reverse take
        // framekind().
        const int sampleskind = is16bit ? 1 : 0;
        switch (code) {
        case 501:
        case 511: {
            std::string bytes, spec;
            if (!pastedsound(code, bytes, spec)) return;
            // Taken only once the paste has succeeded, so a failed or cancelled one leaves no undo
            // step, and before the format and data are replaced.
            snapshot();
            setformat(spec);
            data.swap(bytes);
            // Must follow setformat(), as it reads the new format. The floor of 1 keeps the
            // division below from dividing by zero.
            bytesms = std::max(audio->bytesperms(format()), 1);
            wholems();
            selectionstart = 0;
            // The whole new sound is selected, with an inclusive end: 88000 bytes at 88 per ms end
            // at 999.
            selectionend = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(data.size()) / bytesms - 1, 0));
            setup(0, false);
            return;
        }
        case 502:
        case 503:
        case 504:
        case 512:
        case 513:
        case 514: {
            std::string bytes, spec;
            if (!pastedsound(code, bytes, spec)) return;
            // The pasted sound is brought to the editor's format before any size check or splice,
            // because conversion can change its length and the joined bytes must share one format.
            if (!audio->convert(spec, format(), error, bytes)) {
                report(error);
                return;
            }
            // The last digit names the paste whatever its source: 502 and 512 give 2 for insert,
            // 503 and 513 give 3 for fit, 504 and 514 give 4 for mix.
            const int kind = code % 10;
            // An insert adds its full length to the sound, so the sum is checked as well; the
            // other two put their result in place of the selection.
            if (kind == 2 && !fits(static_cast<int64_t>(data.size() + bytes.size()))) return;
            snapshot();
            wholems(bytes);
            if (kind == 2) {
                // The old selection is kept and moves behind the inserted piece.
                data = beforeselection() + bytes + selection() + afterselection();
            } else if (kind == 3) {
                audio->stretch(framekind(), selectionbytes(), error, bytes);
                data = beforeselection() + bytes + afterselection();
            } else {
                // The mix is made in a copy of the selection, so data is still whole if it fails.
                std::string mixed = selection();
                if (!audio->mix(sampleskind, mixed, error, bytes)) {
                    report(error);
                    return;
                }
                // Puts the result into bytes, so that the selectnewmiddle() call after the
                // branches measures what was really placed.
                bytes.swap(mixed);
                data = beforeselection() + bytes + afterselection();
            }
            selectnewmiddle(static_cast<int64_t>(bytes.size()));
            return;
        }
        case 520:
            setposition(selstart());
            return;
        case 521:
            setposition(selend());
            return;
        case 530:
            // The undo state has to be saved before data is overwritten by its own selection.
            snapshot();
            data = selection();
            selectionstart = 0;
            selectionend = static_cast<int32_t>(static_cast<int64_t>(data.size()) / bytesms);
            setup(0, false);
            return;
        case 531:
            snapshot();
            data = beforeselection() + afterselection();
            // The removed range no longer exists, so both ends go back to 0.
            selectionstart = selectionend = 0;
            refresh();
            return;
        case 532:
        case 534: {
            std::string text = selection(), spec = format();
            if (code == 534) snapshot();
            // A cut whose copy failed keeps the sound: it would be lost otherwise.
            if (!audio->encodeaudio(text, spec, error, "txt") || !plat::win::setclipboardtext(text)) {
                report(error);
                return;
            }
            // A copy ends here; a cut goes on to remove the selection, now that the clipboard
            // holds it.
            if (code == 532) return;
            data = beforeselection() + afterselection();
            selectionstart = selectionend = 0;
            refresh();
            return;
        }
        case 533:
            snapshot();
            selectionstart = 0;
            selectionend = maxms();
            updateview();
            return;
        case 540: {
            // The blank is as long as the selection, or one second without one: at 88 bytes per ms
            // that is 88000 bytes.
            const int64_t length = sellength() > 1 ? selectionbytes() : int64_t(bytesms) * 1000;
            if (!fits(static_cast<int64_t>(data.size()) + length)) return;
            snapshot();
            std::string quiet;
            audio->silence(sampleskind, length, error, quiet);
            wholems(quiet);
            // The silence goes in front of the selection, which is pushed later and not replaced.
            // The silence then becomes the new selection.
            data = beforeselection() + quiet + selection() + afterselection();
            selectnewmiddle(static_cast<int64_t>(quiet.size()));
            return;
        }
        case 541: {
            snapshot();
            // Works on a copy, which is then put back between the untouched parts on either side.
            std::string reversed = selection();
            audio->reverse(framekind(), reversed, error);
            wholems(reversed);
            data = beforeselection() + reversed + afterselection();
            selectnewmiddle(static_cast<int64_t>(reversed.size()));
            return;
        }
        case 581:
            // A setting and not an edit, so it takes no snapshot and is saved at once.
            loop = !loop;
            savesettings();
            return;
        case 582:
            scrollplay = !scrollplay;
            savesettings();
            return;
        case 583:
            if (!ask(editlink, "Clear undo memory")) return;
            clearundo();
            updatestatus();
            return;
        default:
            return;
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
