// FileSave.h — a whole text or file written under a name the user chose, so that a failure
// never leaves a cut-off file under that name.
#pragma once

#include <cstddef>

// Writes n bytes, as they are (binary), to path. A regular file (new or replacing one that
// exists) is written beside it first ("NAME.part", numbered when that name is taken) and takes
// the name only once every byte is written and the file closed; on any failure the copy beside
// it is removed and a file that was there stays as it was. A device is written straight.
// Returns 0, or -1 when the file could not be written (nothing is reported: the caller says so
// in its own words, once).
int PL_SaveFile(const char *path, const char *bytes, size_t n);
