// HTMIME.h — the MIME header parser: reads a reply's header block, then passes the body to the
// stream stack for the content type it announced.
#pragma once

#include "HTFormat.h"

HTSink *HTMIMEConvert(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// Whether sink is a MIME parser whose body ended short of the Content-Length its header
// announced: the connection broke off, and what arrived is not the whole content. 0 for any
// other sink, and when no length was announced.
int HTMIME_bodyIsShort(const HTSink *sink);
