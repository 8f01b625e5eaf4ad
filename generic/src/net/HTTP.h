// HTTP.h — the HTTP/1.1 client: the load routine of the "http" and "https" access methods.
//
// One request at a time over a connection of the pool (HTConnPool.h) or a new one, secured for
// https: (HTSecure.h); bodies are read by their framing (length, chunks, or to the close) and
// decompressed when they came compressed. A 401 reply goes through access authorization
// (HTAABrow.h), which may prompt and run the request again.
#pragma once

#include <cstddef>

#include "HTAccess.h"

extern HTAccessMethod HTTP;   // "http"
extern HTAccessMethod HTTPS;  // "https"

// Loads the request's anchor (its physical address) into the request's output: HT_LOAD_DONE,
// HT_LOAD_REDIRECT (the new address is in HTRedirectionBuffer), or a negative status. Sets the
// request's secure member to how its connection was secured (HT_SECURE_ of HTSecure.h).
int HTLoadHTTP(HTRequest *request);

// The body of a form submission: the form code hands it over for the load of the window's
// post request (method POST) and clears it afterwards with a null body. Not copied: it must
// stay valid until cleared.
void HTSetFormData(const char *body, size_t length);

// Reads the header lines of a 401 reply and records its WWW-Authenticate schemes with their
// parameters and its WWW-Protection-Template in the request.
void parse_401_headers(HTRequest *request, HTInputSocket *input);

// The request target as sent: every byte that could change the request line (controls, space,
// DEL) and every byte above 127 written as %XX. New string, or null when out of memory.
char *HTTP_requestTarget(const char *path);
