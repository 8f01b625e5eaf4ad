// fuzz_gopher.cpp — a Gopher server's answers through the Gopher client: menus, documents,
// search results and CSO phone-book answers into a document in a window's record, exported as
// plain text.
//
// The first byte picks the size of the pieces the answer arrives in and the item asked for (a
// menu, a text, a search with keywords, a CSO query, a picture); the rest is what the server
// sends.
#include <cstddef>
#include <cstdint>

#include "FuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    static const char *const kAddresses[] = {
        "gopher://127.0.0.1/1/",
        "gopher://127.0.0.1:7070/0/about.txt",
        "gopher://127.0.0.1/7/search?two+words",
        "gopher://127.0.0.1:105/2/?name=smith",
        "gopher://127.0.0.1/I/picture.gif",
        "gopher://127.0.0.1/h/page.html",
        "gopher://127.0.0.1/1/sub%20menu",
        "gopher://127.0.0.1/9/binary.bin",
    };
    fuzzkit::Converse(fuzzkit::Pieces(data + 1, size - 1), fuzzkit::ChunkSize(data[0] >> 3));
    fuzzkit::LoadAndExport(kAddresses[data[0] & 7]);
    return 0;
}
