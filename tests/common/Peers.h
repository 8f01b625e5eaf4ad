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

namespace peers {

struct Ports {
    int nginx = 0;
    int proxy = 0;
    int fixture = 0;
    std::string site;  // the folder nginx serves (a Unix path)
    bool ok() const { return nginx && proxy && fixture; }
};

#ifndef _WIN32
// Servers started by this program itself, stopped when it exits.
struct OwnServers {
    std::string dir;
    ~OwnServers() {
        if (dir.empty()) return;
        std::string stop = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/http-peers stop " + dir +
                           " >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "http-peers stop failed\n");
    }
};
#endif

inline std::string Folder() {
    if (const char *dir = std::getenv("VORLAN_PEERS")) return dir;
#ifndef _WIN32
    static OwnServers own;
    if (own.dir.empty()) {
        char pattern[] = "/tmp/vorlan-peers.XXXXXX";
        if (!mkdtemp(pattern)) return "";
        std::string start = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/http-peers start " +
                            pattern + " >/dev/null";
        if (std::system(start.c_str()) != 0) return "";
        own.dir = pattern;
    }
    return own.dir;
#else
    return "";
#endif
}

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
