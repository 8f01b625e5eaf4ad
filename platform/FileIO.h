// FileIO.h — local files by handle, as file numbers below 10 name them, and the few file
// operations the library needs beyond the C streams: a regular file opened for reading and
// nothing else, a file that must not exist yet, a file put in the place of another, and the
// system's temporary directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads up to size bytes from an open file handle: the byte count, 0 at the end, -1 on error.
int PL_FileRead(int handle, char *buffer, int size);

// Writes size bytes to an open file handle: the byte count written, or -1 on error.
int PL_FileWrite(int handle, const char *buffer, int size);

// Closes a file handle: 0, or -1 on error.
int PL_FileClose(int handle);

// Opens path for reading (text: line ends as the C library reads text) when it names a
// regular file, and sets *size to its length (0 when unknown). A directory, a device, a pipe
// or a socket gives null without a byte read or a wait: a name can neither block the load
// nor pour endless data into it.
FILE *PL_OpenRegularFile(const char *path, bool text, int64_t *size);

// Puts the file from in the place of the file to, which it replaces when it exists. Returns 0,
// or -1 when it could not (from then stays where it was).
int PL_ReplaceFile(const char *from, const char *to);

// Writes what fp's buffer holds and asks the system to put the file's data on the disk, so a
// file that replaces another after this survives a crash of the system too. Returns 0, or -1
// when either failed.
int PL_SyncFile(FILE *fp);

// Creates path for binary writing, failing (null) when it exists already, so a name in a
// shared directory can never be a link planted by someone else. Natively the file is private
// to the user.
FILE *PL_CreateNewFile(const char *path);

// The temporary directory with its trailing separator into buffer (size bytes, terminated):
// the length, or 0 when it cannot be had or does not fit.
size_t PL_TempDirectory(char *buffer, size_t size);
