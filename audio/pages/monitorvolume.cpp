/*
 * Keeps the system volume at, above or below a chosen level from a timer. The constructor builds a
 * tick box, a style list and a scrollbar and declares one integer slot, and settingsnotify carries
 * their state to and from that slot through packed and unpack. The tick reads the controls
 * themselves, so a change by hand or from the settings takes effect at the next tick. After a
 * refused slot the child pointers stay null, which is why the methods test them before use.
 */
#include "audio/pages/monitorvolume.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/timers/timerservice.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"

#include <algorithm>
#include <vector>

namespace tolvex {

tmonitorvolume::tmonitorvolume(tvirtualform* owner, int slot) : tvirtualpanel(owner) {
    try {
        sysptr = slot;
        // Returning here leaves the three child pointers null and the timer unset, and
        // settingsnotify turns a negative slot away as well.
        if (slot < 0) {
            showerror("Invalid sysptr");
            requestquit();
            return;
        }
        heightmode = 9; // from the children
        border = 0;
        for (const char* style : {"At #%", "Above #%", "Below #%"})
            stylestext += escapemarkup(style) + "\n";
        // The hidden control declares the slot as an integer whose default is the packed state, 50
        // * 65536 = 3276800.
        if (form != nullptr)
            form->newcontrol("hidden", "", "", "", placenone, this, {}, slot, tvirtualstorage::typeint,
                             std::to_string(defaultstate), "");
        const tnotifyevent onchild = notifyof<&tmonitorvolume::childchanged>(this);
        tickbox = dynamic_cast<tvirtualtick*>(
            addchild("tick", captiontext("maintain system volumes"), onchild, placerow,
                     tolvex::hinttext("Bullet: Maintain system volumes (wave + midi) at specified level")));
        styles =
            dynamic_cast<tvirtuallist*>(addchild("list", "", {}, placerow, tolvex::hinttext("Maintenance styles")));
        if (styles != nullptr) {
            styles->setrowicon(builtinicon("*bullet*"));
            styles->fillheight = 0;
            styles->heightmode = 6; // text rows
            styles->rows = 3;       // all of them, at most 4
        }
        volume = dynamic_cast<tvirtualscrollbar*>(
            addchild("scrollbar", captiontext("volume"), {}, placerow, tolvex::hinttext("Set volume")));
        if (volume != nullptr) {
            // The starting position is the level part of the default, 3276800 >> 16 = 50. It is
            // set before onchange is assigned, so it does not reach childchanged.
            volume->setparams(0, defaultstate >> 16, 100, false);
            volume->onchange = onchild;
        }
        updatelist();
        settimer(500);
    } catch (...) {
        swallowed();
    }
}

tmonitorvolume* tmonitorvolume::createsysptr(tvirtualform* owner, int slot) {
    return tvirtualcontrol::create<tmonitorvolume>(owner, slot);
}

void tmonitorvolume::childchanged(tobjectex*) {
    changed();
}

void tmonitorvolume::changed() {
    try {
        // The lines are renewed before the inherited change event, so whoever handles that event
        // finds the list showing the new level.
        updatelist();
        tvirtualpanel::changed();
    } catch (...) {
        swallowed();
    }
}

void tmonitorvolume::updatelist() {
    if (styles == nullptr) return;
    try {
        const int position = volume != nullptr ? volume->position : 0;
        const std::string level = std::to_string(position);
        std::vector<std::string> lines;
        size_t start = 0;
        // A line feed ends each style; text after the last one would not be listed.
        for (size_t end = stylestext.find('\n'); end != std::string::npos; end = stylestext.find('\n', start)) {
            std::string line = stylestext.substr(start, end - start);
            // The search resumes behind the inserted digits. At position 50, "At #%" becomes "At
            // 50%".
            for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + level.size()))
                line.replace(at, 1, level);
            lines.push_back(std::move(line));
            start = end + 1;
        }
        if (lines != styles->lines()) styles->setlines(std::move(lines));
        // Recorded even when the lines were already right, or tick would call this again each
        // time.
        listedposition_ = position;
        listedstyles_ = stylestext;
    } catch (...) {
        swallowed();
    }
}

int32_t tmonitorvolume::packed() const {
    const int32_t on = tickbox != nullptr && tickbox->checked() ? 1 : 0;
    const int32_t style = styles != nullptr ? std::clamp(styles->cursor, 0, 255) : 0;
    const int32_t level = volume != nullptr ? std::clamp(volume->position, 0, 100) : 0;
    // The clamps keep each part within its own byte, so the sum cannot carry into the next.
    // Ticked, style 2 and level 30 give 1 + 512 + 1966080 = 1966593.
    return on + style * 256 + level * 65536;
}

void tmonitorvolume::unpack(int32_t value) {
    if (tickbox != nullptr) tickbox->setchecked((value & 0xFF) != 0);
    // A byte can hold up to 255, so a stored level of 200 becomes 100.
    if (volume != nullptr) volume->setposition(std::clamp((value >> 16) & 0xFF, 0, 100));
    // The list must be filled before the index is set, because the clamp below depends on its
    // count; an empty list gives index 0.
    updatelist();
    if (styles != nullptr) styles->setitemindex(std::clamp((value >> 8) & 0xFF, 0, std::max(styles->count - 1, 0)));
}

void tmonitorvolume::settingsnotify(int phase) {
    try {
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr || sysptr < 0) return;
        // Phase 1 writes the controls' state to the storage and phase 2 reads it back; other
        // phases are ignored.
        if (phase == 1)
            storage->setint(sysptr, packed());
        else if (phase == 2)
            unpack(storage->getint(sysptr));
    } catch (...) {
        swallowed();
    }
}

void tmonitorvolume::tick() {
    try {
        tvirtualpanel::tick();
        if (dying) return;
        tmisc* misc = getmisc();
        if (misc != nullptr && tickbox != nullptr && tickbox->checked()) {
            const int level = std::clamp(volume != nullptr ? volume->position : 0, 0, 100);
            const int current = misc->getvolume();
            // Unequal volumes are brought to the level whatever the style. The reading in current
            // was taken before this, so the style test below may set the same level once more.
            if (!misc->volumesequal()) misc->setvolume(level);
            const int style = styles != nullptr ? std::clamp(styles->cursor, 0, std::max(styles->count - 1, 0)) : 0;
            // With level 40, "Above" raises 30 to 40 and leaves 70 alone, while "Below" lowers 70
            // to 40 and leaves 30 alone.
            if ((style == styleat && current != level) || (style == styleabove && current < level) ||
                (style == stylebelow && current > level))
                misc->setvolume(level);
        }
        // The list's lines are the keeper's own: they change only with the level or the styles.
        if ((volume != nullptr ? volume->position : 0) != listedposition_ || stylestext != listedstyles_) updatelist();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
