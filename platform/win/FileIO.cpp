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
