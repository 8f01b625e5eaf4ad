// HTPlain.h — the plain-text stream: text/plain shown as one preformatted block.
#pragma once

#include "HTFormat.h"

HTSink *HTPlain_new(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
