// HTTCP.h — the TCP helpers every protocol client uses: a host text to a socket address
// (with a one-entry lookup cache), the failure status of a socket call, the local host name,
// and sockets held as file numbers (socket number plus 10).
// Exports HTConn_ and the HT operations of the TCP helpers.
#pragma once

#include <cstdint>

#include "Net.h"

// Fills address from "host" or "host:port". The caller has set family and default port (in
// network order); a port after the colon replaces it, and the IPv4 address is always set.
// A dotted-decimal host (four numbers 0-255) is converted without a lookup; any other host is
// looked up by name. Returns 0, or -1 for an empty or over-long text (256 bytes and more), a
// port outside 1-65535, or a failed lookup.
int HTConn_parseAddress(NET_sockaddr_in *address, const char *hostAndPort);

// The first IPv4 address found for a host name, in network order.
struct HTConn_HostAddress {
    uint32_t address;
    int length;  // always 4
};

// Looks name up, or answers from the cache when it names the host of the last successful
// lookup (letter case ignored). While the lookup runs, a cancellable progress frame shows
// "Finding the address for the system '<name>'". Returns the cache's entry (valid until the
// next lookup), or null when nothing was found, the answer was not an IPv4 address, or the
// user cancelled; a failure empties the cache.
const HTConn_HostAddress *HTConn_lookupHost(const char *name);

// Empties the lookup cache.
void HTConn_clearCache(void);

// What a protocol client returns when connect or send fails: -1. callName is for tracing.
int HTConn_failStatus(const char *callName);

// "localhost", allocated on first use and owned by the library until
// HTConn_freeLocalHostName (shutdown).
const char *HTConn_localHostName(void);
void HTConn_freeLocalHostName(void);

// A new TCP socket as a file number (socket + 10), or -1 when none could be made (the
// socket's INVALID_SOCKET value is never turned into a file number).
int HTConn_openSocket(void);

// Connects the socket of a file number: 0, or -1 (the socket stays open).
int HTConn_connect(int fileNumber, const NET_sockaddr_in *address);

// Sends all length bytes to the socket of a file number, completing partial sends; through
// its secure stream when it has one (HTSecure.h). Returns length, or -1 when a send fails or
// makes no progress.
int HTConn_sendAll(int fileNumber, const char *data, int length);
// The same straight to the socket, past any secure stream (the stream's own records).
int HTConn_sendPlain(int fileNumber, const char *data, int length);

// Closes the socket of a file number, ending its secure stream first (the peer is told): the
// result of closesocket, or -1 for a file number below 10.
int HTConn_close(int fileNumber);
