// HTConnPool.h — connections kept open after a reply, for the next request to the same place.
//
// A place is a text the client makes of everything that must match for a reuse: the scheme,
// the host, the port and the proxy in between ("https://example.org:443"). The pool keeps at
// most HT_POOL_PER_PLACE idle connections per place and HT_POOL_MOST in all, closes those idle
// longer than HT_POOL_IDLE_MS when it is next used, and closes everything at the end
// (NET_Unbind). A connection is given back only after a reply that ended cleanly; one the
// server closed meanwhile is noticed when taken and closed instead.
#pragma once

enum { HT_POOL_PER_PLACE = 4, HT_POOL_MOST = 16, HT_POOL_IDLE_MS = 60000 };

// An idle connection to place, as a file number now the caller's, or -1 when none is open.
int HTConnPool_take(const char *place);
// Keeps the connection of fileNumber for place; closes it when the pool is full.
void HTConnPool_keep(const char *place, int fileNumber);
// Closes every idle connection.
void HTConnPool_closeAll(void);
// How many connections are idle (for tests and the system information).
int HTConnPool_idle(void);
