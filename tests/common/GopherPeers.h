// GopherPeers.h — where the Gopher test servers listen (tests/peers/gopher-peers), for the
// tests that run natively and under Wine.
//
// CTest starts the servers once (fixture "gopher_peers") and names their folder in
// VORLAN_GOPHER_PEERS. A native test program started by hand without it starts its own
// servers and stops them when it ends.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "Peers.h"

namespace gopher_peers {

struct Ports {
    int gophernicus = 0;
    int pygopherd = 0;
    int fixture = 0;  // our fixture: byte-exact Gopher replies and the CSO phone book
    std::string dir;  // the servers' folder (a Unix path)
    bool ok() const { return gophernicus && pygopherd && fixture; }
};

// The ports of the running servers; ok() is false when none run.
inline const Ports &Get() {
    static Ports ports;
    if (ports.ok()) return ports;
    ports.dir = peers::ServersFolder("VORLAN_GOPHER_PEERS", "gopher-peers");
    std::map<std::string, std::string> values = peers::PortsFile(ports.dir);
    ports.gophernicus = std::atoi(values["GOPHERNICUS_PORT"].c_str());
    ports.pygopherd = std::atoi(values["PYGOPHERD_PORT"].c_str());
    ports.fixture = std::atoi(values["FIXTURE_PORT"].c_str());
    return ports;
}

inline std::string Address(int port, const std::string &path) {
    return "gopher://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace gopher_peers
