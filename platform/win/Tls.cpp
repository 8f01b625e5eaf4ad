// Tls.cpp — the secure stream's engine under Windows: Schannel through SSPI over the caller's
// transport, the chain checked with CertGetCertificateChain.
//
// Schannel is asked to leave the certificate alone (manual validation): the chain is built
// afterwards against the system's roots and the trusted PEM file, and the verdict goes back to
// the caller. The protocol versions are the system's own choice, and a session that ends below
// TLS 1.2 is refused after its handshake. Records arrive in pieces: received bytes wait in the
// session until DecryptMessage has a whole record, and what follows one record (its "extra"
// bytes) is kept for the next. Wine's Schannel ends a closed stream with an empty successful
// decryption rather than SEC_I_CONTEXT_EXPIRED, so both mean the end.

#define SECURITY_WIN32
#include <windows.h>

#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>

#include "Tls.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "HTBounded.h"

// Runs the client side of a TLS session over the caller's send and receive callbacks.
// PL_TlsConnect fills this state in order: credentials, handshake, stream sizes, then the server's
// certificate. Encrypted bytes gather in received, are decrypted there in place and copied to
// plain, from which PL_TlsRead serves its caller; writes are encrypted and sent record by record.
// The trust store is the one thing sessions share. PL_TlsClose releases all a session owns, but
// not the transport, which must outlive it.
struct PL_TlsSession {
    const PL_TlsTransport *transport = nullptr;
    std::string host;  // the name sent, empty for an address
    CredHandle credentials{};
    bool haveCredentials = false;
    CtxtHandle context{};
    bool haveContext = false;
    SecPkgContext_StreamSizes sizes{};
    std::vector<char> received;  // encrypted bytes not yet decrypted
    // Only the first receivedUsed bytes of received are live; the vector's size is the capacity
    // offered to the transport.
    size_t receivedUsed = 0;
    std::vector<char> plain;     // decrypted bytes not yet read
    size_t plainAt = 0;
    std::vector<unsigned char> der;
    bool ended = false;
    // Once set, reads return -1 after plain is drained, and writes fail at once.
    bool failed = false;
    // Keeps PL_TlsClose from sending a closing message over a transport that has already failed.
    bool transportFailed = false;
};

namespace {

// 17 KiB takes 16384 bytes of data with 1024 to spare. The limit is tested before doubling, so the
// buffer grows through 34, 68 and 136 to 272 KiB and no further.
enum { kInitialBuffer = 17 * 1024, kMostBuffered = 256 * 1024 };

// ISC_REQ_ALLOCATE_MEMORY makes Schannel allocate the output tokens, which is why they are
// released with FreeContextBuffer. ISC_REQ_USE_SUPPLIED_CREDS keeps it from picking a client
// certificate by itself.
const DWORD kRequestFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                            ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                            ISC_REQ_USE_SUPPLIED_CREDS;

// The trusted PEM file's certificates, loaded once per file name.
HCERTSTORE g_trust = nullptr;
// The name g_trust was built for. Both are process-wide and have no lock, so connects and
// PL_TlsShutdown must not overlap.
std::string g_trustFile;

// The test looks at characters, not values: digits and dots alone count, so 1234 is an address and
// 10.example is not, and a colon anywhere is enough. For an address PL_TlsConnect leaves the
// session's host empty, and no target name is passed to Schannel.
bool IsAddressLiteral(const char *host) {
    if (strchr(host, ':')) return true;
    for (const char *p = host; *p; ++p)
        if (!(*p == '.' || (*p >= '0' && *p <= '9'))) return false;
    return *host != '\0';
}

// Returns the store cached for this name, or builds a new one. g_trust keeps ownership, so callers
// must not close the result. No name, or a file that cannot be opened, gives an empty store, and
// that is cached too: the file is not tried again until another name is asked for or
// PL_TlsShutdown runs.
HCERTSTORE TrustStore(const char *trustFile) {
    std::string name = trustFile ? trustFile : "";
    if (g_trust && g_trustFile == name) return g_trust;
    if (g_trust) CertCloseStore(g_trust, 0);
    g_trust = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    g_trustFile = name;
    if (!g_trust || name.empty()) return g_trust;
    FILE *f = fopen(name.c_str(), "rb");
    if (!f) return g_trust;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (4u << 20)) text.append(buffer, n);
    fclose(f);
    static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static const char kEnd[] = "-----END CERTIFICATE-----";
    // Each block runs from its BEGIN line through its END line, so text between certificates is
    // skipped. A block with no END stops the scan; one that does not decode is passed over and the
    // rest still load.
    for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
        size_t end = text.find(kEnd, at);
        if (end == std::string::npos) break;
        end += sizeof kEnd - 1;
        DWORD size = 0;
        const char *block = text.c_str() + at;
        DWORD length = static_cast<DWORD>(end - at);
        // The first call only measures the DER length; the second fills the vector made from it.
        if (CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr) && size) {
            std::vector<BYTE> der(size);
            if (CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr))
                CertAddEncodedCertificateToStore(g_trust, X509_ASN_ENCODING, der.data(), size,
                                                 CERT_STORE_ADD_ALWAYS, nullptr);
        }
        at = end;
    }
    return g_trust;
}

