// fuzz_ftp.cpp — an FTP server's replies through the FTP client: the greeting and login, the
// passive-mode reply, the transfer replies, and the data connection's file or name list into
// a document in a window's record, exported as plain text.
//
// The first byte picks the size of the pieces the data arrives in and the address (a file, a
// directory, a picture, a page, with or without a login); the rest is what the server sends on
// the control connection, the separator of FuzzKit.h, and what it sends on each data
// connection in turn.
#include <cstddef>
#include <cstdint>

#include "FuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    static const char *const kAddresses[] = {
        "ftp://127.0.0.1/pub/readme.txt",
        "ftp://127.0.0.1/pub/",
        "ftp://user:secret@127.0.0.1:2121/home/page.html",
        "ftp://127.0.0.1/pub/picture.gif",
    };
    fuzzkit::Converse(fuzzkit::Pieces(data + 1, size - 1), fuzzkit::ChunkSize(data[0] >> 2));
    fuzzkit::LoadAndExport(kAddresses[data[0] & 3]);
    return 0;
}
