// The TCP helpers: host texts with ports, dotted-decimal addresses against names that begin
// with a digit, the one-entry lookup cache with its status text, checked lookup results,
// sockets as file numbers and complete sends.
#include "HTTCP.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "HTBounded.h"
#include "NetFake.h"
#include "Prefs.h"
#include "WAIT.h"

namespace {

// Names the fake resolver answers, what it was asked, and the status text it saw.
std::vector<std::string> g_asked;
std::vector<std::string> g_statusSeen;
int16_t g_answerType = NET_AF_INET;
int16_t g_answerLength = 4;

NET_hostent *NET_API FakeLookup(const char *name) {
    // Room for the longest answer a test asks for (an IPv6-sized one); an IPv4 address sits
    // at the front.
    static uint32_t address[4];
    static char *list[2] = {reinterpret_cast<char *>(address), nullptr};
    static char hostName[64];
    static NET_hostent entry;
    g_asked.push_back(name);
    const WaitFrame *top = WAIT_Top();
    g_statusSeen.push_back(top && top->message ? top->message : "");
    std::string lower(name);
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower == "3com.example" || lower == "www.example" || lower == "1.2.3.4.5")
        address[0] = htonl(0x7f000001);
    else if (lower == "other.example")
        address[0] = htonl(0x7f000002);
    else
        return nullptr;
    HTBoundedCopy(hostName, sizeof hostName, name);
    entry.h_name = hostName;
    entry.h_aliases = nullptr;
    entry.h_addrtype = g_answerType;
    entry.h_length = g_answerLength;
    entry.h_addr_list = list;
    return &entry;
}

class HTConnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Prefs_SetDefaults();
        scope_.fake().overrides["gethostbyname"] = AsEntry(FakeLookup);
        ASSERT_EQ(0, NET_Bind(1));
        HTConn_clearCache();
        g_asked.clear();
        g_statusSeen.clear();
        g_answerType = NET_AF_INET;
        g_answerLength = 4;
    }
    void TearDown() override { HTConn_clearCache(); }

    static NET_sockaddr_in Defaulted() {
        NET_sockaddr_in in{};
        in.sin_family = NET_AF_INET;
        in.sin_port = htons(70);
        return in;
    }
    FakeNetScope scope_;
};

}  // namespace

TEST_F(HTConnTest, HostTextsGiveAddressAndPort) {
    struct Case {
        const char *text;
        int result;
        uint32_t address;  // host order
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1", 0, 0x7f000001, 70},
        {"127.0.0.1:8080", 0, 0x7f000001, 8080},
        {"127.0.0.1:", 0, 0x7f000001, 70},        // nothing after the colon: the default
        {"127.0.0.1:http", 0, 0x7f000001, 70},    // letters: the default
        {"127.0.0.1:81abc", 0, 0x7f000001, 81},   // digits as far as they go
        {"10.1.2.3:65535", 0, 0x0a010203, 65535},
        {"3com.example", 0, 0x7f000001, 70},      // a name that begins with a digit
        {"3com.example:9", 0, 0x7f000001, 9},
        {"1.2.3.4.5", 0, 0x7f000001, 70},         // five numbers: a name
        {"127.0.0.1:0", -1, 0, 0},
        {"127.0.0.1:65536", -1, 0, 0},
        {"127.0.0.1:99999999999999999999", -1, 0, 0},
        {"256.1.1.1", -1, 0, 0},                  // not dotted-decimal, and no such name
        {"", -1, 0, 0},
        {":80", -1, 0, 0},
        {"unknown.example", -1, 0, 0},
    };
    for (const Case &c : cases) {
        NET_sockaddr_in in = Defaulted();
        int result = HTConn_parseAddress(&in, c.text);
        EXPECT_EQ(c.result, result) << c.text;
        if (c.result == 0 && result == 0) {
            EXPECT_EQ(c.address, ntohl(in.sin_addr)) << c.text;
            EXPECT_EQ(c.port, ntohs(in.sin_port)) << c.text;
            EXPECT_EQ(NET_AF_INET, in.sin_family) << c.text;
        }
    }
    NET_sockaddr_in in = Defaulted();
    EXPECT_EQ(-1, HTConn_parseAddress(&in, nullptr));
    EXPECT_EQ(-1, HTConn_parseAddress(&in, std::string(256, 'a').c_str()));
    EXPECT_EQ(-1, HTConn_parseAddress(nullptr, "127.0.0.1"));
}

