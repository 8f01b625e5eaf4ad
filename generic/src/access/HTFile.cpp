// HTFile.cpp — the suffix table that gives file names their content types, local file names,
// and the "file" access method.
//
// The suffix table is built on first use from the built-in list and the [Suffixes] and
// [Encodings] sections of the settings file, and lives until HTSuffix_deleteAll. Its list
// holds the most recent registration first, so settings override the built-in list and, in
// the built-in list, the last suffix of a row is the one HTFileSuffix gives for its type.
#include "HTFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

#include "ERR.h"
#include "FileIO.h"
#include "HTBounded.h"
#include "HTFWriter.h"
#include "HTParse.h"
#include "HTString.h"
#include "HostName.h"
#include "ModulePath.h"
#include "Prefs.h"
#include "Profile.h"

namespace {

struct HTSuffix {
    char *suffix;  // with its dot, such as ".gif"
    HTFormat rep;
    HTFormat encoding;  // lower case
    HTFormat language;
    float quality;
};

HTList *g_suffixes = nullptr;
HTSuffix g_noSuffix = {};       // names without a dot
HTSuffix g_unknownSuffix = {};  // names whose suffixes are not in the table
bool g_tableReady = false;

struct BuiltIn {
    const char *type;
    const char *encoding;
    const char *suffixes[8];
};

const BuiltIn kBuiltInSuffixes[] = {
    {"www/mime", "8bit", {".mime"}},
    {"application/octet-stream", "binary", {".bin"}},
    {"application/oda", "binary", {".oda"}},
    {"application/pdf", "binary", {".pdf"}},
    {"application/postscript", "8bit", {".ai", ".PS", ".eps", ".ps"}},
    {"application/x-rtf", "7bit", {".rtf"}},
    {"application/x-compressed", "binary", {".Z"}},
    {"application/x-csh", "7bit", {".csh"}},
    {"application/x-dvi", "binary", {".dvi"}},
    {"application/x-hdf", "binary", {".hdf"}},
    {"application/x-latex", "8bit", {".latex"}},
    {"application/x-netcdf", "binary", {".nc", ".cdf"}},
    {"application/x-sh", "7bit", {".sh"}},
    {"application/x-tcl", "7bit", {".tcl"}},
    {"application/x-tex", "8bit", {".tex"}},
    {"application/x-texinfo", "7bit", {".texi", ".texinfo"}},
    {"application/x-troff", "7bit", {".t", ".roff", ".tr"}},
    {"application/x-troff-man", "7bit", {".man"}},
    {"application/x-troff-me", "7bit", {".me"}},
    {"application/x-troff-ms", "7bit", {".ms"}},
    {"application/x-wais-source", "7bit", {".src"}},
    {"application/zip", "binary", {".zip"}},
    {"application/x-bcpio", "binary", {".bcpio"}},
    {"application/x-cpio", "binary", {".cpio"}},
    {"application/x-gtar", "binary", {".gtar"}},
    {"application/x-shar", "8bit", {".shar"}},
    {"application/x-sv4cpio", "binary", {".sv4cpio"}},
    {"application/x-sv4crc", "binary", {".sv4crc"}},
    {"application/x-tar", "binary", {".tar"}},
    {"application/x-ustar", "binary", {".ustar"}},
    {"audio/basic", "binary", {".snd", ".au"}},
    {"audio/x-aiff", "binary", {".aiff", ".aifc", ".aif"}},
    {"audio/x-wav", "binary", {".wav"}},
    {"image/gif", "binary", {".gif"}},
    {"image/ief", "binary", {".ief"}},
    {"image/jpeg", "binary", {".jpg", ".JPG", ".JPE", ".jpe", ".JPEG", ".jpeg"}},
    {"image/tiff", "binary", {".tif", ".tiff"}},
    {"image/cmu-raster", "binary", {".ras"}},
    {"image/x-portable-anymap", "binary", {".pnm"}},
    {"image/x-portable-bitmap", "binary", {".pbm"}},
    {"image/x-portable-graymap", "binary", {".pgm"}},
    {"image/x-portable-pixmap", "binary", {".ppm"}},
    {"image/x-rgb", "binary", {".rgb"}},
    {"image/x-xbitmap", "binary", {".xbm"}},
    {"image/x-xpixmap", "binary", {".xpm"}},
    {"image/x-xwindowdump", "binary", {".xwd"}},
    {"text/html", "8bit", {".html", ".htm"}},
    {"text/plain", "7bit", {".c", ".h", ".C", ".cc", ".hh", ".m", ".f90", ".txt"}},
    {"text/richtext", "7bit", {".rtx"}},
    {"text/tab-separated-values", "7bit", {".tsv"}},
    {"text/x-setext", "7bit", {".etx"}},
    {"video/mpeg", "binary", {".MPG", ".mpg", ".MPE", ".mpe", ".MPEG", ".mpeg"}},
    {"video/quicktime", "binary", {".qt", ".mov"}},
    {"video/x-msvideo", "binary", {".avi"}},
    {"video/x-sgi-movie", "binary", {".movie"}},
};

// Sizes of the settings values read here, terminating NUL included.
enum { kTypeSize = 63, kListSize = 255, kEncodingSize = 63, kMaxPieces = 15 };

HTFormat LowerAtom(const char *text) {
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return HTAtom_for(lower.c_str());
}

bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Registers the suffixes of one [Suffixes] value for type, until an item without a dot.
void RegisterSuffixList(const char *list, const char *type, const char *encoding) {
    const char *p = list;
    for (;;) {
        const char *start = p;
        while (*p && *p != ',') ++p;
        const char *end = p;
        while (end > start && !IsAlnum(end[-1])) --end;
        const char *dot = start;
        while (dot < end && *dot != '.') ++dot;
        if (dot >= end - 1) return;  // no dot before the item's last character
        HTSetSuffix(std::string(dot, end).c_str(), type, encoding, nullptr, 1.0f);
        if (!*p) return;
        ++p;
    }
}

void ReadSettingsSuffixes() {
    const char *file = gApp.settingsFile;
    for (int n = 0;; ++n) {
        char key[32], type[kTypeSize], list[kListSize], encoding[kEncodingSize];
        HTBoundedFormat(key, sizeof key, "TYPE%d", n);
        if (PL_GetProfileString("Viewers", key, "", type, sizeof type, file) <= 0) return;
        if (PL_GetProfileString("Suffixes", type, "", list, sizeof list, file) <= 0) continue;
        PL_GetProfileString("Encodings", type, "", encoding, sizeof encoding, file);
        RegisterSuffixList(list, type, encoding);
    }
}

void SetUpTable() {
    if (g_tableReady) return;
    g_tableReady = true;
    for (const BuiltIn &row : kBuiltInSuffixes)
        for (const char *suffix : row.suffixes)
            if (suffix) HTSetSuffix(suffix, row.type, row.encoding, nullptr, 1.0f);
    HTSetSuffix("*.*", "application/octet-stream", "binary", nullptr, 1.0f);
    HTSetSuffix("*", "text/plain", "7bit", nullptr, 1.0f);
    try {
        ReadSettingsSuffixes();
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTFile", "HTSetSuffix");
    }
}

HTSuffix *FindSuffix(const char *piece, size_t len) {
    HTList *cur = g_suffixes;
    while (HTSuffix *s = static_cast<HTSuffix *>(HTList_nextObject(cur)))
        if (strlen(s->suffix) == len && strncasecomp(s->suffix, piece, len) == 0) return s;
    return nullptr;
}

bool IsPieceStart(char c) { return c == '.' || c == ',' || c == '_'; }

// The local name of a path on this host. With DOS paths the drive notation is rebuilt ("/C|/x"
// and "/C:/x" give C:\x) and slashes turn into backslashes; otherwise the path is used as it is.
std::string LocalPath(const std::string &path) {
    if (PL_PATH_SEPARATOR != '\\') return path;
    std::string result = path;
    if (result.find_first_of(":|") != std::string::npos && !result.empty()) result.erase(0, 1);
    size_t backslashes = 0;
    for (char c : path)
        if (c == '\\') ++backslashes;
    for (char &c : result) {
        if (c == '|')
            c = ':';
        else if (c == '/')
            c = '\\';
    }
    if (!result.empty() && result.back() == '\\' && backslashes >= 2) result.pop_back();
    return result;
}

bool IsThisHost(const std::string &host) {
    if (host.empty() || strcasecomp(host.c_str(), "localhost") == 0) return true;
    char name[256];
    return PL_LocalHostName(name, sizeof name) > 0 && strcasecomp(host.c_str(), name) == 0;
}

// Takes an HTParse result, or returns false (a failed HTParse has reported itself).
bool Take(char *parsed, std::string &out) {
    if (!parsed) return false;
    out = parsed;
    free(parsed);
    return true;
}

char *LocalName(const char *address) {
    std::string host, path;
    if (!Take(HTParse(address, "", PART_HOST), host) ||
        !Take(HTParse(address, "", PART_PATH | PART_PUNCTUATION), path))
        return nullptr;
    // A NUL written as %00 would end the name early and open another file than the one named.
    if (path.find("%00") != std::string::npos) return nullptr;
    std::string unescaped(path);
    HTUnEscape(&unescaped[0]);
    unescaped.resize(strlen(unescaped.c_str()));
    std::string name = IsThisHost(host) ? LocalPath(unescaped) : "/Net/" + host + unescaped;
    char *result = nullptr;
    if (!HTSACopy(&result, name.c_str())) return nullptr;
    return result;
}

const size_t kReadBufferSize = 65536;

bool SameText(const char *a, const char *b) { return a && b && strcmp(a, b) == 0; }

// Opens a regular file for reading; a directory, a device or a pipe counts as not openable.
// The copy takes 4 KB at a time: the stream reads through buffer (kReadBufferSize bytes, kept
// by the caller until the file is closed), so the file comes in with few calls, when the
// buffer could be had.
FILE *OpenForReading(const char *name, bool text, int64_t *size, char *buffer) {
    FILE *fp = PL_OpenRegularFile(name, text, size);
    if (fp && buffer) setvbuf(fp, buffer, _IOFBF, kReadBufferSize);
    return fp;
}

int LoadFile(HTRequest *request) {
    HTContentLength = 0;
    if (!request || !request->anchor) return -12;
    const char *physical = HTAnchor_physical(request->anchor);
    std::string address;
    if (physical) {
        address = physical;
    } else if (!Take(HTAnchor_address(request->anchor), address)) {
        return -12;
    }
    std::string path, host;
    if (!Take(HTParse(address.c_str(), "", PART_PATH | PART_PUNCTUATION), path) ||
        !Take(HTParse(address.c_str(), "", PART_HOST), host))
        return -1;

    HTAtom *encoding = nullptr, *language = nullptr;
    HTFormat format = HTFileFormat(path.c_str(), &encoding, &language);
    request->content_encoding = encoding;
    request->content_language = language;
    const char *enc = HTAtom_name(encoding);
    bool text = SameText(enc, "8bit") || SameText(enc, "7bit");

    char *localName = HTLocalName(address.c_str());
    int64_t size = 0;
    std::unique_ptr<char, decltype(&free)> buffer(static_cast<char *>(malloc(kReadBufferSize)), free);
    FILE *fp = localName ? OpenForReading(localName, text, &size, buffer.get()) : nullptr;
    free(localName);
    if (fp) {
        HTContentLength = size;
        int status = HTParseFile(format, fp, request);
        fclose(fp);
        return status < 0 ? status : HT_LOAD_DONE;
    }

    if (host.empty()) return HTLoadError(request, 403, "Can't access requested file.");
    // Another host's file, or one that cannot be read here: try the same name by FTP.
    const char *rest = address.c_str();
    if (strncasecomp(rest, "file:", 5) == 0) rest += 5;
    std::string ftp = std::string("ftp:") + rest;
    if (HTLoadAbsolute(ftp.c_str(), request)) return HT_LOAD_DONE;
    return HTLoadError(request, 403, "Can't access requested file.");
}

// Writing a document back to its local file.
HTSink *FileSaveStream(HTRequest *request) {
    if (!request || !request->anchor) return nullptr;
    const char *physical = HTAnchor_physical(request->anchor);
    char *address = physical ? nullptr : HTAnchor_address(request->anchor);
    char *localName = HTLocalName(physical ? physical : address);
    free(address);
    if (!localName) return nullptr;
    FILE *fp = fopen(localName, "wb");
    free(localName);
    if (!fp) return nullptr;
    HTSink *sink = HTFWriter_new(fp);
    if (!sink) fclose(fp);
    return sink;
}

}  // namespace

