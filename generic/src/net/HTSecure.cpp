// HTSecure.cpp — secure streams by file number, the host-name check, the reasons a person
// reads, and the consents given for this run.
//
// The engine's transport is the socket itself through the cooperative wrappers, so a
// handshake waits in slices, keeps the interface alive, ends with a cancel and gives up at the
// read timeout like any other socket call. A consent is given to a host, its port and the very
// certificate it showed: another certificate from the same host is checked afresh.

#include "HTSecure.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ERR.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "HTString.h"
#include "HTTCP.h"
#include "Prefs.h"
#include "Tls.h"
#include "WAIT.h"

namespace {

// What the session's callbacks need to reach one socket. It lives on the heap because the session
// goes on using it after HTSecure_start has returned.
struct Transport {
    PL_TlsTransport io;
    int fileNumber;
};

// One secure connection. The entry in g_streams owns both pointers, yet copying a Stream copies
// only the pointers, so HTSecure_end alone releases them once the entry exists.
struct Stream {
    int fileNumber;
    int state;
    Transport *transport;
    PL_TlsSession *session;
};
// Holds at most one entry for a file number, as HTSecure_start ends an earlier one first. Adding
// or erasing can move the entries, so a pointer from Find must not be kept across either.
std::vector<Stream> g_streams;

// The certificate is kept byte for byte, so a renewed one from the same host and port brings the
// question up again.
struct Consent {
    std::string host;
    int port;
    std::vector<unsigned char> certificate;
};
std::vector<Consent> g_consents;

char g_last[2 * PL_TLS_TEXT_SIZE + 4] = "";

// File numbers are socket numbers plus 10: file number 14 is socket 4. This is why HTSecure_start
// refuses numbers below 10.
NET_SOCKET SocketOf(int fileNumber) { return static_cast<NET_SOCKET>(fileNumber - 10); }

int Receive(void *context, char *buffer, int size) {
    Transport *t = static_cast<Transport *>(context);
    int n = NET_recv(SocketOf(t->fileNumber), buffer, size, 0);
    if (n < 0) HTConn_failStatus("recv");  // says why (a timeout, a reset) unless cancelled
    return n;
}

// The session hands over bytes it has already encrypted, so they go straight to the socket;
// HTSecure_write would feed them back into the session.
int Send(void *context, const char *data, int size) {
    Transport *t = static_cast<Transport *>(context);
    int n = HTConn_sendPlain(t->fileNumber, data, size);
    if (n < 0) HTConn_failStatus("send");
    return n;
}

Stream *Find(int fileNumber) {
    for (Stream &s : g_streams)
        if (s.fileNumber == fileNumber) return &s;
    return nullptr;
}

// Folds ASCII letters only, so the comparison doesn't depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameText(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsAddress(const char *host) {
    if (strchr(host, ':')) return true;
    for (const char *p = host; *p; ++p)
        if (!(*p == '.' || (*p >= '0' && *p <= '9'))) return false;
    return *host != '\0';
}

// The trusted file as the engine opens it: a name without a folder is beside the program.
std::string TrustFile() {
    const char *file = gPrefs.trustedCertificates;
    if (!file[0]) return "";
    // Absolute means a leading slash or backslash, or a drive letter as in "C:". With the program
    // directory unknown, a relative name is returned as it stands.
    bool absolute = file[0] == '/' || file[0] == '\\' || (file[0] && file[1] == ':');
    if (absolute || !gApp.programDirectory[0]) return file;
#ifdef _WIN32
    return std::string(gApp.programDirectory) + "\\" + file;
#else
    return std::string(gApp.programDirectory) + "/" + file;
#endif
}

const char *HandshakeReason(int status) {
    switch (status) {
    case PL_TLS_VERSION: return "the server offers no protocol version the browser accepts";
    case PL_TLS_PROTOCOL: return "the server did not answer with a secure connection the browser accepts";
    case PL_TLS_TRANSPORT: return "the connection ended during the secure handshake";
    default: return "the system's secure connections could not start";
    }
}

// Comparing size() + 1 characters takes in the final NUL, so a host that merely begins with the
// other one doesn't match.
bool Consented(const std::string &host, int port, const unsigned char *der, size_t size) {
    for (const Consent &c : g_consents)
        if (c.port == port && c.certificate.size() == size && SameText(c.host.c_str(), host.c_str(), host.size() + 1) &&
            (size == 0 || memcmp(c.certificate.data(), der, size) == 0))
            return true;
    return false;
}

}  // namespace

int HTSecure_nameMatches(const char *name, const char *host) {
    if (!name || !host || !*name || !*host) return 0;
    size_t nameLength = strlen(name), hostLength = strlen(host);
    // A fully qualified name's final dot changes nothing.
    if (host[hostLength - 1] == '.') --hostLength;
    if (name[nameLength - 1] == '.') --nameLength;
    if (nameLength == hostLength && SameText(name, host, nameLength)) return 1;
    if (nameLength < 3 || name[0] != '*' || name[1] != '.' || IsAddress(host)) return 0;
    // "*.example.com": at least two labels after the star, and the star is one whole label.
    const char *rest = name + 1;  // ".example.com"
    size_t restLength = nameLength - 1;
    if (!memchr(rest + 1, '.', restLength - 1)) return 0;
    const char *firstDot = static_cast<const char *>(memchr(host, '.', hostLength));
    if (!firstDot || firstDot == host) return 0;
    size_t hostRest = hostLength - size_t(firstDot - host);
    return hostRest == restLength && SameText(firstDot, rest, restLength) ? 1 : 0;
}

