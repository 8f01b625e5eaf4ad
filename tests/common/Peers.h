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
// Servers this program started itself with a peers script, stopped when it exits.
struct OwnServers {
    std::string script, dir;
    ~OwnServers() {
        if (dir.empty()) return;
        std::string stop = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/" + script + " stop " +
                           dir + " >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "%s stop failed\n", script.c_str());
    }
};
#endif

// The folder of the servers the peers script tests/peers/SCRIPT runs: the one variable names
// (CTest sets it); natively, without it, servers this program starts itself.
inline std::string ServersFolder(const char *variable, const char *script) {
    if (const char *dir = std::getenv(variable)) return dir;
#ifndef _WIN32
    static std::map<std::string, OwnServers> own;
    OwnServers &servers = own[script];
    if (servers.dir.empty()) {
        std::string pattern = std::string("/tmp/vorlan-") + script + ".XXXXXX";
        if (!mkdtemp(&pattern[0])) return "";
        std::string start = std::string(VORLAN_SOURCE_DIR) + "/tests/peers/" + script + " start " +
                            pattern + " >/dev/null";
        if (std::system(start.c_str()) != 0) return "";
        servers.script = script;
        servers.dir = pattern;
    }
    return servers.dir;
#else
    return "";
#endif
}

// The NAME=VALUE lines of the servers' ports.env in folder.
inline std::map<std::string, std::string> PortsFile(const std::string &folder) {
    std::string path = folder + "/ports.env";
#ifdef _WIN32
    path = "Z:" + path;
#endif
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

inline std::string Folder() { return ServersFolder("VORLAN_PEERS", "http-peers"); }

// The ports of the running servers; ok() is false when none run.
inline const Ports &Get() {
    static Ports ports;
    if (ports.ok()) return ports;
    std::map<std::string, std::string> values = PortsFile(Folder());
    ports.nginx = std::atoi(values["NGINX_PORT"].c_str());
    ports.proxy = std::atoi(values["PROXY_PORT"].c_str());
    ports.fixture = std::atoi(values["FIXTURE_PORT"].c_str());
    ports.site = values["SITE"];
    return ports;
}

inline std::string Nginx(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(Get().nginx) + path;
}
inline std::string Fixture(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(Get().fixture) + path;
}
inline std::string Proxy() { return "http://127.0.0.1:" + std::to_string(Get().proxy) + "/"; }

// How many GET requests for path nginx has logged so far.
inline int NginxRequests(const std::string &path) {
    std::string log = Folder() + "/nginx/logs/access.log";
#ifdef _WIN32
    log = "Z:" + log;
#endif
    std::ifstream in(log);
    std::string line, want = "\"GET " + path + " ";
    int n = 0;
    while (std::getline(in, line)) n += line.find(want) != std::string::npos;
    return n;
}

}  // namespace peers
