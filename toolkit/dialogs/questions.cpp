#include "toolkit/dialogs/questions.h"

namespace tolvex {

bool confirmtwice(const std::string&) {
    return false;
}

bool askquery(const std::string&) {
    return false;
}

int askyesnocancel(const std::string&, int) {
    return answercancel;
}

} // namespace tolvex
