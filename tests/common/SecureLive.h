// SecureLive.h — the secure pages and HTTP/1.1 against the run's nginx (tests/peers/http-peers):
// the same cases natively (OpenSSL) and under Wine (Schannel), each a function that the
// TEST_F lines of tests/unit/Secure_live_test.cpp and tests/win/Secure_live_test.cpp call.
//
// The servers' certificates come from a test authority made at the peers' start; the tests name
// it in Trusted_Certificates. Questions are answered by a scripted user; what nginx received is
// read off its access log, whose lines begin with the connection's number and the port.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Peers.h"
#include "TestFrontEnd.h"
#include "HTAABrow.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "HTConnPool.h"
#include "HTFormat.h"
#include "HTSecure.h"
#include "HTTCP.h"
#include "HTTP.h"
#include "Net.h"
#include "Prefs.h"

namespace securelive {

// A path of the peers' machine as this program opens it.
inline std::string Local(const std::string &path) {
#ifdef _WIN32
    return "Z:" + path;
#else
    return path;
#endif
}

inline std::string FileBytes(const std::string &path) {
    std::string bytes;
    if (FILE *fp = fopen(Local(path).c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, fp)) > 0) bytes.append(buffer, n);
        fclose(fp);
    }
    return bytes;
}

inline std::map<std::string, std::string> &Ports() {
    static std::map<std::string, std::string> ports = peers::PortsFile(peers::Folder());
    return ports;
}
inline std::string Base(const char *scheme, const char *port) {
    return std::string(scheme) + "://127.0.0.1:" + Ports()[port];
}
inline std::string Secure(const std::string &path) { return Base("https", "TLS_PORT") + path; }
inline std::string Plain(const std::string &path) { return Base("http", "NGINX_PORT") + path; }
inline std::string Site(const std::string &path) { return FileBytes(Ports()["SITE"] + path); }

// What a load delivered.
struct Got {
    std::string bytes;
    int freed = 0, aborted = 0;
};
struct GotSink : HTSink {
    Got *into;
};
inline void GotFree(HTSink *me) {
    ++static_cast<GotSink *>(me)->into->freed;
    delete static_cast<GotSink *>(me);
}
inline void GotAbort(HTSink *me, int) {
    ++static_cast<GotSink *>(me)->into->aborted;
    delete static_cast<GotSink *>(me);
}
inline void GotChar(HTSink *me, char c) { static_cast<GotSink *>(me)->into->bytes += c; }
inline void GotString(HTSink *me, const char *s) { static_cast<GotSink *>(me)->into->bytes += s; }
inline void GotBlock(HTSink *me, const char *b, int n) {
    static_cast<GotSink *>(me)->into->bytes.append(b, static_cast<size_t>(n));
}
inline const HTSinkClass kGot = {"Got", GotFree, GotAbort, GotChar, GotString, GotBlock};

// Loads address through the dispatcher into a sink that takes any content as it comes. The
// load's result (1 or 0); request gets the request back when wanted (the caller deletes it).
inline int Load(const std::string &address, Got *got, HTRequest **keep = nullptr) {
    // As the window's load does: a load that was stopped leaves nothing for the next one.
    HTInterrupted = 0;
    HTRequest *request = HTRequest_new();
    request->output_format = WWW_ANY();
    GotSink *sink = new GotSink;
    sink->isa = &kGot;
    sink->into = got;
    request->output_stream = sink;
    int result = HTLoadAbsolute(address.c_str(), request);
    if (request->output_stream) {  // a load that never reached its sink
        request->output_stream->isa->abort(request->output_stream, 0);
        request->output_stream = nullptr;
    }
    if (keep)
        *keep = request;
    else
        HTRequest_delete(request);
    return result;
}

// The scripted user: what was asked, and the answers to give.
struct User {
    std::vector<std::string> alerts, confirms, prompts;
    std::vector<int> yes;
    std::vector<std::string> names, passwords;
};
inline User &TheUser() {
    static User user;
    return user;
}
inline char *Dup(const std::string &s) {
    char *copy = static_cast<char *>(malloc(s.size() + 1));
    memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}
