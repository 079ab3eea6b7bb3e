// The control factory by type keyword: the table of keywords the toolkit knows, each with the
// class it makes and the settings it applies, then the rows that the subsystems above the
// toolkit give for their own controls. tvirtualform::newcontrol (defined with the table) runs
// the whole making: the caption label, the control, the common finishing and the settings
// binding. Keywords no row knows go to the shell's extension factory.
#pragma once

#include "core/services/objectex.h"
#include "toolkit/controls/virtualcontrol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

class tvirtualform;

// What a keyword's maker sees and may change.
struct tfactoryrequest {
    tvirtualform* form = nullptr;
    std::string key;     // upper case
    std::string caption; // the control's caption; empty once a caption label carries it
    const std::string& extra;
    const std::string& help;
    tvirtualcontrol* parent = nullptr; // the given parent or the root page
    uint8_t placement = 0;
    const tnotifyevent& handler;
    int slot = -1;
    int type = 0;        // the slot's value type
    bool finish = true;  // the common finishing applies
    bool bind = true;    // the settings binding applies
    std::string failure; // an error to show, after which the program is asked to close
};

// How the common finishing treats the caption.
enum captionrule : uint8_t { captionset, captionkept, captiondropped };
// Whether the caption goes into a label of its own in front of the control, and whether the
// control then keeps it as well.
enum labelrule : uint8_t { nolabel, labelled, labelledkept };

struct tfactoryrow {
    const char* keyword;
    bool prefix; // the keyword is a prefix ("SB-", "SL-")
    captionrule caption;
    labelrule label;
    tvirtualcontrol* (*make)(tfactoryrequest&);
};

// Makers for rows: the class made for the form, made with the caption, or made with the extra
// text and the slot, which it then binds itself.
namespace factory {
template <class T> tvirtualcontrol* plain(tfactoryrequest& r) {
    return tvirtualcontrol::create<T>(r.form);
}
template <class T> tvirtualcontrol* withcaption(tfactoryrequest& r) {
    return tvirtualcontrol::create<T>(r.form, r.caption);
}
template <class T> tvirtualcontrol* withslot(tfactoryrequest& r) {
    r.bind = false;
    return tvirtualcontrol::create<T>(r.form, r.extra, r.slot);
}
} // namespace factory

// The rows of the subsystems above the toolkit (the clock's, audio's, the servers' and the
// tools' controls), put together where the program is.
const std::vector<tfactoryrow>& subsystemcontrolrows();

// The shell's extension factory, asked after every row: true when it knows the keyword (upper
// case), with the control in result. It may clear the caption (when the control uses it
// itself) and set the slot to -1 (when the control took it).
bool createextensioncontrol(tvirtualform* form, const std::string& keyword, std::string& caption,
                            const std::string& extra, uint8_t placement, tvirtualcontrol* parent,
                            const tnotifyevent& handler, int& slot, int type, const std::string& defaulttext,
                            const std::string& limits, tvirtualcontrol*& result);

// The common last step of every made control: it takes its parent's paint freeze and initial
// visibility, the placement, is enabled and attached, and shown unless its visibility was set.
void initnewcontrol(tvirtualcontrol* control, uint8_t placement);

// Whether a row knows the keyword (any case); "HIDDEN" and "*" count as known.
bool isfactorykeyword(const std::string& keyword);

} // namespace tolvex
