// HostName.h — the local machine's own name, which a file address may use for itself.
#pragma once

#include <cstddef>

// The host name into buffer (size bytes, terminated): its length, or 0 when it cannot be had.
size_t PL_LocalHostName(char *buffer, size_t size);
