#include "core/services/getters.h"

#include "audio/services/audioservices.h"
#include "core/diag/debug.h"
#include "core/language/language.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "imaging/services/imagingservices.h"
#include "net/services/netservices.h"
#include "net/web/html.h"
#include "net/web/htmltemplate.h"
#include "net/web/wec.h"
#include "pageviewer/services/pageviewerservices.h"
#include "toolkit/services/toolkitservices.h"

#include <mutex>

namespace tolvex {

trootobject* mimesslot = nullptr;
trootobject* lookupsslot = nullptr;
trootobject* netsessionslot = nullptr;
trootobject* networkslot = nullptr;
trootobject* rawlogslot = nullptr;
trootobject* timersslot = nullptr;
trootobject* audiostreamsslot = nullptr;
trootobject* filtersslot = nullptr;
trootobject* imagingslot = nullptr;
trootobject* fontsslot = nullptr;
trootobject* ipmapperslot = nullptr;
trootobject* ipsecurityslot = nullptr;
trootobject* toolsslot = nullptr;
trootobject* urldlgslot = nullptr;
trootobject* pagehubslot = nullptr;
trootobject* drawsslot = nullptr;
trootobject* menusslot = nullptr;
trootobject* generalslot = nullptr;
trootobject* multilingualslot = nullptr;
trootobject* htmlslot = nullptr;
trootobject* miscslot = nullptr;
trootobject* wecslot = nullptr;
trootobject* ioslot = nullptr;
trootobject* storageslot = nullptr;
trootobject* suptransslot = nullptr;
trootobject* splashslot = nullptr;
trootobject* pgslot = nullptr;
trootobject* debugslot = nullptr;
trootobject* systemimagesslot = nullptr;
trootobject* datesslot = nullptr;
trootobject* htmltemplateslot = nullptr;

// tmt, tgeneral, tio and tdates define their getters next to their classes.
tmimes* getmimes() {
    return getservice<tmimes>(&mimesslot);
}
tlookupmanagement* getlookups() {
    return getservice<tlookupmanagement>(&lookupsslot);
}
tnetsession* getnetsession() {
    return getservice<tnetsession>(&netsessionslot);
}
tnetwork* getnetwork() {
    return getservice<tnetwork>(&networkslot);
}
trawlog* getrawlog() {
    return getservice<trawlog>(&rawlogslot);
}
tass* getaudiostreams() {
    return getservice<tass>(&audiostreamsslot);
}
tfilters* getfilters() {
    return getservice<tfilters>(&filtersslot);
}
tccs* getimaging() {
    // The thumbnail worker shares the image services with the user-interface thread, so the
    // first use may come from two threads at once.
    static std::recursive_mutex guard;
    std::lock_guard<std::recursive_mutex> lock(guard);
    return getservice<tccs>(&imagingslot);
}
tfonts* getfonts() {
    return getservice<tfonts>(&fontsslot);
}
tmapperip* getipmapper() {
    return getservice<tmapperip>(&ipmapperslot);
}
tsecurityip* getipsecurity() {
    return getservice<tsecurityip>(&ipsecurityslot);
}
ttools* gettools() {
    return getservice<ttools>(&toolsslot);
}
turldlg* geturldlg() {
    return getservice<turldlg>(&urldlgslot);
}
tpagehub* getpagehub() {
    return getservice<tpagehub>(&pagehubslot);
}
tdraws* getdraws() {
    return getservice<tdraws>(&drawsslot);
}
tmenus* getmenus() {
    return getservice<tmenus>(&menusslot);
}
tmultilingual* getmultilingual() {
    return getservice<tmultilingual>(&multilingualslot);
}
thtml* gethtml() {
    return getservice<thtml>(&htmlslot);
}
tmisc* getmisc() {
    return getservice<tmisc>(&miscslot);
}
twec* getwec() {
    return getservice<twec>(&wecslot);
}
tvirtualstorage* getstorage() {
    return getservice<tvirtualstorage>(&storageslot);
}
tsuptrans* getsuptrans() {
    return getservice<tsuptrans>(&suptransslot);
}
tsplash* getsplash() {
    return getservice<tsplash>(&splashslot);
}
tpg* getpg() {
    return getservice<tpg>(&pgslot);
}
tdebug* getdebug() {
    return getservice<tdebug>(&debugslot);
}
tsystemimages* getsystemimages() {
    return getservice<tsystemimages>(&systemimagesslot);
}
thtmltemplate* gethtmltemplate() {
    return getservice<thtmltemplate>(&htmltemplateslot);
}
tnetsession* getnetsession2() {
    return getnetsession();
}
ttools* gettoolsalias() {
    return gettools();
}
tmenus* getmenus2() {
    return getmenus();
}

} // namespace tolvex
