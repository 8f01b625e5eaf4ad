// HTML.h — the HTML stream: the markup sink that builds a document from parsed HTML.
#pragma once

#include "HTFormat.h"
#include "SGML.h"

// Converters registered for "text/html": each returns SGML_new(&HTML_dtd, an HTML stream).
HTSink *HTMLPresent(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
HTSink *HTMLToPlain(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
HTSink *HTMLToC(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// An HTML stream for the request's anchor (or, for an output format with a stream stack from
// "text/html" other than the three on-screen ones, a generator on that stack). The FTP, Gopher
// and news clients call it directly for their listings.
HTMarkupSink *HTML_new(HTRequest *request, const char *param, HTFormat input, HTFormat output,
                       HTSink *target);

enum { HTML_MAX_NESTING = 64 };