// Compares whole encodings, so another certificate that merely has the same subject does not count
// as listed.
bool InTrustStore(PCCERT_CONTEXT cert) {
    if (!g_trust || !cert) return false;
    PCCERT_CONTEXT found = nullptr;
    while ((found = CertEnumCertificatesInStore(g_trust, found)) != nullptr) {
        if (found->cbCertEncoded == cert->cbCertEncoded &&
            memcmp(found->pbCertEncoded, cert->pbCertEncoded, cert->cbCertEncoded) == 0) {
            // The enumeration frees the previous context at each step, so only this early exit
            // must free the current one.
            CertFreeCertificateContext(found);
            return true;
        }
    }
    return false;
}

// Any return from send that is not negative counts as the whole block sent, so the transport must
// not stop short. The size limit is there because send takes an int.
int Transmit(PL_TlsSession *s, const char *data, size_t size) {
    if (size == 0) return 0;
    if (size > 0x7fffffff) return -1;
    int n = s->transport->send(s->transport->context, data, static_cast<int>(size));
    if (n < 0) s->transportFailed = true;
    return n < 0 ? -1 : 0;
}

// Receives more bytes after those waiting: the count, 0 when the peer closed, -1 on a failure
// (or when a record would pass any sensible size).
int ReceiveMore(PL_TlsSession *s) {
    // Offers the transport at least 4096 bytes: with 14000 of 17408 used only 3408 are left, so
    // the buffer doubles to 34816. Resizing may move the buffer, so pointers into received must
    // not be kept across this call.
    if (s->received.size() - s->receivedUsed < 4096) {
        if (s->received.size() >= kMostBuffered) return -1;
        s->received.resize(s->received.size() * 2);
    }
    int room = static_cast<int>(s->received.size() - s->receivedUsed);
    int n = s->transport->receive(s->transport->context, s->received.data() + s->receivedUsed, room);
    if (n < 0) {
        s->transportFailed = true;
        return -1;
    }
    s->receivedUsed += static_cast<size_t>(n);
    return n;
}

// Keeps the bytes after what the last call took (its extra buffer), or none.
void KeepExtra(PL_TlsSession *s, const SecBuffer &extra) {
    // The extra bytes are the tail of the input, so they are found by counting back from
    // receivedUsed: with 1000 used and 200 extra, bytes 800 to 999 move to the front. The ranges
    // can overlap, hence memmove.
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= s->receivedUsed) {
        memmove(s->received.data(), s->received.data() + s->receivedUsed - extra.cbBuffer, extra.cbBuffer);
        s->receivedUsed = extra.cbBuffer;
    } else {
        s->receivedUsed = 0;
    }
}

// A TLS record begins with its content type (change cipher spec, alert, handshake or data)
// and the major version 3.
bool LooksLikeRecord(const char *bytes) {
    // A handshake record starts with 22 and 3 and passes; a plain HTTP answer starts with 'H',
    // which is 72, and does not.
    unsigned char type = static_cast<unsigned char>(bytes[0]);
    return type >= 20 && type <= 23 && bytes[1] == 3;
}

int FailureStatus(SECURITY_STATUS status) {
    switch (status) {
    case SEC_E_ALGORITHM_MISMATCH:
    case SEC_E_UNSUPPORTED_FUNCTION:
        return PL_TLS_VERSION;
    default:
        return PL_TLS_PROTOCOL;
    }
}

