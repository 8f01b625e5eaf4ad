// HTInit.h — the registration: the one module that knows every converter and access method.
//
// It defines the two set-up calls the lower rooms declare, HTFormat_initRequest (HTFormat.h:
// the conversions every request may use) and HTAccessInit (HTAccess.h: the built-in access
// methods), so that the stream stack and the dispatcher need not include what sits above them.
#pragma once

#include "HTAccess.h"
#include "HTFormat.h"
