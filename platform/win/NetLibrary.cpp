// NetLibrary.cpp — the socket library is loaded by file name and bound by entry-point name,
// never linked, so the browser can use the relay shim in its place. The types of NetLibrary.h mirror
// the Windows Sockets ones; the checks below keep them so.

#include "NetLibrary.h"

#include <cstddef>
#include <windows.h>
#include <winsock2.h>  // types only, for the checks: nothing here calls the library

static_assert(sizeof(NET_WSAData) == sizeof(WSADATA), "start-up data");
static_assert(offsetof(NET_WSAData, szDescription) == offsetof(WSADATA, szDescription), "desc");
static_assert(offsetof(NET_WSAData, iMaxSockets) == offsetof(WSADATA, iMaxSockets), "sockets");
static_assert(offsetof(NET_WSAData, lpVendorInfo) == offsetof(WSADATA, lpVendorInfo), "vendor");
static_assert(sizeof(NET_sockaddr_in) == sizeof(sockaddr_in), "socket address");
static_assert(offsetof(NET_sockaddr_in, sin_addr) == offsetof(sockaddr_in, sin_addr), "address");
static_assert(sizeof(NET_hostent) == sizeof(hostent), "host entry");
static_assert(offsetof(NET_hostent, h_length) == offsetof(hostent, h_length), "length");
static_assert(offsetof(NET_hostent, h_addr_list) == offsetof(hostent, h_addr_list), "list");
static_assert(sizeof(NET_fd_set) == sizeof(fd_set), "socket set");
static_assert(sizeof(NET_timeval) == sizeof(timeval), "time");
static_assert(sizeof(NET_SOCKET) == sizeof(SOCKET), "socket");

namespace {

// No "file not found" box may interrupt start-up: a missing library is reported once, by it.
HMODULE QuietLoad(const char *fileName) {
    UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(fileName);
    SetErrorMode(previous);
    return module;
}

void *Load(const char *fileName) { return reinterpret_cast<void *>(QuietLoad(fileName)); }

void *Symbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Unload(void *library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

// Windows 3.x with its 32-bit subsystem: not NT (high bit set) and major version below 4.
int Needs16BitStack(void) {
    DWORD version = GetVersion();
    return (version & 0x80000000u) && LOBYTE(LOWORD(version)) < 4;
}

const NET_Loader kLoader = {Load, Symbol, Unload, Needs16BitStack};

}  // namespace

const NET_Loader *PL_NetLoader(void) { return &kLoader; }
