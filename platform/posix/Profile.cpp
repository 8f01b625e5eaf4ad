// Profile.cpp — a native INI reader and writer that gives the answers the Windows
// private-profile calls give (as Wine implements them), so settings read the same everywhere.
//
// The file is read whole into sections and keys on every call: the files are small and read
// once at start-up. A write rewrites the whole file through a temporary file and a rename, so
// a failed write leaves the old file intact. Bytes are taken as they are (a UTF-8 byte-order
// mark is kept); only ASCII letters compare without regard to case.

#include "Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct Key {
    std::string name;
    bool hasValue = false;
    std::string value;
};

struct Section {
    std::string name;
    std::vector<Key> keys;
};

struct Profile {
    bool bom = false;
    std::vector<Section> sections;  // the first is the nameless one before any "[...]" line
};

const char kBom[] = "\xEF\xBB\xBF";

enum class Load { Ok, Missing, Failed };

std::string Trimmed(const char *begin, const char *end) {
    while (begin < end && pl_profile::IsSpace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && pl_profile::IsSpace(static_cast<unsigned char>(end[-1]))) --end;
    return std::string(begin, end);
}

std::string Trimmed(const char *text) { return Trimmed(text, text + strlen(text)); }

bool SameName(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Text up to the first NUL, as the platform's string handling would see it.
std::string UpToNul(const char *begin, const char *end) {
    const void *nul = memchr(begin, '\0', static_cast<size_t>(end - begin));
    return std::string(begin, nul ? static_cast<const char *>(nul) : end);
}

void Parse(const std::string &text, Profile &profile) {
    const char *p = text.data();
    const char *end = p + text.size();
    if (text.compare(0, 3, kBom) == 0) {
        profile.bom = true;
        p += 3;
    }
    profile.sections.emplace_back();
    Section *section = &profile.sections.back();
    while (p < end) {
        const char *line = p;
        while (p < end && *p != '\n' && *p != '\r') ++p;
        const char *lineEnd = p;
        while (p < end && (*p == '\n' || *p == '\r')) ++p;

        while (line < lineEnd && pl_profile::IsSpace(static_cast<unsigned char>(*line))) ++line;
        while (lineEnd > line && pl_profile::IsSpace(static_cast<unsigned char>(lineEnd[-1]))) --lineEnd;
        if (line == lineEnd) continue;

        if (*line == '[') {
            // The name runs to the last "]" of the line; what follows it is dropped. A line
            // with no "]" is not a section header and falls through to be a key.
            const char *close = lineEnd;
            while (close > line + 1 && close[-1] != ']') --close;
            if (close > line + 1) {
                profile.sections.emplace_back();
                section = &profile.sections.back();
                std::string raw = UpToNul(line + 1, close - 1);
                section->name = Trimmed(raw.c_str());
                continue;
            }
        }

        const char *eq = static_cast<const char *>(memchr(line, '=', static_cast<size_t>(lineEnd - line)));
        Key key;
        if (eq) {
            const char *nameEnd = eq;
            while (nameEnd > line && pl_profile::IsSpace(static_cast<unsigned char>(nameEnd[-1]))) --nameEnd;
            const char *value = eq + 1;
            while (value < lineEnd && pl_profile::IsSpace(static_cast<unsigned char>(*value))) ++value;
            key.name = UpToNul(line, nameEnd);
            key.hasValue = true;
            key.value = UpToNul(value, lineEnd);
        } else {
            key.name = UpToNul(line, lineEnd);
        }
        // Runs of keys without a name collapse into the first, as the platform keeps them.
        if (!key.name.empty() || section->keys.empty() || !section->keys.back().name.empty())
            section->keys.push_back(std::move(key));
    }
}

Load LoadProfile(const char *file, Profile &profile) {
    profile = Profile();
    FILE *f = fopen(file, "rb");
    if (!f) {
        profile.sections.emplace_back();
        return errno == ENOENT ? Load::Missing : Load::Failed;
    }
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    bool bad = ferror(f) != 0;
    fclose(f);
    if (bad) {
        profile.sections.emplace_back();
        return Load::Failed;
    }
    Parse(text, profile);
    return Load::Ok;
}

Section *FindSection(Profile &profile, const std::string &name) {
    for (Section &s : profile.sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

Key *FindKey(Section &section, const std::string &name) {
    for (Key &k : section.keys)
        if (SameName(k.name, name)) return &k;
    return nullptr;
}

// Copies value into buf the way the platform does: one pair of matching surrounding quotes is
// dropped, the text is cut to size - 1 characters, and when the cut copy could have reached the
// closing quote its last character goes (which loses a real character when the quoted text
// exactly fills the buffer).
int CopyEntry(char *buf, int size, const char *value) {
    size_t len = strlen(value);
    bool quoted = false;
    if ((value[0] == '"' || value[0] == '\'') && len >= 2 && value[len - 1] == value[0]) {
        quoted = true;
        ++value;
        --len;
    }
    size_t room = static_cast<size_t>(size) - 1;
    size_t copied = len < room ? len : room;
    memcpy(buf, value, copied);
    buf[copied] = '\0';
    if (quoted && static_cast<size_t>(size) >= len && copied > 0) buf[--copied] = '\0';
    return static_cast<int>(copied);
}

// The platform drops the trailing spaces (spaces only) of a default, keeping at least its first
// character.
std::string CleanDefault(const char *def) {
    std::string d = def ? def : "";
    size_t end = d.size();
    while (end > 1 && d[end - 1] == ' ') --end;
    d.resize(end);
    return d;
}

bool WriteAll(int fd, const std::string &text) {
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string Render(const Profile &profile) {
    std::string out;
    if (profile.bom) out += kBom;
    for (const Section &s : profile.sections) {
        if (!s.name.empty()) out += "[" + s.name + "]\r\n";
        for (const Key &k : s.keys) {
            out += k.name;
            if (k.hasValue) out += "=" + k.value;
            out += "\r\n";
        }
    }
    return out;
}

// Replaces file by a sibling temporary file, so a failure midway never leaves half a file. A
// new file gets the usual permissions, an existing one keeps its own.
bool Save(const char *file, const Profile &profile) {
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = std::string(file) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    struct stat st;
    bool ok = true;
    if (stat(file, &st) == 0) ok = fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, Render(profile)) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), file) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

}  // namespace

static int GetString(const char *section, const char *key, const char *def, char *buf, int size,
                     const char *file) {
    if (!section || !key || !file) {
        buf[0] = '\0';
        return 0;
    }
    std::string fallback = CleanDefault(def);
    Profile profile;
    if (LoadProfile(file, profile) == Load::Failed) {
        // The platform copies the default as it stands when the file cannot be opened at all.
        size_t n = fallback.size() < static_cast<size_t>(size) - 1 ? fallback.size() : static_cast<size_t>(size) - 1;
        memcpy(buf, fallback.data(), n);
        buf[n] = '\0';
        return static_cast<int>(n);
    }
    const Key *found = nullptr;
    if (Section *s = FindSection(profile, Trimmed(section))) found = FindKey(*s, Trimmed(key));
    return CopyEntry(buf, size, found && found->hasValue ? found->value.c_str() : fallback.c_str());
}

int PL_GetProfileString(const char *section, const char *key, const char *def, char *buf, int size,
                        const char *file) {
    if (!buf || size <= 0) return 0;
    try {
        return GetString(section, key, def, buf, size, file);
    } catch (const std::bad_alloc &) {
        buf[0] = '\0';  // no memory for the file's text: nothing can be read
        return 0;
    }
}

int PL_GetProfileInt(const char *section, const char *key, int def, const char *file) {
    char buf[30];
    if (PL_GetProfileString(section, key, "", buf, sizeof buf, file) == 0 || !buf[0]) return def;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(buf);
    while (*p && *p <= ' ') ++p;
    bool minus = false;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        minus = true;
        ++p;
    }
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'o' || p[1] == 'b')) {
        base = p[1] == 'x' ? 16 : p[1] == 'o' ? 8 : 2;
        p += 2;
    }
    uint32_t total = 0;
    for (;; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (*p >= 'A' && *p <= 'Z') digit = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'z') digit = *p - 'a' + 10;
        else break;
        if (digit >= base) break;
        total = total * base + digit;
    }
    if (minus) total = 0u - total;
    return static_cast<int>(total);
}

static int WriteString(const char *section, const char *key, const char *value, const char *file) {
    std::string clean;
    if (!file || !pl_profile::PrepareWrite(section, key, value, clean)) return -1;
    Profile profile;
    if (LoadProfile(file, profile) == Load::Failed) return -1;
    std::string sectionName = Trimmed(section), keyName = Trimmed(key);
    Section *s = FindSection(profile, sectionName);
    if (!s) {
        profile.sections.emplace_back();
        s = &profile.sections.back();
        s->name = sectionName;
    }
    Key *k = FindKey(*s, keyName);
    if (!k) {
        s->keys.emplace_back();
        k = &s->keys.back();
        k->name = keyName;
    } else if (k->hasValue && k->value == clean) {
        return 0;  // unchanged: the platform leaves the file alone too
    }
    k->hasValue = true;
    k->value = clean;
    return Save(file, profile) ? 0 : -1;
}

int PL_WriteProfileString(const char *section, const char *key, const char *value, const char *file) {
    try {
        return WriteString(section, key, value, file);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}
