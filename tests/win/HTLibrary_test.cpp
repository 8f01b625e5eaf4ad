// The containers, addresses and anchors give the same answers in the 64-bit Windows build
// (32-bit long, 64-bit pointers) as natively.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../common/TestFrontEnd.h"
#include "ERR.h"
#include "HTAnchor.h"
#include "HTAtom.h"
#include "HTBTree.h"
#include "HTChunk.h"
#include "HTParse.h"

namespace {

// Checks addresses, containers and anchors with values that a 32-bit long, a signed char or a
// narrowed pointer could spoil. Strings the library allocates go through Take, which copies them,
// frees the C buffer and turns null into "(null)", so a failed call shows up as a mismatch.
std::string Take(char *s) {
    std::string result = s ? s : "(null)";
    free(s);
    return result;
}

int g_reports = 0;
void Count(const ERR_Box *) { ++g_reports; }

int CompareInts(const void *a, const void *b) {
    intptr_t x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    // Compares instead of subtracting, because a 64-bit difference may not fit the int result.
    return (x > y) - (x < y);
}

}  // namespace

TEST(WinHTLibrary, AddressesParseAndEscapeAsNatively) {
    EXPECT_EQ("http://h/x/a.html", Take(HTParse("../a.html", "http://h/x/y/z.html", PART_ALL)));
    // The slash inside the base's query does not count as a folder: b replaces s?x/y, not just y.
    EXPECT_EQ("http://h/a/b", Take(HTParse("b", "http://h/a/s?x/y", PART_ALL)));
    EXPECT_EQ("http://H/a", Take(HTParse("http://H.:80/a", "", PART_ALL)));
    EXPECT_EQ("a%20b+c%2Fd%E9", Take(HTEscape("a b+c/d\xe9", ESC_SAFE_PLUS)));
    // The cut-off escape %4 at the end still decodes, to 0x40, which is '@'.
    char escaped[] = "a%20b%2f%e9%4";
    EXPECT_EQ("a b/\xe9@", std::string(HTUnEscape(escaped)));
}

TEST(WinHTLibrary, ChunksAtomsAndTreesKeepTheirSizesAndOrder) {
    HTChunk *ch = HTChunkCreate(128);
    HTChunkPutc(ch, 'a');
    EXPECT_EQ(128, ch->allocated);
    HTChunkFree(ch);

    TestFrontEnd_change([](FrontEnd &t) { t.errors.showBox = Count; });
    g_reports = 0;
    char byte = 'x';
    // A chunk already at the largest int size, backed by a single byte: putting one more must
    // report once and store nothing, or it would write far outside that byte.
    HTChunk full = {INT32_MAX, 1 << 20, INT32_MAX, &byte};
    HTChunkPutc(&full, 'y');
    TestFrontEnd_reset();
    EXPECT_EQ(1, g_reports);
    EXPECT_EQ(INT32_MAX, full.size);

    HTAtom *high = HTAtom_for("\xff\xfe/\x80");
    EXPECT_EQ(high, HTAtom_for("\xff\xfe/\x80"));

    HTBTree *tree = HTBTree_new(CompareInts);
    for (intptr_t i = 1000; i >= 1; --i) HTBTree_add(tree, reinterpret_cast<void *>(i));
    intptr_t expect = 1;
    for (HTBTElement *e = HTBTree_next(tree, nullptr); e; e = HTBTree_next(tree, e), ++expect)
        ASSERT_EQ(expect, reinterpret_cast<intptr_t>(HTBTree_object(e)));
    EXPECT_EQ(1001, expect);
    HTBTree_free(tree);
}

TEST(WinHTLibrary, AnchorsAreFoundAgainAndRegistriesDouble) {
    HTAnchor_deleteAll();
    HTAnchor *sub = HTAnchor_findAddress("http://h/p.html#Sec");
    EXPECT_EQ(sub, HTAnchor_findAddress("http://h/p.html#sec"));
    EXPECT_EQ("http://h/p.html#Sec", Take(HTAnchor_address(sub)));
    // With p.html this makes 301 documents, and 512 is the first power of two that holds them.
    for (int i = 0; i < 300; ++i) HTAnchor_findAddress(("http://h/" + std::to_string(i)).c_str());
    EXPECT_EQ(512u, HTAnchor_registryInfo().documentCapacity);
    HTAnchor_deleteAll();
}
