/*
 * Keeps a list's lines in a string vector and supplies them to the base list through the
 * overridden text calls. Each edit changes the vector first and then calls listchanged, which
 * passes the new size to setstate; without that call the base's count would no longer match the
 * vector.
 */
#include "toolkit/lists/virtuallist.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"

namespace tolvex {

tvirtuallist::tvirtuallist(tvirtualform* owner) : tvirtualbaselist(owner) {
    // Sets all nine operation bits, where the base's 0x002E holds cut, copy, copy all and delete.
    operations = 0x01FF;
}

tvirtuallist::~tvirtuallist() {
    teardown();
    lines_.clear();
}

std::string tvirtuallist::itemtext(int line) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return {};
    return lines_[static_cast<size_t>(line)];
}

void tvirtuallist::setitemtext(int line, const std::string& text) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    lines_[static_cast<size_t>(line)] = text;
    listchanged();
}

std::string tvirtuallist::gettext() {
    return joinlines(lines_);
}

void tvirtuallist::settext(const std::string& text) {
    beginupdate();
    try {
        lines_ = splitlines(text);
        // If splitting throws, the old lines stay and this call is skipped.
        listchanged();
    } catch (...) {
        swallowed();
    }
    endupdate();
    tvirtualbaselist::settext(text);
}

void tvirtuallist::setlines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    listchanged();
}

void tvirtuallist::addline(const std::string& line) {
    lines_.push_back(line);
    listchanged();
}

void tvirtuallist::deleteitem(int line) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    lines_.erase(lines_.begin() + line);
    listchanged();
}

void tvirtuallist::listchanged() {
    // Cursor and anchor go in unadjusted: deleting one of five lines with the cursor on 4 passes
    // count 4 and cursor 4.
    setstate(anchor, cursor, true, rowheight, static_cast<int>(lines_.size()), toprow());
}

void tvirtuallist::settingsnotify(int phase) {
    // A negative sysptr turns off storing the cursor (phase 1) and restoring it (phase 2).
    if (sysptr >= 0) {
        if (tvirtualstorage* storage = getstorage()) {
            if (phase == 1) {
                storage->setint(sysptr, cursor);
            } else if (phase == 2) {
                const int32_t v = storage->getint(sysptr);
                if (v != cursor) setitemindex(v);
            }
        }
    }
    tvirtualbaselist::settingsnotify(phase);
}

} // namespace tolvex
