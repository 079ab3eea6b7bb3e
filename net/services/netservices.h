// The network services.
#pragma once

#include "core/services/rootobject.h"
#include "net/http/mimes.h"
#include "net/lookups/lookups.h"
#include "net/server/rawlog.h"
#include "net/server/securityip.h"
#include "net/session/netsession.h"
#include "net/sockets/network.h"
#include "net/tools/tools.h"
