/*
 * Defines the slots that hold the process-wide services and some of the getters that fill them. A
 * getter hands the address of its slot to getservice, which can then store a newly made service
 * there for later calls. The three getters at the end own no slot and pass on what another getter
 * returns.
 */
#include "core/services/getters.h"

#include "core/diag/debug.h"
#include "core/language/language.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"

namespace tolvex {

// Null means not made yet. These are constant initialisers, so the slots are already null before
// any static constructor could call a getter.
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

// The services of the higher layers, and tmt, tgeneral, tio and tdates, define their getters
// next to their classes.
tmultilingual* getmultilingual() {
    // The class and the slot must belong together: every slot has the same pointer type, so the
    // compiler accepts a wrong pairing.
    return getservice<tmultilingual>(&multilingualslot);
}
tmisc* getmisc() {
    return getservice<tmisc>(&miscslot);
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