HTAccessMethod HTFile = {"file", HTLoadFile, FileSaveStream};

void HTSetSuffix(const char *suffix, const char *representation, const char *encoding,
                 const char *language, float quality) {
    if (!suffix) return;
    SetUpTable();  // so that a caller's registration is never overridden by the built-in list
    HTSuffix *record;
    if (strcmp(suffix, "*") == 0) {
        record = &g_noSuffix;
    } else if (strcmp(suffix, "*.*") == 0) {
        record = &g_unknownSuffix;
    } else {
        record = nullptr;
        HTList *cur = g_suffixes;
        while (HTSuffix *s = static_cast<HTSuffix *>(HTList_nextObject(cur)))
            if (strcmp(s->suffix, suffix) == 0) {
                record = s;
                break;
            }
        if (!record) {
            if (!g_suffixes && !(g_suffixes = HTList_new())) return;
            record = static_cast<HTSuffix *>(calloc(1, sizeof(HTSuffix)));
            if (!record || !HTSACopy(&record->suffix, suffix)) {
                free(record);
                ERR_OutOfMemory("HTFile", "HTSetSuffix");
                return;
            }
            HTList_addObject(g_suffixes, record);
            if (!g_suffixes->next || g_suffixes->next->object != record) {
                free(record->suffix);
                free(record);
                return;
            }
        }
    }
    if (representation) record->rep = HTAtom_for(representation);
    if (language) record->language = HTAtom_for(language);
    if (encoding) {
        try {
            record->encoding = LowerAtom(encoding);
        } catch (const std::exception &) {
            ERR_OutOfMemory("HTFile", "HTSetSuffix");
        }
    }
    record->quality = quality;
}

