// fuzz_news.cpp — a news server's replies through the news client: the greeting, the group
// list with descriptions, a group's article range and the headers of each article, and an
// article with its headers and body, into a document in a window's record, exported as plain
// text.
//
// The first byte picks the size of the pieces the replies arrive in and the address (the group
// list, a group, a range of a group, an article); the rest is what the server sends.
#include <cstddef>
#include <cstdint>

#include "FuzzKit.h"
#include "HTBounded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    HTBoundedCopy(gPrefs.nntpServer, sizeof gPrefs.nntpServer, "127.0.0.1:1119");
    static const char *const kAddresses[] = {
        "news:*",
        "news:comp.test",
        "news:comp.test/3-7",
        "news:article.1@example.org",
    };
    fuzzkit::Converse(fuzzkit::Pieces(data + 1, size - 1), fuzzkit::ChunkSize(data[0] >> 2));
    fuzzkit::LoadAndExport(kAddresses[data[0] & 3]);
    return 0;
}
