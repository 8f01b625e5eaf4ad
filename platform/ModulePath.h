// ModulePath.h — where the running program lives, so it can find the files beside it.
#pragma once

// The separator between folders of the platform's paths.
#ifdef _WIN32
inline constexpr char PL_PATH_SEPARATOR = '\\';
#else
inline constexpr char PL_PATH_SEPARATOR = '/';
#endif

// Stores the full path of the running program in buf (size bytes, terminated). Returns its
// length, or 0 (buf empty) when it cannot be read or does not fit whole.
int PL_ModuleFileName(char *buf, int size);
