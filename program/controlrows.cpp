// The factory rows of every subsystem above the toolkit, put together where the program is.
#include "toolkit/factory/controlfactory.h"

#include "audio/pages/audiofactory.h"
#include "clock/controls/clockfactory.h"
#include "net/pages/netfactory.h"
#include "tools/pages/toolfactory.h"

namespace tolvex {

const std::vector<tfactoryrow>& subsystemcontrolrows() {
    static const std::vector<tfactoryrow> rows = [] {
        std::vector<tfactoryrow> all;
        for (const auto* part : {&clockcontrolrows(), &audiocontrolrows(), &netcontrolrows(), &toolcontrolrows()})
            all.insert(all.end(), part->begin(), part->end());
        return all;
    }();
    return rows;
}

} // namespace tolvex
