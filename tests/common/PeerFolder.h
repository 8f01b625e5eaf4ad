// PeerFolder.h — the folder of a set of test servers (tests/peers/NAME start|stop DIR).
//
// CTest starts the servers once for the tests that need them and names their folder in an
// environment variable. A native test program started by hand without it starts its own servers
// in a fresh folder under /tmp and stops them when it ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace peerfolder {

#ifndef _WIN32
// Servers started by this program itself, stopped when it exits.
struct OwnServers {
    std::string script, dir;
    ~OwnServers() {
        if (dir.empty()) return;
        std::string stop = script + " stop " + dir + " >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "%s stop failed\n", script.c_str());
    }
};
#endif

// The servers' folder (a Unix path) from variable, or, natively, from servers of tests/peers/name
// started here; "" when there are none.
inline std::string Folder(const char *variable, const char *name) {
    if (const char *dir = std::getenv(variable)) return dir;
#ifndef _WIN32
    static std::map<std::string, OwnServers> own;
    OwnServers &servers = own[name];
    if (servers.dir.empty()) {
        std::string pattern = std::string("/tmp/vorlan-") + name + ".XXXXXX";
        if (!mkdtemp(&pattern[0])) return "";
        servers.script = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/" + name;
        if (std::system((servers.script + " start " + pattern + " >/dev/null").c_str()) != 0) return "";
        servers.dir = pattern;
    }
    return servers.dir;
#else
    (void)name;
    return "";
#endif
}

}  // namespace peerfolder
