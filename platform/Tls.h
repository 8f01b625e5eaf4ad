// Tls.h — the secure stream's engine: TLS over a transport the caller provides, from the
// platform's own TLS (platform/win: Schannel through SSPI; platform/posix: OpenSSL 3).
//
// The engine never touches a socket: it receives and sends through the caller's transport, so
// the caller keeps its cooperative wait, its cancel and its read timeout. A handshake always
// runs to its end when the peer speaks TLS 1.2 or later; the certificate's chain is checked
// against the system's trust store and the caller's PEM file, and the verdict is reported in
// PL_TlsPeer, never acted on here: whether to go on is the caller's to decide (the host name is
// checked by the caller too, the same way on every platform).
#pragma once

#include <cstddef>

struct PL_TlsTransport {
    void *context;
    // Receives up to size bytes: the count, 0 once the peer has closed, negative on a failure
    // (a cancel, a timeout, a reset; the caller knows which).
    int (*receive)(void *context, char *buffer, int size);
    // Sends all size bytes: size, or negative on a failure.
    int (*send)(void *context, const char *data, int size);
};

// Why a handshake did not complete.
enum PL_TlsStatus {
    PL_TLS_OK = 0,
    PL_TLS_TRANSPORT = -1,  // the transport failed or the peer closed during the handshake
    PL_TLS_PROTOCOL = -2,   // the peer spoke no TLS, or broke the handshake off with an alert
    PL_TLS_VERSION = -3,    // no protocol version in common (TLS 1.2 is the least accepted)
    PL_TLS_ENGINE = -4,     // the platform's TLS could not start
};

// What the chain check found: the first problem, in this order of weight.
enum PL_TlsChainProblem {
    PL_CHAIN_OK = 0,
    PL_CHAIN_UNKNOWN_AUTHORITY = 1,  // self-signed, or no path to a trusted authority
    PL_CHAIN_EXPIRED = 2,            // the server's certificate (or one above it) has expired
    PL_CHAIN_NOT_YET_VALID = 3,
    PL_CHAIN_INVALID = 4,            // anything else: a bad signature, a revoked or misused one
};

enum { PL_TLS_NAMES_SIZE = 512, PL_TLS_TEXT_SIZE = 64 };

// The peer as the handshake found it.
struct PL_TlsPeer {
    int chain;                         // PL_TlsChainProblem
    char notAfter[16];                 // the server certificate's last day, "2026-01-31"
    // The names the certificate is for: its DNS names and IP addresses, each followed by a NUL,
    // the list ending with an empty name (its subject's common name when it lists none).
    char names[PL_TLS_NAMES_SIZE];
    char protocol[PL_TLS_TEXT_SIZE];   // "TLS 1.3"
    char cipher[PL_TLS_TEXT_SIZE];     // the platform's name of the cipher suite
    char detail[PL_TLS_TEXT_SIZE];     // the platform's own words for a failure, for tracing
};

struct PL_TlsSession;

// Runs a handshake with host (the name sent for the server's choice of certificate; an IP
// address is sent as none) through transport, which must outlive the session. trustFile names
// a PEM file of further trusted authorities, or is null or empty. Returns the session, with
// *status PL_TLS_OK and peer filled, or null with *status saying why (peer->detail may say
// more).
PL_TlsSession *PL_TlsConnect(const PL_TlsTransport *transport, const char *host,
                             const char *trustFile, int *status, PL_TlsPeer *peer);

// The server's certificate as it was sent (DER), and its size: a consent is given to it.
const unsigned char *PL_TlsCertificate(PL_TlsSession *session, size_t *size);

// Reads up to size bytes of the peer's data: the count, 0 at the end of the stream (the peer's
// close notification, or its transport closing), negative on a failure.
int PL_TlsRead(PL_TlsSession *session, char *buffer, int size);
// Whether decrypted bytes wait in the session, ready for PL_TlsRead without the transport.
int PL_TlsPending(PL_TlsSession *session);
// Sends all size bytes: size, or negative on a failure.
int PL_TlsWrite(PL_TlsSession *session, const char *data, int size);
// Ends the session: with notify, tells the peer first (a close notification through the
// transport, which must still work); frees it. Null does nothing.
void PL_TlsClose(PL_TlsSession *session, int notify);

// Frees what the engine keeps between sessions (its trust store), at program end.
void PL_TlsShutdown(void);
