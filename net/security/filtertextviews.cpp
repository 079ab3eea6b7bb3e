/*
 * Normalises edited filter texts by handing them to the two routines of the security filter. An
 * exception that reaches these methods returns the text unchanged, so the user's input is kept.
 */
#include "net/security/filtertextviews.h"

#include "core/diag/swallowed.h"
#include "net/security/securityfilter.h"

namespace tolvex {

std::string tvirtualsecurityfilter::filtertext(const std::string& text) {
    std::string normal;
    try {
        securityfiltertext(text, normal);
    } catch (...) {
        swallowed();
        return text;
    }
    return normal;
}

std::string tvirtualfiltersnippet::filtertext(const std::string& text) {
    std::string normal;
    try {
        filtersnippettext(text, normal);
    } catch (...) {
        swallowed();
        return text;
    }
    return normal;
}

} // namespace tolvex