// Drives InitializeSecurityContext to a complete context: from the start (the first flight
// is ours), or again when the peer asks for it mid-stream with the received bytes it sent.
int Handshake(PL_TlsSession *s, bool initial, PL_TlsPeer *peer) {
    SEC_CHAR *target = s->host.empty() ? nullptr : const_cast<SEC_CHAR *>(s->host.c_str());
    DWORD attributes = 0;
    // This call has no context and no input yet: it creates s->context and yields our opening
    // token. Any status but SEC_I_CONTINUE_NEEDED fails before a byte is sent, hence
    // PL_TLS_ENGINE.
    if (initial) {
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        SECURITY_STATUS status = InitializeSecurityContextA(&s->credentials, nullptr, target, kRequestFlags, 0, 0,
                                                            nullptr, 0, &s->context, &outDesc, &attributes, nullptr);
        if (status != SEC_I_CONTINUE_NEEDED) {
            if (out.pvBuffer) FreeContextBuffer(out.pvBuffer);
            HTBoundedFormat(peer->detail, sizeof peer->detail, "InitializeSecurityContext 0x%08lx",
                            static_cast<unsigned long>(status));
            return PL_TLS_ENGINE;
        }
        // From here PL_TlsClose must delete the context, even if the send below fails.
        s->haveContext = true;
        int sent = Transmit(s, static_cast<const char *>(out.pvBuffer), out.cbBuffer);
        FreeContextBuffer(out.pvBuffer);
        if (sent < 0) return PL_TLS_TRANSPORT;
    }
    // Mid-stream, PL_TlsRead may have left bytes that belong to this exchange. They go in first,
    // as the peer may send nothing more until they are answered.
    bool needBytes = s->receivedUsed == 0;
    for (;;) {
        if (needBytes) {
            int n = ReceiveMore(s);
            if (n <= 0) return PL_TLS_TRANSPORT;
        }
        // Schannel waits for more of what it takes for a record; a peer that answers with no
        // record at all (a plain server on the port) is known by its first two bytes at once.
        if (s->receivedUsed >= 2 && !LooksLikeRecord(s->received.data())) {
            HTBoundedCopy(peer->detail, sizeof peer->detail, "no TLS record");
            return PL_TLS_PROTOCOL;
        }
        // Schannel relabels the empty second buffer as SECBUFFER_EXTRA when it has not used all
        // the input; KeepExtra reads it from there.
        SecBuffer in[2] = {{static_cast<unsigned long>(s->receivedUsed), SECBUFFER_TOKEN, s->received.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        SECURITY_STATUS status = InitializeSecurityContextA(&s->credentials, &s->context, target, kRequestFlags, 0,
                                                            0, &inDesc, 0, nullptr, &outDesc, &attributes, nullptr);
        // The waiting bytes stay where they are, and the next call gets them again with the new
        // ones behind them.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (out.pvBuffer) FreeContextBuffer(out.pvBuffer);
            needBytes = true;
            continue;
        }
        // Output is sent before the status is judged, because SEC_E_OK can come with a last token
        // that the peer still needs.
        if (out.pvBuffer) {
            int sent = out.cbBuffer ? Transmit(s, static_cast<const char *>(out.pvBuffer), out.cbBuffer) : 0;
            FreeContextBuffer(out.pvBuffer);
            if (sent < 0) return PL_TLS_TRANSPORT;
        }
        if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED || status == SEC_I_INCOMPLETE_CREDENTIALS) {
            // What is left over at SEC_E_OK may already be application records; kept in received,
            // it feeds the first PL_TlsRead.
            KeepExtra(s, in[1]);
            if (status == SEC_E_OK) return PL_TLS_OK;
            // Asked for a client certificate: go on without one, as the server may allow.
            needBytes = status == SEC_I_CONTINUE_NEEDED && s->receivedUsed == 0;
            continue;
        }
        HTBoundedFormat(peer->detail, sizeof peer->detail, "InitializeSecurityContext 0x%08lx",
                        static_cast<unsigned long>(status));
        return FailureStatus(status);
    }
}

