/*
 * Copies the text property "value" of a component stream into a string that belongs to the
 * creator. The object keeps only a pointer to it, so that string must outlive the object.
 */
#include "net/web/resdata.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"
#include "toolkit/errorbox.h"

namespace tolvex {

tresdata::tresdata(bool ownedflag, std::string* variable) : owned(ownedflag), value_(variable) {
    if (value_ == nullptr) showerror("Unexpected error");
}

void tresdata::setvalue(const std::string& text) {
    if (value_ != nullptr) *value_ = text;
}

std::string tresdata::getvalue() const {
    return value_ != nullptr ? *value_ : std::string();
}

bool tresdata::readcomponent(const std::string& stream) {
    try {
        int position = 1;
        std::string name, text;
        int32_t number = 0;
        bool isnumber = true;
        // This first step has to succeed, but its name is not compared with "value"; the search
        // starts with the second.
        if (!tmisc::tpfnext(position, stream, isnumber, number, text, name)) return false;
        while (tmisc::tpfnext(position, stream, isnumber, number, text, name)) {
            if (!isnumber && sametext(name, "value")) {
                setvalue(text);
                return true;
            }
        }
        return false;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
