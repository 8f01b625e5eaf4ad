// FileSave.cpp — whole files written beside their name and then put in its place.
//
// The copy beside the name is made as a new file (never opened through a name someone else
// made), so a stale or planted "NAME.part" is passed over for the next free number.

#include "FileSave.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "FileIO.h"

namespace {

enum { kPartTries = 100 };

bool WriteAll(FILE *fp, const char *bytes, size_t n) {
    bool ok = n == 0 || fwrite(bytes, 1, n, fp) == n;
    ok = fflush(fp) == 0 && ok;
    return fclose(fp) == 0 && ok;
}

// A new file beside path, or null; *part gets its name.
FILE *CreateBeside(const char *path, std::string *part) {
    for (int n = 0; n < kPartTries; ++n) {
        *part = std::string(path) + ".part";
        if (n) *part += std::to_string(n);
        if (FILE *fp = PL_CreateNewFile(part->c_str())) return fp;
        std::error_code ec;
        if (!std::filesystem::exists(*part, ec)) return nullptr;  // not a name clash: give up
    }
    return nullptr;
}

}  // namespace

int PL_SaveFile(const char *path, const char *bytes, size_t n) {
    if (!path || !*path || (n && !bytes)) return -1;
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (std::filesystem::is_directory(status)) return -1;
        FILE *device = fopen(path, "wb");
        return device && WriteAll(device, bytes, n) ? 0 : -1;
    }
    std::string part;
    FILE *fp = CreateBeside(path, &part);
    if (!fp) return -1;
    if (WriteAll(fp, bytes, n) && PL_ReplaceFile(part.c_str(), path) == 0) return 0;
    remove(part.c_str());
    return -1;
}
