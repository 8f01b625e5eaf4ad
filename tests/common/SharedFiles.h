// SharedFiles.h — fixture paths, private temporary folders and whole-file reads for the tests
// that run both natively and under Wine.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace shared {

#ifdef _WIN32
const char kSep = '\\';
#else
const char kSep = '/';
#endif

// A file of tests/fixtures/ini. Under Wine the source tree is reached through drive Z:.
inline std::string Fixture(const std::string &name) {
    std::string path = std::string(VORLAN_SOURCE_DIR) + "/tests/fixtures/ini/" + name;
#ifdef _WIN32
    for (char &c : path)
        if (c == '/') c = '\\';
    path = "Z:" + path;
#endif
    return path;
}

inline std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool WriteAll(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

inline bool Exists(const std::string &path) { return static_cast<bool>(std::ifstream(path)); }

// A folder of the test's own, removed with its files at the end: tests may run in parallel, so
// nothing is ever written to a shared place.
class TempFolder {
  public:
    TempFolder() {
#ifdef _WIN32
        char base[MAX_PATH];
        DWORD n = GetTempPathA(sizeof base, base);
        if (n == 0 || n >= sizeof base) return;
        static unsigned serial = 0;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            char name[MAX_PATH];
            snprintf(name, sizeof name, "%svorlan-%lu-%lu-%u", base, GetCurrentProcessId(), GetTickCount(), serial++);
            if (CreateDirectoryA(name, nullptr)) path_ = name;
        }
#else
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorlan-XXXXXX";
        if (mkdtemp(&pattern[0])) path_ = pattern;
#endif
    }
    ~TempFolder() {
        if (path_.empty()) return;
#ifdef _WIN32
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                if (name != "." && name != "..") DeleteFileA((path_ + "\\" + name).c_str());
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(path_.c_str());
#else
        nftw(path_.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
#endif
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + kSep + name; }
    // A copy of a fixture in this folder; returns its path.
    std::string Copy(const std::string &fixture) const {
        std::string to = File(fixture);
        WriteAll(to, ReadAll(Fixture(fixture)));
        return to;
    }

  private:
    std::string path_;
};

}  // namespace shared