HTFormat HTFileFormat(const char *filename, HTAtom **encoding, HTAtom **language) {
    if (!filename) return HTAtom_for("application/octet-stream");
    SetUpTable();
    // Only the last segment of a path names the file: a dot in a folder name says nothing.
    const char *name = filename;
    for (const char *p = filename; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;

    // The pieces, each starting at the beginning or at a '.', ',' or '_'. Beyond 15, the first
    // piece takes in the front of the name, so the suffixes at the end always count.
    const char *starts[kMaxPieces];
    int count = 0;
    size_t length = strlen(name);
    const char *end = name + length;
    for (size_t i = length; i-- > 1 && count < kMaxPieces - 1;)
        if (IsPieceStart(name[i])) starts[kMaxPieces - 1 - count++] = name + i;
    starts[kMaxPieces - 1 - count] = name;
    const char *const *pieces = starts + (kMaxPieces - 1 - count);
    int pieceCount = count + 1;

    HTFormat type = nullptr;
    HTAtom *enc = nullptr, *lang = nullptr;
    bool lastFound = false;
    for (int i = pieceCount - 1; i >= 1; --i) {
        const char *pieceEnd = i + 1 < pieceCount ? pieces[i + 1] : end;
        HTSuffix *s = FindSuffix(pieces[i], static_cast<size_t>(pieceEnd - pieces[i]));
        if (!s) break;
        if (i == pieceCount - 1) lastFound = true;
        if (!type) type = s->rep;
        if (!enc) enc = s->encoding;
        if (!lang) lang = s->language;
    }
    if (!lastFound) {
        const HTSuffix &fallback = strchr(name, '.') ? g_unknownSuffix : g_noSuffix;
        type = fallback.rep;
        enc = fallback.encoding;
        lang = fallback.language;
    }
    if (encoding) *encoding = enc ? enc : HTAtom_for("binary");
    if (language) *language = lang;
    return type ? type : HTAtom_for("application/octet-stream");
}

const char *HTFileSuffix(HTFormat format) {
    SetUpTable();
    HTList *cur = g_suffixes;
    while (HTSuffix *s = static_cast<HTSuffix *>(HTList_nextObject(cur)))
        if (s->rep == format) return s->suffix;
    return "";
}

void HTSuffix_deleteAll() {
    HTList *cur = g_suffixes;
    while (HTSuffix *s = static_cast<HTSuffix *>(HTList_nextObject(cur))) {
        free(s->suffix);
        free(s);
    }
    HTList_delete(g_suffixes);
    g_suffixes = nullptr;
    g_noSuffix = HTSuffix{};
    g_unknownSuffix = HTSuffix{};
    g_tableReady = false;
}

char *HTLocalName(const char *address) {
    if (!address) return nullptr;
    try {
        return LocalName(address);
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTFile", "HTLocalName");
        return nullptr;
    }
}

int HTLoadFile(HTRequest *request) {
    try {
        return LoadFile(request);
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTFile", "HTLoadFile");
        return -1;
    }
}
