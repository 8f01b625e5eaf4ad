// PageSource.h — a document's page source as View Source shows it and Save writes it.
//
// The parser copies the page into the source buffer with a CR put before every LF, so a page
// whose lines already ended in CR LF holds CR CR LF there. The text given out has every line
// end as CR LF, once.
#pragma once

#include <cstddef>

struct ByteBuffer;

// The text of source with each CR CR LF made CR LF, terminated; *length (when asked for) gets
// its length. Null for a missing or empty source, or when memory runs out (error 1 reported).
// The caller frees it with free().
char *PageSource_text(const ByteBuffer *source, size_t *length);