// The names form a list of zero-ended strings with one more zero after the last: "ab" and "cd"
// take 6 bytes plus the closing one. The 2 in the test reserves both zeros, so CollectNames has
// room to close the list. A name that does not fit is dropped whole, and a shorter one after it
// may still go in.
void AddName(PL_TlsPeer *peer, size_t &at, const char *name) {
    size_t length = strlen(name);
    if (length == 0 || at + length + 2 > sizeof peer->names) return;
    memcpy(peer->names + at, name, length);
    at += length;
    peer->names[at++] = '\0';
}

// The common name is used only when the certificate lists no DNS or IP entry. An entry that gives
// no text, such as an IPv6 address, still sets listed and so rules the common name out.
void CollectNames(PCCERT_CONTEXT cert, PL_TlsPeer *peer) {
    size_t at = 0;
    bool listed = false;
    PCERT_EXTENSION extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                                  cert->pCertInfo->rgExtension);
    CERT_ALT_NAME_INFO *info = nullptr;
    DWORD size = 0;
    // With CRYPT_DECODE_ALLOC_FLAG the call allocates info itself, to be released with LocalFree.
    if (extension && CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                                         extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
        for (DWORD i = 0; i < info->cAltEntry; ++i) {
            const CERT_ALT_NAME_ENTRY &entry = info->rgAltEntry[i];
            char text[256] = "";
            if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && entry.pwszDNSName) {
                // DNS names are ASCII; anything else is no name to match.
                size_t n = 0;
                bool ascii = true;
                for (const wchar_t *w = entry.pwszDNSName; *w && n + 1 < sizeof text; ++w) {
                    if (*w > 0x7e || *w < 0x21) ascii = false;
                    text[n++] = static_cast<char>(*w);
                }
                text[n] = '\0';
                if (!ascii) text[0] = '\0';
                listed = true;
            } else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
                const BYTE *b = entry.IPAddress.pbData;
                if (entry.IPAddress.cbData == 4)
                    HTBoundedFormat(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
                listed = true;
            }
            AddName(peer, at, text);
        }
        LocalFree(info);
    }
    if (!listed) {
        char common[256] = "";
        CertGetNameStringA(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char *>(szOID_COMMON_NAME), common,
                           sizeof common);
        AddName(peer, at, common);
    }
    peer->names[at] = '\0';
}

// Builds the chain of the server's certificate (with the certificates it sent and the trusted
// file's) and says what is wrong with it.
int CheckChain(PCCERT_CONTEXT cert, const char *trustFile) {
    // This must come before the chain is judged, since InTrustStore looks in the g_trust that this
    // call sets.
    HCERTSTORE trust = TrustStore(trustFile);
    HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    // The collection only offers candidates for building the chain; being in it gives a
    // certificate no trust. If it could not be opened, the chain is still built, without these
    // certificates.
    if (extra) {
        if (cert->hCertStore) CertAddStoreToCollection(extra, cert->hCertStore, 0, 0);
        if (trust) CertAddStoreToCollection(extra, trust, 0, 0);
    }
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    int problem = PL_CHAIN_INVALID;
    if (CertGetCertificateChain(nullptr, cert, nullptr, extra, &para, 0, nullptr, &chain) && chain) {
        // The flags argument of 0 asks for no revocation check, so an unknown or offline
        // revocation state is not held against the chain.
        DWORD errors = chain->TrustStatus.dwErrorStatus &
                       ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
        // A root the trusted file names is trusted, though the system does not know it.
        if ((errors & CERT_TRUST_IS_UNTRUSTED_ROOT) && chain->cChain > 0) {
            // A simple chain runs from the server's certificate up to its root, so the last
            // element is the one to look up. Only the untrusted-root bit is cleared; a date or
            // signature error still counts.
            const CERT_SIMPLE_CHAIN *simple = chain->rgpChain[0];
            if (simple->cElement > 0 && InTrustStore(simple->rgpElement[simple->cElement - 1]->pCertContext))
                errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
        }
        // The order decides which of several errors is reported: an unknown authority hides a date
        // problem. CertVerifyTimeValidity is negative before the certificate's start date;
        // otherwise the answer is expired, also when the outdated certificate is another one in
        // the chain. Errors not tested here stay PL_CHAIN_INVALID.
        if (errors == 0)
            problem = PL_CHAIN_OK;
        else if (errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
            problem = PL_CHAIN_UNKNOWN_AUTHORITY;
        else if (errors & CERT_TRUST_IS_NOT_TIME_VALID)
            problem = CertVerifyTimeValidity(nullptr, cert->pCertInfo) < 0 ? PL_CHAIN_NOT_YET_VALID : PL_CHAIN_EXPIRED;
        CertFreeCertificateChain(chain);
    }
    if (extra) CertCloseStore(extra, 0);
    return problem;
}

void Describe(PL_TlsSession *s, PL_TlsPeer *peer, DWORD protocol) {
    const char *name = "TLS";
    if (protocol & SP_PROT_TLS1_3_CLIENT)
        name = "TLS 1.3";
    else if (protocol & SP_PROT_TLS1_2_CLIENT)
        name = "TLS 1.2";
    HTBoundedCopy(peer->protocol, sizeof peer->protocol, name);
}

}  // namespace

