// HTInflate.h — a sink that decompresses a body sent with Content-Encoding gzip or deflate on
// its way to the next sink.
//
// The decompressed size counts against the document size limit: a body that inflates past it
// stops the load with the limit's message (HTStopLargeDocument) after at most one block more,
// however much it would still give. Damaged data stops the load with a reason.
#pragma once

#include "HTFormat.h"

// A decompressing sink in front of target (format PL_INFLATE_GZIP or PL_INFLATE_DEFLATE of
// Inflate.h), or null when out of memory. It ends target when it ends.
HTSink *HTInflate_new(HTSink *target, int format);

// Whether sink is a decompressing sink whose compressed stream has not come to its end: the
// body broke off. 0 for any other sink.
int HTInflate_endedShort(const HTSink *sink);

// The bytes a decompressing sink has given on so far (0 for any other sink).
int64_t HTInflate_decoded(const HTSink *sink);