TEST_F(HTConnTest, DottedDecimalIsConvertedWithoutLookupOrStatusText) {
    NET_sockaddr_in in = Defaulted();
    ASSERT_EQ(0, HTConn_parseAddress(&in, "192.168.0.1:80"));
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(HTConnTest, LookupShowsItsStatusAndIsCachedWhateverTheCase) {
    NET_sockaddr_in in = Defaulted();
    ASSERT_EQ(0, HTConn_parseAddress(&in, "www.example"));
    ASSERT_EQ(0, HTConn_parseAddress(&in, "WWW.Example:8000"));
    EXPECT_EQ(std::vector<std::string>{"www.example"}, g_asked);
    EXPECT_EQ(std::vector<std::string>{"Finding the address for the system 'www.example'"},
              g_statusSeen);
    EXPECT_STRNE("Finding the address for the system 'www.example'", WAIT_Top()->message);

    // Another name replaces the one entry; the first is looked up again afterwards.
    ASSERT_EQ(0, HTConn_parseAddress(&in, "other.example"));
    EXPECT_EQ(0x7f000002u, ntohl(in.sin_addr));
    ASSERT_EQ(0, HTConn_parseAddress(&in, "www.example"));
    EXPECT_EQ(3u, g_asked.size());
}

TEST_F(HTConnTest, FailedLookupEmptiesTheCache) {
    NET_sockaddr_in in = Defaulted();
    ASSERT_EQ(0, HTConn_parseAddress(&in, "www.example"));
    EXPECT_EQ(-1, HTConn_parseAddress(&in, "nowhere.example"));
    ASSERT_EQ(0, HTConn_parseAddress(&in, "www.example"));
    EXPECT_EQ((std::vector<std::string>{"www.example", "nowhere.example", "www.example"}),
              g_asked);
}

TEST_F(HTConnTest, OnlyFourByteIPv4AnswersAreCopied) {
    const struct {
        int16_t type, length;
    } bad[] = {{23, 16}, {NET_AF_INET, 16}, {NET_AF_INET, 0}, {23, 4}};
    for (const auto &b : bad) {
        HTConn_clearCache();
        g_answerType = b.type;
        g_answerLength = b.length;
        NET_sockaddr_in in = Defaulted();
        EXPECT_EQ(-1, HTConn_parseAddress(&in, "www.example")) << b.type << "/" << b.length;
        EXPECT_EQ(nullptr, HTConn_lookupHost("www.example"));
    }
}

TEST(HTConn, LocalHostNameIsLocalhostUntilFreed) {
    const char *name = HTConn_localHostName();
    EXPECT_STREQ("localhost", name);
    EXPECT_EQ(name, HTConn_localHostName());
    HTConn_freeLocalHostName();
    EXPECT_STREQ("localhost", HTConn_localHostName());
    HTConn_freeLocalHostName();
    EXPECT_EQ(-1, HTConn_failStatus("connect"));
}

namespace {
NET_SOCKET NET_API NoSocket(int, int, int) { return NET_INVALID_SOCKET; }
int g_sendCalls = 0;
std::string g_sent;
int NET_API DribblingSend(NET_SOCKET, const char *buf, int len, int) {
    ++g_sendCalls;
    int n = len < 3 ? len : 3;
    g_sent.append(buf, static_cast<size_t>(n));
    return n;
}
int NET_API StuckSend(NET_SOCKET, const char *, int, int) { return 0; }
}  // namespace

TEST(HTConn, InvalidSocketIsNeverAFileNumber) {
    FakeNetScope scope;
    scope.fake().overrides["socket"] = AsEntry(NoSocket);
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(-1, HTConn_openSocket());
}

TEST(HTConn, PartialSendsAreCompletedAndAStuckSendFails) {
    FakeNetScope scope;
    scope.fake().overrides["send"] = AsEntry(DribblingSend);
    ASSERT_EQ(0, NET_Bind(1));
    g_sent.clear();
    g_sendCalls = 0;
    const std::string body = "a=1&b=two&c=three";
    EXPECT_EQ(static_cast<int>(body.size()),
              HTConn_sendAll(13, body.data(), static_cast<int>(body.size())));
    EXPECT_EQ(body, g_sent);
    EXPECT_EQ(6, g_sendCalls);
    EXPECT_EQ(-1, HTConn_sendAll(3, "x", 1));  // a file handle, not a socket

    scope.fake().overrides["send"] = AsEntry(StuckSend);
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(-1, HTConn_sendAll(13, "abc", 3));
}
