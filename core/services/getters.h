// The getters of the process-wide services: each returns the service held in its slot,
// making it on first use (getservice). The slots live here, one per service.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

// Forward declarations are enough to pass these pointers around without pulling in the class
// headers. Code that calls a member, or converts the pointer to trootobject, must include the
// header of that class.
class tmimes;
class tlookupmanagement;
class tnetsession;
class tnetwork;
class trawlog;
class tmt;
class tass;
class tfilters;
class tccs;
class tfonts;
class tmapperip;
class tsecurityip;
class ttools;
class turldlg;
class tpagehub;
class tdraws;
class tmenus;
class tgeneral;
class tmultilingual;
class thtml;
class tmisc;
class twec;
class tio;
class tvirtualstorage;
class tsuptrans;
class tsplash;
class tpg;
class tdebug;
class tsystemimages;
class tdates;
class thtmltemplate;

// The slots are visible outside getters.cpp because getters defined beside their classes need the
// address of theirs. They are typed by the common base, so they give no access to the members of a
// service. Elsewhere use the getter: a slot read directly is null until the service has been made.
extern trootobject* mimesslot;
extern trootobject* lookupsslot;
extern trootobject* netsessionslot;
extern trootobject* networkslot;
extern trootobject* rawlogslot;
extern trootobject* timersslot;
extern trootobject* audiostreamsslot;
extern trootobject* filtersslot;
extern trootobject* imagingslot;
extern trootobject* fontsslot;
extern trootobject* ipmapperslot;
extern trootobject* ipsecurityslot;
extern trootobject* toolsslot;
extern trootobject* urldlgslot;
extern trootobject* pagehubslot;
extern trootobject* drawsslot;
extern trootobject* menusslot;
extern trootobject* generalslot;
extern trootobject* multilingualslot;
extern trootobject* htmlslot;
extern trootobject* miscslot;
extern trootobject* wecslot;
extern trootobject* ioslot;
extern trootobject* storageslot;
extern trootobject* suptransslot;
extern trootobject* splashslot;
extern trootobject* pgslot;
extern trootobject* debugslot;
extern trootobject* systemimagesslot;
extern trootobject* datesslot;
extern trootobject* htmltemplateslot;

// A new service needs its class declared above, an extern slot here, the slot's definition in
// getters.cpp and a getter.
tmimes* getmimes();
tlookupmanagement* getlookups();
tnetsession* getnetsession();
tnetwork* getnetwork();
trawlog* getrawlog();
// Here, as with getaudiostreams and getimaging, the getter's name differs from the class name, so
// search for both.
tmt* gettimers();
tass* getaudiostreams();
tfilters* getfilters();
tccs* getimaging();
tfonts* getfonts();
tmapperip* getipmapper();
tsecurityip* getipsecurity();
ttools* gettools();
turldlg* geturldlg();
tpagehub* getpagehub();
tdraws* getdraws();
tmenus* getmenus();
tgeneral* getgeneral();
tmultilingual* getmultilingual();
thtml* gethtml();
tmisc* getmisc();
twec* getwec();
tio* getio();
tvirtualstorage* getstorage();
tsuptrans* getsuptrans();
tsplash* getsplash();
tpg* getpg();
tdebug* getdebug();
tsystemimages* getsystemimages();
tdates* getdates();
thtmltemplate* gethtmltemplate();
tnetsession* getnetsession2(); // the same service as getnetsession
ttools* gettoolsalias();       // forwards to gettools
tmenus* getmenus2();           // forwards to getmenus

} // namespace tolvex
