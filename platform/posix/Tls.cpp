// Tls.cpp — the secure stream's engine natively: OpenSSL 3 over the caller's transport.
//
// A BIO of our own hands OpenSSL's reads and writes to the transport, which waits
// cooperatively. The handshake runs without OpenSSL acting on the certificate check
// (SSL_VERIFY_NONE): the check still runs, and its verdict is read afterwards, so that the
// caller can ask its user before anything is sent. One context serves every session while the
// trusted file stays the same.

#include "Tls.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "HTBounded.h"

// Runs TLS client sessions over a transport that the caller supplies. PL_TlsConnect takes the
// shared context, binds a new session to a custom BIO, does the handshake and then fills the peer
// record with the chain verdict, names, expiry day, protocol and cipher. Afterwards reads and
// writes pass through OpenSSL, which calls back into the BIO functions and so into the transport.
// A failing callback marks the session, and later steps consult that mark before OpenSSL's own
// error. The context and BIO method are process-wide, built on first use without locking and
// dropped by PL_TlsShutdown, which belongs after the last session has closed.
struct PL_TlsSession {
    SSL *ssl = nullptr;
    // Borrowed, not copied: the transport must outlive the session, because every BIO callback
    // goes through it.
    const PL_TlsTransport *transport = nullptr;
    // DER copy of the peer's certificate, allocated by OpenSSL and owned by the session, so it is
    // released with OPENSSL_free and not delete.
    unsigned char *der = nullptr;
    int derSize = 0;
    // Set by the BIO callbacks on a negative result and never reset, so one transport failure
    // marks the session for the rest of its life.
    bool transportFailed = false;
};

namespace {

SSL_CTX *g_context = nullptr;
// The trust path g_context was built with; it means something only while g_context is set.
std::string g_contextTrust;
BIO_METHOD *g_method = nullptr;

int BioRead(BIO *bio, char *buffer, int size) {
    PL_TlsSession *s = static_cast<PL_TlsSession *>(BIO_get_data(bio));
    // With the retry flags cleared, a failed receive counts as final; OpenSSL would otherwise
    // report that the call should be repeated.
    BIO_clear_retry_flags(bio);
    int n = s->transport->receive(s->transport->context, buffer, size);
    if (n < 0) s->transportFailed = true;
    return n;
}

int BioWrite(BIO *bio, const char *data, int size) {
    PL_TlsSession *s = static_cast<PL_TlsSession *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    int n = s->transport->send(s->transport->context, data, size);
    if (n < 0) s->transportFailed = true;
    return n;
}

long BioControl(BIO *, int command, long, void *) {
    // OpenSSL flushes after each flight; the transport sends at once, so there is nothing to do.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO *bio) {
    // OpenSSL refuses to read or write through a BIO that is not marked initialised, and this one
    // needs no further setup.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD *Method() {
    if (!g_method) {
        g_method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vorlan transport");
        if (!g_method) return nullptr;
        BIO_meth_set_read(g_method, BioRead);
        BIO_meth_set_write(g_method, BioWrite);
        BIO_meth_set_ctrl(g_method, BioControl);
        BIO_meth_set_create(g_method, BioCreate);
    }
    return g_method;
}

// Returns the cached context when the trust path matches, otherwise builds a new one. The match is
// on the path text, not on the file's contents. The result stays owned by the cache, so callers
// must not free it.
SSL_CTX *Context(const char *trustFile, char *detail, size_t detailSize) {
    std::string trust = trustFile ? trustFile : "";
    if (g_context && g_contextTrust == trust) return g_context;
    // Contexts are reference counted, so sessions already open on the old one keep it alive until
    // they are freed.
    SSL_CTX_free(g_context);
    g_context = nullptr;
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (!context) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A stream that ends without the close notification ends like any other: the HTTP framing
    // tells whether the content came whole, as it does for a plain connection.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_default_verify_paths(context);
    // A file that does not load leaves only the system's authorities: nothing more is trusted.
    if (!trust.empty() && SSL_CTX_load_verify_locations(context, trust.c_str(), nullptr) != 1) {
        // Only a note, since the connection goes on; a later handshake or chain message may
        // replace it in the same buffer.
        HTBoundedCopy(detail, detailSize, "the trusted certificates file did not load");
        ERR_clear_error();
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    g_context = context;
    g_contextTrust = trust;
    return context;
}

bool IsAddressLiteral(const char *host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host, buffer) == 1 || inet_pton(AF_INET6, host, buffer) == 1;
}

// The certificate's DNS names and IP addresses into peer->names, NUL after each; its subject's
// common name when it lists none.
void CollectNames(X509 *cert, PL_TlsPeer *peer) {
    size_t at = 0;
    auto add = [&](const char *name, size_t length) {
        // The 2 covers this name's NUL and the one that ends the list. A 9-byte name at offset 0
        // moves the next to offset 10. A name that does not fit is skipped whole, never cut, and a
        // shorter one after it may still go in.
        if (length == 0 || at + length + 2 > sizeof peer->names) return;
        memcpy(peer->names + at, name, length);
        at += length;
        peer->names[at++] = '\0';
    };
    GENERAL_NAMES *names =
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_DNS) {
            const ASN1_STRING *dns = name->d.dNSName;
            const char *text = reinterpret_cast<const char *>(ASN1_STRING_get0_data(dns));
            size_t length = static_cast<size_t>(ASN1_STRING_length(dns));
            // A name with a NUL inside is no name the certificate may claim.
            if (memchr(text, '\0', length) == nullptr) add(text, length);
        } else if (name->type == GEN_IPADD) {
            const ASN1_OCTET_STRING *ip = name->d.iPAddress;
            char text[64] = "";
            // The length tells the family: 4 bytes are IPv4, 16 are IPv6. Any other length leaves
            // the text empty, and add then ignores it.
            if (ASN1_STRING_length(ip) == 4)
                inet_ntop(AF_INET, ASN1_STRING_get0_data(ip), text, sizeof text);
            else if (ASN1_STRING_length(ip) == 16)
                inet_ntop(AF_INET6, ASN1_STRING_get0_data(ip), text, sizeof text);
            add(text, strlen(text));
        }
    }
    // Any entry counts here, even of a type not collected above, so the common name is used only
    // when the certificate has no alternative names at all.
    bool listed = names && sk_GENERAL_NAME_num(names) > 0;
    GENERAL_NAMES_free(names);
    if (!listed) {
        char common[256] = "";
        X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, common, sizeof common);
        add(common, strlen(common));
    }
    // An empty name closes the list, so a reader can walk it string by string until it meets one
    // of length zero.
    peer->names[at] = '\0';
}

