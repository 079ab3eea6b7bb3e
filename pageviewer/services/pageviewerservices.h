// The page viewer services: the page resource hub, made on first use by getpagehub.
#pragma once

#include "pageviewer/services/pagehub.h"
