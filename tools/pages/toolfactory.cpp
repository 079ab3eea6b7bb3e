/*
 * Ties the keywords of the tool controls to the functions that make them. Shared makers serve the
 * simple rows, while two local ones also pass the request's extra text on as a file filter.
 */
#include "tools/pages/toolfactory.h"

#include "toolkit/icons/builtinicons.h"
#include "tools/pages/toolcontrols.h"

namespace tolvex {

namespace {

tvirtualcontrol* makefilelist(tfactoryrequest& r) {
    auto* list = tvirtualcontrol::create<tvirtualfilelist>(r.form, r.caption);
    if (list == nullptr) return nullptr;
    list->setfilter(r.extra);
    list->setrowicon(builtinicon("*file*"));
    return list;
}

// Unlike makefilelist, this does not use the request's caption. A control that could not be made
// is returned as null.
tvirtualcontrol* makefile(tfactoryrequest& r) {
    auto* file = tvirtualcontrol::create<tvirtualfile>(r.form);
    if (file != nullptr) file->filter = r.extra;
    return file;
}

} // namespace

const std::vector<tfactoryrow>& toolcontrolrows() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<tfactoryrow> rows = {
        {"SYSINFO", false, captiondropped, nolabel, &factory::plain<tvirtualsysinfo>},
        {"SCHEMES", false, captionset, labelled, &factory::plain<tvirtualschemes>},
        {"ANIMATIONVIEWER", false, captionkept, nolabel, &factory::withcaption<tvirtualanimationviewer>},
        {"FILELIST", false, captionkept, nolabel, &makefilelist},
        {"CONTACTS", false, captionkept, nolabel, &factory::withcaption<tvirtualcontacts>},
        {"TILE", false, captionkept, nolabel, &factory::withcaption<tvirtualtile>},
        {"PATH", false, captionset, labelled, &factory::plain<tvirtualpath>},
        {"TEXTURE", false, captionset, labelled, &factory::plain<tvirtualtexture>},
        {"FILE", false, captionset, labelled, &makefile},
    };
    return rows;
}

} // namespace tolvex
