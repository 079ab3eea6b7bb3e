#include "audio/pages/audiofactory.h"

#include "audio/pages/virtualalertaudio.h"

namespace tolvex {

const std::vector<tfactoryrow>& audiocontrolrows() {
    static const std::vector<tfactoryrow> rows = {
        {"ALERTAUDIO3", false, captionset, labelled, &factory::withslot<tvirtualalertaudio>},
    };
    return rows;
}

} // namespace tolvex
