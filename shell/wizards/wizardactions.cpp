/*
 * Gives each outside action except choosefolder a default and keeps those that were already set.
 */
#include "shell/wizards/wizardactions.h"

#include "core/diag/messages.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/timerservice.h"
#include "platform/sys/process.h"

namespace tolvex {

void twizardactions::filldefaults(tobjectex* anchor) {
    // The functions keep the bare anchor pointer, so the anchor must outlive their use.
    if (!ask)
        ask = [anchor](const std::string& question) {
            tmisc* misc = getmisc();
            // Without the service the answer is no, so a question that could not be shown doesn't
            // count as Yes.
            return misc != nullptr && misc->askyescancel(anchor, question);
        };
    if (!notice)
        notice = [anchor](const std::string& message) {
            if (tmisc* misc = getmisc()) misc->showinfopage(anchor, message, true, "");
        };
    if (!failure)
        failure = [anchor](const std::string& message) {
            if (tmisc* misc = getmisc()) misc->showerrorpage(anchor, message, true);
        };
    if (!protectedbox) protectedbox = [](const std::string& message) { errorbox(message); };
    if (!start)
        start = [](const std::string& program, const std::vector<std::string>& args) {
            return plat::sys::startprogram(program, args);
        };
    if (!close) close = [] { requestquit(); };
}

} // namespace tolvex