// Returns a session with *status at PL_TLS_OK, or null with the reason in *status and, for some
// failures, a text in peer->detail. The host is copied, the transport kept by pointer. A bad chain
// does not fail the connect, and the names are not compared with host: the caller has to judge
// peer->chain and peer->names before relying on the session.
PL_TlsSession *PL_TlsConnect(const PL_TlsTransport *transport, const char *host,
                             const char *trustFile, int *status, PL_TlsPeer *peer) {
    int ignored;
    if (!status) status = &ignored;
    PL_TlsPeer scratch;
    if (!peer) peer = &scratch;
    memset(peer, 0, sizeof *peer);
    *status = PL_TLS_ENGINE;
    if (!transport || !host) return nullptr;
    PL_TlsSession *s = new (std::nothrow) PL_TlsSession;
    if (!s) return nullptr;
    try {
        s->transport = transport;
        if (!IsAddressLiteral(host)) s->host = host;
        s->received.resize(kInitialBuffer);
    } catch (...) {
        delete s;
        return nullptr;
    }

    SCHANNEL_CRED credentials{};
    credentials.dwVersion = SCHANNEL_CRED_VERSION;
    credentials.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    SECURITY_STATUS acquired = AcquireCredentialsHandleA(nullptr, const_cast<SEC_CHAR *>(UNISP_NAME_A),
                                                         SECPKG_CRED_OUTBOUND, nullptr, &credentials, nullptr,
                                                         nullptr, &s->credentials, &expiry);
    if (acquired != SEC_E_OK) {
        HTBoundedFormat(peer->detail, sizeof peer->detail, "AcquireCredentialsHandle 0x%08lx",
                        static_cast<unsigned long>(acquired));
        // Neither credentials nor a context exist yet, so a plain delete is enough; later failures
        // go through PL_TlsClose.
        delete s;
        return nullptr;
    }
    s->haveCredentials = true;

    int result = Handshake(s, true, peer);
    if (result != PL_TLS_OK) {
        *status = result;
        PL_TlsClose(s, 0);
        return nullptr;
    }
    // Both queries need a completed handshake. PL_TlsWrite lays out its records by the stream
    // sizes.
    SecPkgContext_ConnectionInfo info{};
    if (QueryContextAttributesA(&s->context, SECPKG_ATTR_STREAM_SIZES, &s->sizes) != SEC_E_OK ||
        QueryContextAttributesA(&s->context, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK) {
        *status = PL_TLS_ENGINE;
        PL_TlsClose(s, 0);
        return nullptr;
    }
    // The system may still offer the old versions; a session below TLS 1.2 is not used.
    if (!(info.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT))) {
        HTBoundedFormat(peer->detail, sizeof peer->detail, "protocol 0x%lx", static_cast<unsigned long>(info.dwProtocol));
        *status = PL_TLS_VERSION;
        // The handshake did complete here, so the peer is told of the close.
        PL_TlsClose(s, 1);
        return nullptr;
    }
    Describe(s, peer, info.dwProtocol);
    // AES at 128 bits gives "AES-128"; any other algorithm gives the word cipher, as in
    // "cipher-256".
    HTBoundedFormat(peer->cipher, sizeof peer->cipher, "%s-%lu",
                    info.aiCipher == CALG_AES_128 ? "AES" : info.aiCipher == CALG_AES_256 ? "AES" : "cipher",
                    static_cast<unsigned long>(info.dwCipherStrength));

    PCCERT_CONTEXT cert = nullptr;
    if (QueryContextAttributesA(&s->context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK || !cert) {
        HTBoundedCopy(peer->detail, sizeof peer->detail, "no certificate");
        *status = PL_TLS_PROTOCOL;
        PL_TlsClose(s, 0);
        return nullptr;
    }
    peer->chain = CheckChain(cert, trustFile);
    CollectNames(cert, peer);
    SYSTEMTIME last;
    if (FileTimeToSystemTime(&cert->pCertInfo->NotAfter, &last))
        HTBoundedFormat(peer->notAfter, sizeof peer->notAfter, "%04u-%02u-%02u", last.wYear, last.wMonth, last.wDay);
    try {
        // Running out of memory here does not fail the connect: der stays empty and
        // PL_TlsCertificate returns null.
        s->der.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    } catch (...) {
    }
    CertFreeCertificateContext(cert);
    *status = PL_TLS_OK;
    return s;
}

// The bytes belong to the session and are gone after PL_TlsClose.
const unsigned char *PL_TlsCertificate(PL_TlsSession *session, size_t *size) {
    if (size) *size = session ? session->der.size() : 0;
    return session && !session->der.empty() ? session->der.data() : nullptr;
}

// Returns the number of bytes read, 0 at the end of the stream and -1 on a failure; a size of 0
// also gives 0. A call hands out bytes from one decryption only: 250 decrypted bytes read with a
// size of 100 come as 100, 100 and 50.
int PL_TlsRead(PL_TlsSession *session, char *buffer, int size) {
    if (!session || !buffer || size < 0) return -1;
    if (size == 0) return 0;
    PL_TlsSession *s = session;
    for (;;) {
        if (s->plainAt < s->plain.size()) {
            size_t n = s->plain.size() - s->plainAt;
            if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
            memcpy(buffer, s->plain.data() + s->plainAt, n);
            s->plainAt += n;
            if (s->plainAt == s->plain.size()) {
                s->plain.clear();
                s->plainAt = 0;
            }
            return static_cast<int>(n);
        }
        // Tested only once plain is drained, so data decrypted before the end or before a failed
        // renegotiation still reaches the caller.
        if (s->failed) return -1;
        if (s->ended) return 0;
        bool needBytes = s->receivedUsed == 0;
        if (!needBytes) {
            // DecryptMessage works in place and rewrites these four descriptors, so the results
            // are looked up by type and not by position.
            SecBuffer b[4] = {{static_cast<unsigned long>(s->receivedUsed), SECBUFFER_DATA, s->received.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
            SECURITY_STATUS status = DecryptMessage(&s->context, &desc, 0, nullptr);
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                needBytes = true;
            } else if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE || status == SEC_I_CONTEXT_EXPIRED) {
                const SecBuffer *data = nullptr, *extra = nullptr;
                for (const SecBuffer &one : b) {
                    if (one.BufferType == SECBUFFER_DATA && !data) data = &one;
                    if (one.BufferType == SECBUFFER_EXTRA && !extra) extra = &one;
                }
                size_t got = data && data->pvBuffer ? data->cbBuffer : 0;
                try {
                    // The data lies inside received, so it must be copied before KeepExtra moves
                    // the remaining bytes over it. If the copy fails, the record is already
                    // decrypted and cannot be taken again, so the session is finished.
                    if (got) s->plain.assign(static_cast<char *>(data->pvBuffer), static_cast<char *>(data->pvBuffer) + got);
                } catch (...) {
                    s->failed = true;
                    return -1;
                }
                SecBuffer none{0, SECBUFFER_EMPTY, nullptr};
                KeepExtra(s, extra ? *extra : none);
                // An empty result with more bytes behind it is not the end; the loop goes on to
                // the next record.
                if (status == SEC_I_CONTEXT_EXPIRED || (status == SEC_E_OK && got == 0 && !extra)) {
                    s->ended = true;
                } else if (status == SEC_I_RENEGOTIATE) {
                    // The peer has more to say to the handshake (a new key, a session ticket).
                    PL_TlsPeer scratch;
                    // Handshake takes its input from the front of received, so KeepExtra must have
                    // run by now.
                    if (Handshake(s, false, &scratch) != PL_TLS_OK) s->failed = true;
                }
                continue;
            } else {
                s->failed = true;
                return -1;
            }
        }
        int n = ReceiveMore(s);
        if (n < 0) {
            s->failed = true;
            return -1;
        }
        if (n == 0) s->ended = true;
    }
}

// Tells a caller that waits on the transport that decrypted bytes are already here, which the
// transport cannot show. Records still encrypted in received are not counted.
int PL_TlsPending(PL_TlsSession *session) {
    return session && (session->plainAt < session->plain.size()) ? 1 : 0;
}

// Returns size once everything is sent, or -1, never a partial count. Data is cut to the largest
// message: at 16384, 40000 bytes go out as 16384, 16384 and 7232.
int PL_TlsWrite(PL_TlsSession *session, const char *data, int size) {
    if (!session || size < 0 || (size > 0 && !data) || session->failed) return -1;
    PL_TlsSession *s = session;
    const size_t most = s->sizes.cbMaximumMessage ? s->sizes.cbMaximumMessage : 16384;
    std::vector<char> message;
    try {
        message.resize(s->sizes.cbHeader + most + s->sizes.cbTrailer);
    } catch (...) {
        return -1;
    }
    size_t done = 0;
    while (done < static_cast<size_t>(size)) {
        size_t n = static_cast<size_t>(size) - done;
        if (n > most) n = most;
        memcpy(message.data() + s->sizes.cbHeader, data + done, n);
        // Header, data and trailer must touch, as they are sent in one block. The trailer
        // therefore starts after the n bytes in use, and a short last record leaves no gap.
        SecBuffer b[4] = {{s->sizes.cbHeader, SECBUFFER_STREAM_HEADER, message.data()},
                          {static_cast<unsigned long>(n), SECBUFFER_DATA, message.data() + s->sizes.cbHeader},
                          {s->sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, message.data() + s->sizes.cbHeader + n},
                          {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
        if (EncryptMessage(&s->context, 0, &desc, 0) != SEC_E_OK) {
            s->failed = true;
            return -1;
        }
        // EncryptMessage sets the final lengths, and the trailer can come out shorter than the
        // room reserved, so the sum uses the descriptors.
        if (Transmit(s, message.data(), size_t(b[0].cbBuffer) + b[1].cbBuffer + b[2].cbBuffer) < 0) {
            s->failed = true;
            return -1;
        }
        done += n;
    }
    return size;
}

// Frees the session, and null is allowed. With notify it first tries to tell the peer; a failure
// there is ignored, since the release must go on.
void PL_TlsClose(PL_TlsSession *session, int notify) {
    if (!session) return;
    PL_TlsSession *s = session;
    if (notify && s->haveContext && !s->transportFailed) {
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer token{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc tokenDesc{SECBUFFER_VERSION, 1, &token};
        // The token only marks the context for shutdown; the InitializeSecurityContextA call after
        // it produces the message to send.
        if (ApplyControlToken(&s->context, &tokenDesc) == SEC_E_OK) {
            SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
            SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
            DWORD attributes = 0;
            SEC_CHAR *target = s->host.empty() ? nullptr : const_cast<SEC_CHAR *>(s->host.c_str());
            InitializeSecurityContextA(&s->credentials, &s->context, target, kRequestFlags, 0, 0, nullptr, 0,
                                       nullptr, &outDesc, &attributes, nullptr);
            if (out.pvBuffer) {
                Transmit(s, static_cast<const char *>(out.pvBuffer), out.cbBuffer);
                FreeContextBuffer(out.pvBuffer);
            }
        }
    }
    // The flags show how far PL_TlsConnect came, so a half-built session can be closed too.
    if (s->haveContext) DeleteSecurityContext(&s->context);
    if (s->haveCredentials) FreeCredentialsHandle(&s->credentials);
    delete s;
}

// Leaves open sessions alone; a later PL_TlsConnect builds the store again.
void PL_TlsShutdown(void) {
    if (g_trust) CertCloseStore(g_trust, 0);
    g_trust = nullptr;
    g_trustFile.clear();
}
