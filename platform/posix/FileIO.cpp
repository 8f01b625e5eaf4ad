// FileIO.cpp — file handles are POSIX descriptors; a read interrupted by a signal is retried.
#include "FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "HTBounded.h"

int PL_FileRead(int handle, char *buffer, int size) {
    if (size < 0) return -1;
    ssize_t n;
    do n = read(handle, buffer, static_cast<size_t>(size));
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

int PL_FileWrite(int handle, const char *buffer, int size) {
    if (size < 0) return -1;
    int done = 0;
    while (done < size) {
        ssize_t n = write(handle, buffer + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<int>(n);
    }
    return done;
}

int PL_FileClose(int handle) { return close(handle) == 0 ? 0 : -1; }

FILE *PL_OpenRegularFile(const char *path, bool text, int64_t *size) {
    (void)text;  // the same bytes either way here
    if (size) *size = 0;
    if (!path || !*path) return nullptr;
    // A device is not even opened (some act on an open or a close). What was opened is looked
    // at again, and without waiting: a pipe put there meanwhile would hold the open forever.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, "rb");
    if (!fp) {
        close(fd);
        return nullptr;
    }
    if (size) *size = st.st_size > 0 ? int64_t(st.st_size) : 0;
    return fp;
}

int PL_ReplaceFile(const char *from, const char *to) {
    if (!from || !to) return -1;
    return rename(from, to) == 0 ? 0 : -1;
}

int PL_SyncFile(FILE *fp) {
    if (!fp || fflush(fp) != 0) return -1;
    int r;
    do r = fsync(fileno(fp));
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

FILE *PL_CreateNewFile(const char *path) {
    if (!path || !*path) return nullptr;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, "wb");
    if (!fp) close(fd);
    return fp;
}

size_t PL_TempDirectory(char *buffer, size_t size) {
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    size_t len = HTBoundedCopy(buffer, size, dir);
    if (len == 0 || dir[len] != '\0') return 0;  // did not fit
    if (buffer[len - 1] != '/') {
        if (len + 2 > size) return 0;
        buffer[len++] = '/';
        buffer[len] = '\0';
    }
    return len;
}
