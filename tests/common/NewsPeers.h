// NewsPeers.h — where the news test server listens (tests/peers/news-peers: INN with the
// groups and articles of news_articles.py), for the tests that run natively and under Wine.
//
// CTest starts it once (fixture "news_peers") and names its folder in VORLAN_NEWS_PEERS. A
// native test program started by hand without it starts its own server and stops it when it
// ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace newspeers {

struct Server {
    int port = 0;
    int inndPid = 0;  // innd's process id (the reader connections are its nnrpd children)
    bool ok() const { return port != 0; }
};

#ifndef _WIN32
// A server started by this program itself, stopped when it exits.
struct OwnServer {
    std::string dir;
    ~OwnServer() {
        if (dir.empty()) return;
        std::string stop = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/news-peers stop " + dir +
                           " >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "news-peers stop failed\n");
    }
};
#endif

inline std::string Folder() {
    if (const char *dir = std::getenv("VORLAN_NEWS_PEERS")) return dir;
#ifndef _WIN32
    static OwnServer own;
    if (own.dir.empty()) {
        char pattern[] = "/tmp/vorlan-news.XXXXXX";
        if (!mkdtemp(pattern)) return "";
        std::string start = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/news-peers start " +
                            pattern + " >/dev/null";
        if (std::system(start.c_str()) != 0) return "";
        own.dir = pattern;
    }
    return own.dir;
#else
    return "";
#endif
}

// The running server; ok() is false when none runs.
inline const Server &Get() {
    static Server server;
    if (server.ok()) return server;
    std::string path = Folder() + "/ports.env";
#ifdef _WIN32
    path = "Z:" + path;
#endif
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "NNTP_PORT") server.port = std::atoi(value.c_str());
        if (name == "INND_PID") server.inndPid = std::atoi(value.c_str());
    }
    return server;
}

// The NNTP_Server setting that names it.
inline std::string Setting() { return "127.0.0.1:" + std::to_string(Get().port); }

}  // namespace newspeers
