// FileIO.h — local files by handle, as file numbers below 10 name them, and the few file
// operations the library needs beyond the C streams: a file that must not exist yet, and the
// system's temporary directory.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads up to size bytes from an open file handle: the byte count, 0 at the end, -1 on error.
int PL_FileRead(int handle, char *buffer, int size);

// Writes size bytes to an open file handle: the byte count written, or -1 on error.
int PL_FileWrite(int handle, const char *buffer, int size);

// Closes a file handle: 0, or -1 on error.
int PL_FileClose(int handle);

// Creates path for binary writing, failing (null) when it exists already, so a name in a
// shared directory can never be a link planted by someone else. Natively the file is private
// to the user.
FILE *PL_CreateNewFile(const char *path);

// The temporary directory with its trailing separator into buffer (size bytes, terminated):
// the length, or 0 when it cannot be had or does not fit.
size_t PL_TempDirectory(char *buffer, size_t size);
