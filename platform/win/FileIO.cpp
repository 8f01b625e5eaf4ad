// FileIO.cpp — file handles are the system's HFILE values, read and written with _lread and
// _lwrite; new files are created with CREATE_NEW.
#include "FileIO.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "HTBounded.h"

int PL_FileRead(int handle, char *buffer, int size) {
    if (size < 0) return -1;
    UINT n = _lread(static_cast<HFILE>(handle), buffer, static_cast<UINT>(size));
    return n == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<int>(n);
}

int PL_FileWrite(int handle, const char *buffer, int size) {
    if (size < 0) return -1;
    UINT n = _lwrite(static_cast<HFILE>(handle), buffer, static_cast<UINT>(size));
    return n == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<int>(n);
}

int PL_FileClose(int handle) { return _lclose(static_cast<HFILE>(handle)) == HFILE_ERROR ? -1 : 0; }

FILE *PL_OpenRegularFile(const char *path, bool text, int64_t *size) {
    if (size) *size = 0;
    if (!path || !*path) return nullptr;
    // Device and pipe namespaces ("\\.\", "\\?\") name no file; opening one could connect to
    // a pipe's server before anything could be checked.
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        (path[2] == '.' || path[2] == '?'))
        return nullptr;
    // A directory is not opened without FILE_FLAG_BACKUP_SEMANTICS; a device name such as NUL
    // or COM1 opens, and is then told apart by its type before a byte is read.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        CloseHandle(h);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | (text ? _O_TEXT : _O_BINARY));
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE *fp = _fdopen(fd, text ? "rt" : "rb");
    if (!fp) {
        _close(fd);
        return nullptr;
    }
    if (size) *size = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return fp;
}

int PL_ReplaceFile(const char *from, const char *to) {
    if (!from || !to) return -1;
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 0 : -1;
}

int PL_SyncFile(FILE *fp) {
    if (!fp || fflush(fp) != 0) return -1;
    return _commit(_fileno(fp)) == 0 ? 0 : -1;
}

FILE *PL_CreateNewFile(const char *path) {
    if (!path || !*path) return nullptr;
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE *fp = _fdopen(fd, "wb");
    if (!fp) _close(fd);
    return fp;
}

size_t PL_TempDirectory(char *buffer, size_t size) {
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path) return 0;
    size_t len = HTBoundedCopy(buffer, size, path);
    return len == n ? len : 0;
}