// Writes the expiry as year-month-day. The tm fields count years from 1900 and months from 0, so
// 125, 2, 9 becomes 2025-03-09. If the time cannot be converted the field keeps what it had, which
// is empty after PL_TlsConnect's clearing.
void LastDay(X509 *cert, PL_TlsPeer *peer) {
    struct tm when {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &when) == 1)
        HTBoundedFormat(peer->notAfter, sizeof peer->notAfter, "%04d-%02d-%02d", when.tm_year + 1900,
                        when.tm_mon + 1, when.tm_mday);
}

// Folds OpenSSL's verify codes into the few cases callers tell apart. The codes for a missing,
// self-signed or untrusted issuer all become one answer, and a code not listed counts as invalid,
// never as good.
int ChainProblem(long result) {
    switch (result) {
    case X509_V_OK: return PL_CHAIN_OK;
    case X509_V_ERR_CERT_HAS_EXPIRED: return PL_CHAIN_EXPIRED;
    case X509_V_ERR_CERT_NOT_YET_VALID: return PL_CHAIN_NOT_YET_VALID;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return PL_CHAIN_UNKNOWN_AUTHORITY;
    default: return PL_CHAIN_INVALID;
    }
}

// Why a handshake failed, from OpenSSL's error queue.
int HandshakeStatus(PL_TlsSession *s, int ret, PL_TlsPeer *peer) {
    // Must come before the queue is cleared, because SSL_get_error looks at the queue to classify
    // the failure.
    int error = SSL_get_error(s->ssl, ret);
    unsigned long code = ERR_peek_error();
    if (code) ERR_error_string_n(code, peer->detail, sizeof peer->detail);
    ERR_clear_error();
    // The session's own mark goes first: when the transport broke, whatever OpenSSL queued is only
    // a consequence.
    if (s->transportFailed) return PL_TLS_TRANSPORT;
    if (error == SSL_ERROR_SYSCALL || error == SSL_ERROR_ZERO_RETURN) return PL_TLS_TRANSPORT;
    // Reason numbers are unique only within one library, so the library is checked before the
    // reason is compared.
    if (ERR_GET_LIB(code) == ERR_LIB_SSL) {
        switch (ERR_GET_REASON(code)) {
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
        case SSL_R_NO_PROTOCOLS_AVAILABLE:
        case SSL_R_VERSION_TOO_LOW:
            return PL_TLS_VERSION;
        case SSL_R_UNEXPECTED_EOF_WHILE_READING:
            return PL_TLS_TRANSPORT;
        default: break;
        }
    }
    return PL_TLS_PROTOCOL;
}

}  // namespace