inline void Alert(const char *text) { TheUser().alerts.push_back(text); }
inline int Confirm(const char *text) {
    User &u = TheUser();
    u.confirms.push_back(text);
    if (u.yes.empty()) return 0;
    int answer = u.yes.front();
    u.yes.erase(u.yes.begin());
    return answer;
}
inline char *Prompt(const char *message, const char *) {
    User &u = TheUser();
    u.prompts.push_back(message);
    if (u.names.empty()) return nullptr;
    std::string name = u.names.front();
    u.names.erase(u.names.begin());
    return Dup(name);
}
inline char *PromptPassword(const char *) {
    User &u = TheUser();
    if (u.passwords.empty()) return nullptr;
    std::string password = u.passwords.front();
    u.passwords.erase(u.passwords.begin());
    return Dup(password);
}

// The access log's lines for the given port that hold text.
inline std::vector<std::string> LogLines(const char *portName, const std::string &text) {
    std::istringstream in(FileBytes(peers::Folder() + "/nginx/logs/access.log"));
    std::vector<std::string> lines;
    std::string line, port = " " + Ports()[portName] + " ";
    while (std::getline(in, line))
        if (line.find(port) != std::string::npos && line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}
inline std::set<std::string> Connections(const std::vector<std::string> &lines) {
    std::set<std::string> numbers;
    for (const std::string &line : lines) numbers.insert(line.substr(0, line.find(' ')));
    return numbers;
}

// A mark no other run of the tests uses, for addresses whose log lines a test counts.
inline std::string Mark() {
    static int n = 0;
    return std::to_string(static_cast<long>(time(nullptr))) + "-" + std::to_string(++n);
}

// Binds the network, registers the HTTP client, sets the scripted user and the trusted
// authority; undone by Stop.
inline void Start() {
    ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
    ASSERT_FALSE(Ports()["TLS_PORT"].empty()) << "no secure test servers";
    ASSERT_EQ(0, NET_Bind(1));
    HTAccess_deleteAll();
    HTRegisterProtocol(&HTTP);
    HTRegisterProtocol(&HTTPS);
    HTConn_clearCache();
    TheUser() = User();
    HTUserInterface ui = HTUserInterface_defaults();
    ui.alert = Alert;
    ui.confirm = Confirm;
    ui.prompt = Prompt;
    ui.prompt_password = PromptPassword;
    TestFrontEnd_change([&ui](FrontEnd &t) { t.questions = ui; });
    HTBoundedCopy(gPrefs.trustedCertificates, sizeof gPrefs.trustedCertificates, Local(Ports()["CA"]).c_str());
    gPrefs.readTimeout = 4;
    gPrefs.documentSizeLimit = 8;
    gPrefs.proxyServer[0] = '\0';
}

inline void Stop() {
    HTInterrupted = 0;
    gPrefs.proxyServer[0] = '\0';
    HTAA_deleteAll();
    NET_Unbind();
    HTSecure_forget();
    HTAccess_deleteAll();
}

// A secure page arrives whole over a checked connection, its sixty pictures over at most two
// connections (one for the page and them, here), and the same over a plain connection; from
// servers that close after every reply, each comes over a new one.
inline void PagesAndPicturesReuseTheirConnection() {
    for (const char *port : {"TLS_PORT", "NGINX_PORT", "TLS_CLOSE_PORT", "CLOSE_PORT"}) {
        const bool secure = strncmp(port, "TLS_", 4) == 0, closing = strstr(port, "CLOSE") != nullptr;
        const std::string base = Base(secure ? "https" : "http", port);
        Got page;
        HTRequest *request = nullptr;
        ASSERT_EQ(1, Load(base + "/pictures-60.html", &page, &request)) << port << ": " << HTLoad_reason();
        EXPECT_EQ(Site("/pictures-60.html"), page.bytes) << port;
        EXPECT_EQ(secure ? HT_SECURE_CHECKED : HT_SECURE_NONE, request->secure) << port;
        HTRequest_delete(request);
        const std::string mark = Mark();
        const std::string picture = Site("/images/plain.gif");
        // Ten make the point for servers that close: each picture takes a connection of its own.
        const int pictures = closing ? 10 : 60;
        for (int n = 0; n < pictures; ++n) {
            Got got;
            ASSERT_EQ(1, Load(base + "/images/plain.gif?" + mark + "-" + std::to_string(n), &got)) << n;
            ASSERT_TRUE(got.bytes == picture) << port << " picture " << n;
        }
        std::vector<std::string> lines = LogLines(port, "GET /images/plain.gif?" + mark + "-");
        EXPECT_EQ(size_t(pictures), lines.size()) << port;
        if (closing) {
            EXPECT_EQ(size_t(pictures), Connections(lines).size()) << port;
        } else {
            EXPECT_LE(Connections(lines).size(), 2u) << port;
            EXPECT_GE(HTConnPool_idle(), 1) << port;
        }
    }
    EXPECT_EQ(0, strncmp(HTSecure_lastConnection(), "TLS 1.", 6)) << HTSecure_lastConnection();
}

// http: to https: and back, within the redirection limit; a download over https: byte for byte.
inline void RedirectionsAndDownloadsCrossToHttps() {
    HTRequest *request = nullptr;
    Got there;
    ASSERT_EQ(1, Load(Plain("/to-https"), &there, &request)) << HTLoad_reason();
    EXPECT_STREQ(Secure("/page.html").c_str(), request->anchor->address);
    EXPECT_EQ(HT_SECURE_CHECKED, request->secure);
    EXPECT_EQ(Site("/page.html"), there.bytes);
    HTRequest_delete(request);

    Got back;
    ASSERT_EQ(1, Load(Secure("/to-http"), &back, &request)) << HTLoad_reason();
    EXPECT_STREQ(Plain("/page.html").c_str(), request->anchor->address);
    EXPECT_EQ(HT_SECURE_NONE, request->secure);
    HTRequest_delete(request);

    Got large;
    ASSERT_EQ(1, Load(Secure("/large.bin"), &large)) << HTLoad_reason();
    EXPECT_TRUE(Site("/large.bin") == large.bytes) << large.bytes.size() << " bytes";
    EXPECT_EQ(1, large.freed);
}

// The login prompt over https:, the credentials reused there and never offered in the clear
// to the same host.
inline void LoginsOverHttpsStaySecure() {
    User &u = TheUser();
    u.names = {"alice"};
    u.passwords = {"open sesame"};
    Got secret;
    ASSERT_EQ(1, Load(Secure("/protected/index.html"), &secret)) << HTLoad_reason();
    EXPECT_EQ(Site("/protected/index.html"), secret.bytes);
    ASSERT_EQ(1u, u.prompts.size());
    EXPECT_EQ("Document is protected. Enter username for Vorlan Test Realm at 127.0.0.1", u.prompts[0]);
    Got second;
    ASSERT_EQ(1, Load(Secure("/protected/second.html"), &second));
    EXPECT_EQ(1u, u.prompts.size()) << "asked again";

    // The same host and port in the clear: nothing is composed for it.
    for (const std::string &address : {Base("http", "TLS_PORT") + "/protected/second.html",
                                       Secure("/protected/second.html")}) {
        HTRequest *r = HTRequest_new();
        r->anchor = HTAnchor_parent(HTAnchor_findAddress(address.c_str()));
        int composed = HTAA_composeAuth(r);
        EXPECT_EQ(address.compare(0, 6, "https:") == 0 ? 1 : 0, composed) << address;
        HTRequest_delete(r);
    }
}

// Certificates that fail their checks: each asks, and without consent ends with its reason and
// sends nothing; with consent the page comes, and the question is not asked again this run.
inline void FailedChecksAskBeforeAnythingIsSent() {
    struct Case { const char *port, *reason; };
    const Case cases[] = {
        {"TLS_SELF_PORT", "certificate issued by an unknown authority"},
        {"TLS_EXPIRED_PORT", "certificate expired on 2026-01-31"},
        {"TLS_OTHER_PORT", "certificate issued for other.example, not for this host"},
    };
    User &u = TheUser();
    const std::string mark = Mark();
    for (const Case &c : cases) {
        u.confirms.clear();
        Got got;
        EXPECT_EQ(0, Load(Base("https", c.port) + "/page.html?" + mark, &got)) << c.port;
        EXPECT_EQ(std::string(c.reason), HTLoad_reason()) << c.port;
        ASSERT_EQ(1u, u.confirms.size()) << c.port;
        EXPECT_NE(std::string::npos, u.confirms[0].find("for this run only?")) << u.confirms[0];
        EXPECT_NE(std::string::npos, u.confirms[0].find(c.reason + 12)) << u.confirms[0];
        EXPECT_TRUE(LogLines(c.port, mark).empty()) << c.port << ": a request was sent";
    }
    // Consent: the page, marked as consented, and no second question.
    u.confirms.clear();
    u.yes = {1};
    for (int n = 0; n < 2; ++n) {
        Got got;
        HTRequest *request = nullptr;
        ASSERT_EQ(1, Load(Base("https", "TLS_SELF_PORT") + "/page.html?" + mark, &got, &request)) << HTLoad_reason();
        EXPECT_EQ(HT_SECURE_CONSENTED, request->secure);
        EXPECT_EQ(Site("/page.html"), got.bytes);
        HTRequest_delete(request);
        HTConnPool_closeAll();  // the next load makes a new connection and checks it again
    }
    EXPECT_EQ(1u, u.confirms.size());
}

// Servers that fail the handshake: each load ends by itself with its reason, within the read
// timeout, and leaves no connection behind.
inline void BrokenHandshakesEndWithTheirReason() {
    struct Case { const char *port, *reason; };
    const Case cases[] = {
        {"TLS_MIDSHAKE_PORT", "the connection ended during the secure handshake"},
        {"TLS_GARBAGE_PORT", "the server did not answer with a secure connection the browser accepts"},
        {"TLS_OLD_PORT", "the server offers no protocol version the browser accepts"},
        {"TLS_SILENT_PORT", "timed out"},
    };
    for (const Case &c : cases) {
        Got got;
        time_t start = time(nullptr);
        EXPECT_EQ(0, Load(Base("https", c.port) + "/", &got)) << c.port;
        EXPECT_EQ(std::string(c.reason), HTLoad_reason()) << c.port;
        EXPECT_LE(time(nullptr) - start, gPrefs.readTimeout + 5) << c.port;
        EXPECT_EQ(0, HTConnPool_idle()) << c.port;
        EXPECT_TRUE(TheUser().confirms.empty()) << c.port;
    }
}

// Compressed and chunked replies read exactly (the corpus pages as on disk), a body that
// inflates past the size limit stops with its message, a stored .tar.gz stays as it is.
inline void CompressedRepliesReadExactly() {
    const char *pages[] = {"era.html", "tables.html", "references.html", "charset-utf8-meta.html"};
    for (const std::string &base : {Plain("/corpus/"), Secure("/corpus/")}) {
        const std::string mark = Mark();
        for (const char *name : pages) {
            Got got;
            ASSERT_EQ(1, Load(base + name + "?" + mark, &got)) << name << ": " << HTLoad_reason();
            EXPECT_TRUE(Site(std::string("/corpus/") + name) == got.bytes) << base << name;
        }
        // nginx sent them compressed: fewer bytes than the files.
        std::vector<std::string> lines = LogLines(base.compare(0, 6, "https:") == 0 ? "TLS_PORT" : "NGINX_PORT", mark);
        ASSERT_EQ(4u, lines.size());
        for (const std::string &line : lines) {
            size_t status = line.find("\" 200 ");
            ASSERT_NE(std::string::npos, status) << line;
            long sent = atol(line.c_str() + status + 6);
            for (const char *name : pages) {
                if (line.find(std::string("/corpus/") + name + "?") != std::string::npos) {
                    EXPECT_LT(size_t(sent), Site(std::string("/corpus/") + name).size()) << line;
                }
            }
        }
    }
    Got bomb;
    EXPECT_EQ(0, Load(Plain("/bomb.html"), &bomb));
    EXPECT_LE(bomb.bytes.size(), (8u << 20) + 4096u);
    ASSERT_FALSE(TheUser().alerts.empty());
    EXPECT_NE(std::string::npos, TheUser().alerts.back().find("larger than 8 MB")) << TheUser().alerts.back();

    Got archive;
    ASSERT_EQ(1, Load(Secure("/archive.tar.gz"), &archive)) << HTLoad_reason();
    EXPECT_TRUE(Site("/archive.tar.gz") == archive.bytes) << archive.bytes.size() << " bytes";
}

// https: through the proxy's tunnel (tinyproxy's CONNECT); no_proxy is not set here.
inline void TunnelsThroughTheProxy() {
    HTBoundedCopy(gPrefs.proxyServer, sizeof gPrefs.proxyServer, peers::Proxy().c_str());
    const std::string mark = Mark();
    Got got;
    HTRequest *request = nullptr;
    EXPECT_EQ(1, Load(Secure("/page.html?") + mark, &got, &request)) << HTLoad_reason();
    EXPECT_EQ(1, HTUsingProxy);
    EXPECT_EQ(HT_SECURE_CHECKED, request->secure);
    HTRequest_delete(request);
    EXPECT_EQ(Site("/page.html"), got.bytes);
    EXPECT_EQ(1u, LogLines("TLS_PORT", mark).size());
    std::string log = FileBytes(peers::Folder() + "/tinyproxy.log");
    EXPECT_NE(std::string::npos, log.find("CONNECT")) << "the proxy saw no tunnel";
    gPrefs.proxyServer[0] = '\0';
}

}  // namespace securelive
