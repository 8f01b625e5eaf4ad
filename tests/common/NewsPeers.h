// NewsPeers.h — where the news test server listens (tests/peers/news-peers: INN with the
// groups and articles of news_articles.py), for the tests that run natively and under Wine.
//
// CTest starts it once (fixture "news_peers") and names its folder in VORLAN_NEWS_PEERS. A
// native test program started by hand without it starts its own server and stops it when it
// ends.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "Peers.h"

namespace newspeers {

struct Server {
    int port = 0;
    int inndPid = 0;  // innd's process id (the reader connections are its nnrpd children)
    bool ok() const { return port != 0; }
};

// The running server; ok() is false when none runs.
inline const Server &Get() {
    static Server server;
    if (server.ok()) return server;
    std::map<std::string, std::string> values =
        peers::PortsFile(peers::ServersFolder("VORLAN_NEWS_PEERS", "news-peers"));
    server.port = std::atoi(values["NNTP_PORT"].c_str());
    server.inndPid = std::atoi(values["INND_PID"].c_str());
    return server;
}

// The NNTP_Server setting that names it.
inline std::string Setting() { return "127.0.0.1:" + std::to_string(Get().port); }

}  // namespace newspeers
