// HTInit.h — the conversions every request may use: the fixed converters and the user's viewers.
#pragma once

#include "HTList.h"

void HTFormat_initRequest(HTList *conversions);
