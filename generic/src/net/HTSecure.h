// HTSecure.h — secure streams over socket file numbers: TLS through the platform's engine
// (Tls.h), the certificate check, and the user's consent when the check fails.
//
// A file number with a secure stream reads and writes through it everywhere: the stream
// readers (HTReadFileNumber) and HTConn_sendAll route by file number, and HTConn_close ends the
// stream before the socket. The chain is checked by the platform against its trust store and
// the Trusted_Certificates file; the host name is checked here, the same way on every platform.
// When the check fails the user is asked whether to go on to that host for this run only, and
// nothing is sent before the answer is yes.
#pragma once

#include <cstddef>

// How a load's connection was secured.
enum {
    HT_SECURE_NONE = 0,       // in the clear
    HT_SECURE_CHECKED = 1,    // TLS, the certificate checked
    HT_SECURE_CONSENTED = 2,  // TLS, the certificate failed its check and the user went on
};

// Starts a secure stream on the connected socket of fileNumber, for host and port as the
// address names them. 0 when the stream may carry the request (checked, or consented to), or
// -1 with the load's reason given; the socket stays open either way (the caller closes it).
int HTSecure_start(int fileNumber, const char *host, int port);

// Whether fileNumber has a secure stream, and how it was secured (HT_SECURE_...).
int HTSecure_state(int fileNumber);

// Reads and writes a secure file number; the results of HTReadFileNumber and HTConn_sendAll.
int HTSecure_read(int fileNumber, char *buffer, int size);
int HTSecure_write(int fileNumber, const char *data, int size);

// Ends the secure stream of fileNumber, if any: with notify the peer is told first.
void HTSecure_end(int fileNumber, int notify);

// What the last secure connection made was: "TLS 1.3, TLS_AES_256_GCM_SHA384", or "" when
// none was made this run.
const char *HTSecure_lastConnection(void);

// Whether a host name or address (lower case or not) is one a certificate name covers: the
// same name, or a "*." name whose star stands for exactly the first label of a host name
// (never of an address).
int HTSecure_nameMatches(const char *certificateName, const char *host);

// The reason, in words, that a certificate of the given chain problem (Tls.h) and names is
// refused for host; "" when it is not. reason has size bytes.
void HTSecure_certificateReason(int chainProblem, const char *notAfter, const char *names,
                                const char *host, char *reason, size_t size);

// Forgets the consents given this run and frees the platform's trust store (program end, tests).
void HTSecure_forget(void);
