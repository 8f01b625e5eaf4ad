// HTMIME.h — the MIME header parser: reads a reply's header block, then passes the body to the
// stream stack for the content type it announced.
#pragma once

#include "HTFormat.h"

HTSink *HTMIMEConvert(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
