/*
 * Supplies the factory rows for the audio pages' two controls, built on the first call and handed
 * out by reference; the editor has its own maker, which turns off r.bind before creating it.
 */
#include "audio/pages/audiofactory.h"

#include "audio/pages/audioedit.h"
#include "audio/pages/virtualalertaudio.h"

namespace tolvex {

namespace {

// The editor declares its own text slot.
tvirtualcontrol* makeaudioedit(tfactoryrequest& r) {
    r.bind = false;
    return taudioedit::createsysptr(r.form, r.slot);
}

} // namespace

const std::vector<tfactoryrow>& audiocontrolrows() {
    static const std::vector<tfactoryrow> rows = {
        {"ALERTAUDIO3", false, captionset, labelled, &factory::withslot<tvirtualalertaudio>},
        {"AUDIOEDIT", false, captionset, nolabel, &makeaudioedit},
    };
    return rows;
}

} // namespace tolvex
