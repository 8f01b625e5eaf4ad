// Peers.h — where the HTTP test servers listen (tests/peers/http-peers), for the tests that
// run natively and under Wine.
//
// CTest starts the servers once (fixture "http_peers") and names their folder in VORLAN_PEERS.
// A native test program started by hand without it starts its own servers and stops them when
// it ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "PeerFolder.h"

namespace peers {

struct Ports {
    int nginx = 0;
    int proxy = 0;
    int fixture = 0;
    std::string site;  // the folder nginx serves (a Unix path)
    bool ok() const { return nginx && proxy && fixture; }
};

inline std::string Folder() { return peerfolder::Folder("VORLAN_PEERS", "http-peers"); }

// The ports of the running servers; ok() is false when none run.
inline const Ports &Get() {
    static Ports ports;
    if (ports.ok()) return ports;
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
        if (name == "NGINX_PORT") ports.nginx = std::atoi(value.c_str());
        if (name == "PROXY_PORT") ports.proxy = std::atoi(value.c_str());
        if (name == "FIXTURE_PORT") ports.fixture = std::atoi(value.c_str());
        if (name == "SITE") ports.site = value;
    }
    return ports;
}

inline std::string Nginx(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(Get().nginx) + path;
}
inline std::string Fixture(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(Get().fixture) + path;
}
inline std::string Proxy() { return "http://127.0.0.1:" + std::to_string(Get().proxy) + "/"; }

}  // namespace peers