// Leaves the reason empty when the certificate is acceptable, which is what HTSecure_start tests.
// The host name is looked at only after the chain has passed, so an expired certificate is
// reported as expired whatever its names.
void HTSecure_certificateReason(int chain, const char *notAfter, const char *names, const char *host,
                                char *reason, size_t size) {
    if (!reason || !size) return;
    reason[0] = '\0';
    switch (chain) {
    case PL_CHAIN_OK: break;
    case PL_CHAIN_UNKNOWN_AUTHORITY: HTBoundedCopy(reason, size, "issued by an unknown authority"); return;
    case PL_CHAIN_EXPIRED:
        HTBoundedFormat(reason, size, "expired on %s", notAfter && *notAfter ? notAfter : "an earlier day");
        return;
    case PL_CHAIN_NOT_YET_VALID: HTBoundedCopy(reason, size, "not valid yet"); return;
    default: HTBoundedCopy(reason, size, "not valid"); return;
    }
    const char *first = names && *names ? names : "";
    // The names lie one after another, each ended by a NUL, and an empty name ends the list.
    for (const char *n = names; n && *n; n += strlen(n) + 1)
        if (HTSecure_nameMatches(n, host)) return;
    if (*first)
        HTBoundedFormat(reason, size, "issued for %s, not for this host", first);
    else
        HTBoundedCopy(reason, size, "issued for no host name");
}

int HTSecure_start(int fileNumber, const char *host, int port) {
    if (fileNumber < 10 || !host) return -1;
    // Socket numbers are reused. A stream left under this number would be found before the new
    // one.
    HTSecure_end(fileNumber, 0);
    Transport *transport = new (std::nothrow) Transport;
    if (!transport) {
        ERR_OutOfMemory("HTSecure", "HTSecure_start");
        return -1;
    }
    // The callbacks get this pointer back as their context and cast it to Transport.
    transport->io.context = transport;
    transport->io.receive = Receive;
    transport->io.send = Send;
    transport->fileNumber = fileNumber;

    int status = PL_TLS_ENGINE;
    PL_TlsPeer peer;
    PL_TlsSession *session;
    {
        WaitFrameGuard frame(1, "Making a secure connection...");
        std::string trust = TrustFile();
        session = PL_TlsConnect(&transport->io, host, trust.c_str(), &status, &peer);
    }
    if (!session) {
        // A cancel or a timeout has said what happened already.
        if (!HTInterrupted && !WAIT_Cancelled()) HTLoad_setReason(HandshakeReason(status));
        delete transport;
        return -1;
    }

    char reason[160];
    HTSecure_certificateReason(peer.chain, peer.notAfter, peer.names, host, reason, sizeof reason);
    int state = HT_SECURE_CHECKED;
    if (reason[0]) {
        size_t size = 0;
        const unsigned char *der = PL_TlsCertificate(session, &size);
        // A consent given earlier in the run skips the question, but the state still becomes
        // HT_SECURE_CONSENTED, not HT_SECURE_CHECKED.
        if (!Consented(host, port, der, size)) {
            std::string question = std::string("The certificate of ") + host + ":" + std::to_string(port) +
                                   " cannot be trusted: " + reason + ".\n\nGo on to " + host +
                                   " anyway, for this run only?";
            if (!HTConfirm(question.c_str())) {
                HTLoad_setReason((std::string("certificate ") + reason).c_str());
                PL_TlsClose(session, 1);
                delete transport;
                return -1;
            }
            // Running out of memory here loses only the remembered answer: this connection goes
            // on, and the next one asks again.
            try {
                g_consents.push_back(Consent{host, port, std::vector<unsigned char>(der, der + size)});
            } catch (...) {
            }
        }
        state = HT_SECURE_CONSENTED;
    }
    // Until the entry is stored, this function still owns the session and transport and must
    // release both itself.
    try {
        g_streams.push_back(Stream{fileNumber, state, transport, session});
    } catch (...) {
        PL_TlsClose(session, 0);
        delete transport;
        ERR_OutOfMemory("HTSecure", "HTSecure_start");
        return -1;
    }
    HTBoundedFormat(g_last, sizeof g_last, "%s, %s", peer.protocol, peer.cipher);
    return 0;
}

int HTSecure_state(int fileNumber) {
    Stream *s = Find(fileNumber);
    return s ? s->state : HT_SECURE_NONE;
}

// Without a stream the answer is -1, never a read from the bare socket. HTSecure_write does the
// same.
int HTSecure_read(int fileNumber, char *buffer, int size) {
    Stream *s = Find(fileNumber);
    return s ? PL_TlsRead(s->session, buffer, size) : -1;
}

int HTSecure_write(int fileNumber, const char *data, int size) {
    Stream *s = Find(fileNumber);
    return s ? PL_TlsWrite(s->session, data, size) : -1;
}

// The entry is copied and erased before the close, so Find no longer returns a session being
// closed. The transport goes last because the session refers to it. An unknown number does
// nothing.
void HTSecure_end(int fileNumber, int notify) {
    for (size_t i = 0; i < g_streams.size(); ++i) {
        if (g_streams[i].fileNumber != fileNumber) continue;
        Stream s = g_streams[i];
        g_streams.erase(g_streams.begin() + long(i));
        PL_TlsClose(s.session, notify);
        delete s.transport;
        return;
    }
}

// Points to a shared buffer that the next successful HTSecure_start overwrites; a failed one
// leaves the earlier text.
const char *HTSecure_lastConnection(void) { return g_last; }

// Drops the consents, so hosts accepted before are asked about again. Entries in g_streams are not
// touched; those are released through HTSecure_end.
void HTSecure_forget(void) {
    g_consents.clear();
    g_consents.shrink_to_fit();
    g_last[0] = '\0';
    PL_TlsShutdown();
}
