// HTTelnet.h — telnet, rlogin, tn3270 and mailto links: the user is told what to run.
#pragma once

#include "HTAccess.h"

extern HTAccessMethod HTTelnet;
extern HTAccessMethod HTRlogin;
extern HTAccessMethod HTTn3270;
extern HTAccessMethod HTMailto;
