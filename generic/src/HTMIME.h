// HTMIME.h — the MIME header parser: reads a reply's header block, then passes the body to the
// stream stack for the content type it announced.
#pragma once

#include <cstddef>

#include "HTFormat.h"

HTSink *HTMIMEConvert(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// Splits a Content-Type value such as "text/html; charset=UTF-8": type receives the part before
// the first ';' without surrounding blanks, in lower case; charset the value of its charset
// parameter (any letter case of the name; quotes and blanks removed), in lower case, or "" when
// there is none. Both are cut to their sizes (at least 1 byte each) and always terminated.
void HTMIME_splitContentType(const char *value, char *type, size_t type_size, char *charset, size_t charset_size);

// Whether sink is a MIME parser whose body ended short of the Content-Length its header
// announced: the connection broke off, and what arrived is not the whole content. 0 for any
// other sink, and when no length was announced.
int HTMIME_bodyIsShort(const HTSink *sink);
