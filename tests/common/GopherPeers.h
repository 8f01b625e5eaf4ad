// GopherPeers.h — where the Gopher test servers listen (tests/peers/gopher-peers), for the
// tests that run natively and under Wine.
//
// CTest starts the servers once (fixture "gopher_peers") and names their folder in
// VORLAN_GOPHER_PEERS. A native test program started by hand without it starts its own
// servers and stops them when it ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace gopher_peers {

struct Ports {
    int gophernicus = 0;
    int pygopherd = 0;
    int fixture = 0;  // our fixture: byte-exact Gopher replies and the CSO phone book
    std::string dir;  // the servers' folder (a Unix path)
    bool ok() const { return gophernicus && pygopherd && fixture; }
};

#ifndef _WIN32
// Servers started by this program itself, stopped when it exits.
struct OwnServers {
    std::string dir;
    ~OwnServers() {
        if (dir.empty()) return;
        std::string stop = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/gopher-peers stop " +
                           dir + " >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "gopher-peers stop failed\n");
    }
};
#endif

inline std::string Folder() {
    if (const char *dir = std::getenv("VORLAN_GOPHER_PEERS")) return dir;
#ifndef _WIN32
    static OwnServers own;
    if (own.dir.empty()) {
        char pattern[] = "/tmp/vorlan-gopher-peers.XXXXXX";
        if (!mkdtemp(pattern)) return "";
        std::string start = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/gopher-peers start " +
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
    ports.dir = Folder();
    std::string path = ports.dir + "/ports.env";
#ifdef _WIN32
    path = "Z:" + path;
#endif
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "GOPHERNICUS_PORT") ports.gophernicus = std::atoi(value.c_str());
        if (name == "PYGOPHERD_PORT") ports.pygopherd = std::atoi(value.c_str());
        if (name == "FIXTURE_PORT") ports.fixture = std::atoi(value.c_str());
    }
    return ports;
}

inline std::string Address(int port, const std::string &path) {
    return "gopher://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace gopher_peers
