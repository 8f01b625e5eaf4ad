// HTMLGen.h — writing markup back out as HTML text, plain text wrapped as HTML, and the
// heading and entries of directory listings.
#pragma once

#include "HTAnchor.h"
#include "HTFormat.h"
#include "SGML.h"

// A markup sink writing HTML text, in lines of at most 80 bytes, into target.
HTMarkupSink *HTMLGenerator(HTSink *target);

// Plain text wrapped in HTML, PRE and BODY (the text itself is not escaped).
HTSink *PlainToHTML(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// start_element of A with NAME and/or HREF present when given.
void HTStartAnchor(HTMarkupSink *sink, const char *name, const char *address);

// The title, heading and "Up to" link of a directory listing (an address ending in '/' names
// the directory before it), and one entry of it: linked as directory_path, '/' and the escaped
// name, or as the escaped name alone when directory_path is empty.
void HTDirTitles(HTMarkupSink *sink, HTDocAnchor *anchor);
void HTDirEntry(HTMarkupSink *sink, const char *directory_path, const char *entry_name);
