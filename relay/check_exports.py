#!/usr/bin/python3
"""check_exports.py OBJDUMP DLL -- the DLL's export table is exactly the Windows Sockets 1.1
table of names and ordinals, undecorated (no stdcall @N suffixes)."""
import re
import subprocess
import sys

WANT = {
    1: "accept", 2: "bind", 3: "closesocket", 4: "connect", 5: "getpeername",
    6: "getsockname", 7: "getsockopt", 8: "htonl", 9: "htons", 10: "inet_addr",
    11: "inet_ntoa", 12: "ioctlsocket", 13: "listen", 14: "ntohl", 15: "ntohs", 16: "recv",
    17: "recvfrom", 18: "select", 19: "send", 20: "sendto", 21: "setsockopt", 22: "shutdown",
    23: "socket", 51: "gethostbyaddr", 52: "gethostbyname", 53: "getprotobyname",
    54: "getprotobynumber", 55: "getservbyname", 56: "getservbyport", 57: "gethostname",
    101: "WSAAsyncSelect", 102: "WSAAsyncGetHostByAddr", 103: "WSAAsyncGetHostByName",
    104: "WSAAsyncGetProtoByNumber", 105: "WSAAsyncGetProtoByName",
    106: "WSAAsyncGetServByPort", 107: "WSAAsyncGetServByName", 108: "WSACancelAsyncRequest",
    109: "WSASetBlockingHook", 110: "WSAUnhookBlockingHook", 111: "WSAGetLastError",
    112: "WSASetLastError", 113: "WSACancelBlockingCall", 114: "WSAIsBlocking",
    115: "WSAStartup", 116: "WSACleanup", 151: "__WSAFDIsSet", 500: "WEP",
}


def main():
    objdump, dll = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                          text=True).stdout
    base = int(re.search(r"Ordinal Base\s+(\d+)", text).group(1))
    table = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    got = {}
    for m in re.finditer(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$", table, re.M):
        got[int(m.group(1)) + base] = m.group(2)
    # Exported entries with no name would show only in the address table: count them too.
    addresses = text.split("Export Address Table", 1)[1].split("[Ordinal/Name Pointer]")[0]
    unnamed = [int(m.group(1)) + base
               for m in re.finditer(r"^\s*\[\s*(\d+)\]\s+\+base\[\s*\d+\]", addresses, re.M)
               if int(m.group(1)) + base not in got]
    if got != WANT or unnamed:
        for ordinal in sorted(set(WANT) | set(got)):
            if WANT.get(ordinal) != got.get(ordinal):
                print("ordinal %d: want %s, have %s" % (ordinal, WANT.get(ordinal),
                                                        got.get(ordinal)))
        for ordinal in unnamed:
            print("ordinal %d: exported without a name" % ordinal)
        return 1
    print("%s: %d exports, names and ordinals as the socket interface has them"
          % (dll, len(got)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
