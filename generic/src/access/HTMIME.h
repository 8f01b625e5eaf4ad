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

// Whether sink is a MIME parser whose reply ended short: before the empty line that ends the
// header block, or with a body shorter than the Content-Length its header announced. The
// connection broke off, and what arrived is not the whole content. 0 for any other sink.
int HTMIME_endedShort(const HTSink *sink);

// The most bytes a header block may have. A server that sends more gets an alert saying so
// (HTMIME_stopLongHeader), and the load stops: HTInterrupted is raised.
enum { HTMIME_HEADER_MAX = 256 * 1024 };
void HTMIME_stopLongHeader(void);