PL_TlsSession *PL_TlsConnect(const PL_TlsTransport *transport, const char *host,
                             const char *trustFile, int *status, PL_TlsPeer *peer) {
    int ignored;
    if (!status) status = &ignored;
    PL_TlsPeer scratch;
    if (!peer) peer = &scratch;
    // Clearing first leaves every text field an empty string, whichever of the returns below is
    // taken.
    memset(peer, 0, sizeof *peer);
    *status = PL_TLS_ENGINE;
    if (!transport || !host) return nullptr;
    SSL_CTX *context = Context(trustFile, peer->detail, sizeof peer->detail);
    BIO_METHOD *method = Method();
    if (!context || !method) return nullptr;

    PL_TlsSession *s = new (std::nothrow) PL_TlsSession;
    if (!s) return nullptr;
    s->transport = transport;
    s->ssl = SSL_new(context);
    BIO *bio = s->ssl ? BIO_new(method) : nullptr;
    if (!bio) {
        SSL_free(s->ssl);
        delete s;
        return nullptr;
    }
    // Must be set before the handshake, since the callbacks find their session through it.
    BIO_set_data(bio, s);
    // One BIO serves both directions; the SSL object takes over the single reference, so it must
    // not be freed separately from here on.
    SSL_set_bio(s->ssl, bio, bio);
    if (!IsAddressLiteral(host)) SSL_set_tlsext_host_name(s->ssl, host);

    int ret = SSL_connect(s->ssl);
    if (ret != 1) {
        *status = HandshakeStatus(s, ret, peer);
        PL_TlsClose(s, 0);
        return nullptr;
    }

    X509 *cert = SSL_get1_peer_certificate(s->ssl);
    if (!cert) {
        HTBoundedCopy(peer->detail, sizeof peer->detail, "no certificate");
        *status = PL_TLS_PROTOCOL;
        PL_TlsClose(s, 0);
        return nullptr;
    }
    // The handshake succeeds whatever this verdict is, so a returned session does not mean an
    // accepted chain. The host is not part of the verdict either; the caller has the collected
    // names to compare.
    peer->chain = ChainProblem(SSL_get_verify_result(s->ssl));
    if (peer->chain == PL_CHAIN_INVALID)
        HTBoundedCopy(peer->detail, sizeof peer->detail,
                      X509_verify_cert_error_string(SSL_get_verify_result(s->ssl)));
    CollectNames(cert, peer);
    LastDay(cert, peer);
    // Given a null pointer, i2d_X509 allocates the buffer itself. A failure here is not fatal: the
    // session is still returned, with no certificate bytes.
    s->derSize = i2d_X509(cert, &s->der);
    X509_free(cert);
    if (s->derSize <= 0) {
        s->der = nullptr;
        s->derSize = 0;
    }
    const char *version = SSL_get_version(s->ssl);  // "TLSv1.3"
    // Skips the four letters "TLSv", so "TLSv1.3" is shown as "TLS 1.3".
    if (strncmp(version, "TLSv", 4) == 0)
        HTBoundedFormat(peer->protocol, sizeof peer->protocol, "TLS %s", version + 4);
    else
        HTBoundedCopy(peer->protocol, sizeof peer->protocol, version);
    HTBoundedCopy(peer->cipher, sizeof peer->cipher, SSL_get_cipher_name(s->ssl));
    *status = PL_TLS_OK;
    return s;
}

// The bytes belong to the session and are gone after PL_TlsClose, so a caller that needs them
// longer must copy them.
const unsigned char *PL_TlsCertificate(PL_TlsSession *session, size_t *size) {
    if (size) *size = session ? static_cast<size_t>(session->derSize) : 0;
    return session ? session->der : nullptr;
}

// Returns the bytes read, which may be fewer than asked, 0 when OpenSSL reports the stream as
// closed, and -1 for other failures.
int PL_TlsRead(PL_TlsSession *session, char *buffer, int size) {
    if (!session || !buffer || size < 0) return -1;
    if (size == 0) return 0;
    int n = SSL_read(session->ssl, buffer, size);
    if (n > 0) return n;
    int error = SSL_get_error(session->ssl, n);
    ERR_clear_error();
    if (session->transportFailed) return -1;
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

// Tells of decrypted bytes already held by OpenSSL. Waiting on the transport would not reveal
// them, as they have left it already.
int PL_TlsPending(PL_TlsSession *session) { return session && SSL_pending(session->ssl) > 0 ? 1 : 0; }

// All or nothing for the caller: it returns size or -1, and after -1 part of the data may already
// have been sent.
int PL_TlsWrite(PL_TlsSession *session, const char *data, int size) {
    if (!session || size < 0 || (size > 0 && !data)) return -1;
    int done = 0;
    while (done < size) {
        int n = SSL_write(session->ssl, data + done, size - done);
        if (n <= 0) {
            ERR_clear_error();
            return -1;
        }
        done += n;
    }
    return size;
}

void PL_TlsClose(PL_TlsSession *session, int notify) {
    if (!session) return;
    // Called once, this sends the close notice without waiting for the peer's. After a transport
    // failure it is skipped, as it would go out over the same transport.
    if (notify && session->ssl && !session->transportFailed) SSL_shutdown(session->ssl);
    ERR_clear_error();
    SSL_free(session->ssl);  // frees the BIO with it
    OPENSSL_free(session->der);
    delete session;
}

void PL_TlsShutdown(void) {
    SSL_CTX_free(g_context);
    g_context = nullptr;
    g_contextTrust.clear();
    // BIOs keep pointing to their method, so sessions must be closed before this. A later
    // PL_TlsConnect builds the method and the context anew.
    BIO_meth_free(g_method);
    g_method = nullptr;
}
