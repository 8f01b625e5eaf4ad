// FtpPeers.h — where the FTP test servers listen (tests/peers/ftp-peers), and what they logged,
// for the tests that run natively and under Wine.
//
// CTest starts the servers once (fixture "ftp_peers") and names their folder in
// VORLAN_FTP_PEERS; every test that reads their logs holds the lock of the same name, so no
// other test's commands come between.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Peers.h"

namespace ftppeers {

struct Ports {
    int vsftpd = 0;      // 0 when vsftpd could not run (not root)
    int vsftpdIdle = 0;  // the vsftpd that drops idle control connections after 2 s
    int fixture = 0;     // our pyftpdlib server
    int blackHole = 0;   // listens, never accepts
    std::string site;    // the served trees (a Unix path)
    std::string user, password;  // the local user of vsftpd, empty when none was made
    bool ok() const { return fixture && blackHole; }
};

// The peers' folder as a Unix path.
inline std::string Folder() { return peers::ServersFolder("VORLAN_FTP_PEERS", "ftp-peers"); }

// A file of the peers' folder as this program opens it.
inline std::string Path(const std::string &relative) {
#ifdef _WIN32
    return "Z:" + Folder() + "/" + relative;
#else
    return Folder() + "/" + relative;
#endif
}

inline std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline const Ports &Get() {
    static Ports ports;
    if (ports.ok()) return ports;
    std::map<std::string, std::string> values = peers::PortsFile(Folder());
    ports.vsftpd = std::atoi(values["VSFTPD_PORT"].c_str());
    ports.vsftpdIdle = std::atoi(values["VSFTPD_IDLE_PORT"].c_str());
    ports.fixture = std::atoi(values["FIXTURE_PORT"].c_str());
    ports.blackHole = std::atoi(values["BLACK_HOLE_PORT"].c_str());
    ports.site = values["SITE"];
    std::istringstream login(ReadAll(Path("local-user")));
    login >> ports.user >> ports.password;
    return ports;
}

inline std::string Address(int port, const std::string &path, const std::string &login = "") {
    return "ftp://" + login + (login.empty() ? "" : "@") + "127.0.0.1:" + std::to_string(port) + path;
}

// A served file's bytes, by its path under the site folder ("anon/pub/readme.txt").
inline std::string SiteFile(const std::string &relative) {
#ifdef _WIN32
    return ReadAll("Z:" + Get().site + "/" + relative);
#else
    return ReadAll(Get().site + "/" + relative);
#endif
}

// What a server logged, read from a mark on: tests take a mark, load, and read what came after.
class LogSince {
  public:
    explicit LogSince(const std::string &relative) : path_(Path(relative)), from_(ReadAll(path_).size()) {}
    std::string Text() const {
        std::string all = ReadAll(path_);
        return all.size() > from_ ? all.substr(from_) : "";
    }
    // vsftpd: the commands received ("USER anonymous", "PASS <password>", ...), in order.
    std::vector<std::string> Commands() const { return Quoted("FTP command: Client \"127.0.0.1\", \""); }
    // vsftpd: how many control connections were made.
    int Connects() const {
        int n = 0;
        std::string text = Text();
        for (size_t at = 0; (at = text.find("CONNECT: Client", at)) != std::string::npos; ++at) ++n;
        return n;
    }
    // The fixture: the lines of its command log ({"session": N, "line": "..."}) as "N LINE".
    std::vector<std::string> FixtureLines() const {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        std::string json;
        while (std::getline(in, json)) {
            size_t s = json.find("\"session\": "), l = json.find("\"line\": \"");
            if (s == std::string::npos || l == std::string::npos) continue;
            std::string line = json.substr(l + 9, json.rfind('"') - (l + 9));
            lines.push_back(std::to_string(std::atoi(json.c_str() + s + 11)) + " " + line);
        }
        return lines;
    }

  private:
    std::vector<std::string> Quoted(const std::string &prefix) const {
        std::vector<std::string> found;
        std::istringstream in(Text());
        std::string line;
        while (std::getline(in, line)) {
            size_t at = line.find(prefix);
            if (at == std::string::npos) continue;
            std::string rest = line.substr(at + prefix.size());
            found.push_back(rest.substr(0, rest.rfind('"')));
        }
        return found;
    }
    std::string path_;
    size_t from_;
};

inline LogSince Vsftpd() { return LogSince("vsftpd/vsftpd.log"); }
inline LogSince VsftpdIdle() { return LogSince("vsftpd-idle/vsftpd.log"); }
inline LogSince Fixture() { return LogSince("fixture/commands.log"); }

}  // namespace ftppeers
