// Anchors: one per document address, sub anchors for named places, registries for the end.
#include "HTAnchor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {

// HTAnchor_address gives a string the caller must release with free, not delete.
struct FreeDeleter {
    void operator()(char *p) const { free(p); }
};
using Owned = std::unique_ptr<char, FreeDeleter>;

// The address table's bucket of an address.
unsigned Bucket(const std::string &s) {
    // Repeats the table's own sum, one character at a time: "ab" gives 97, then (3 * 97 + 98) %
    // 101 = 86. It has to change along with the table, or the bucket counts in the test of the
    // twins mean nothing.
    unsigned h = 0;
    for (unsigned char c : s) h = (3 * h + c) % 101;
    return h;
}

class HTAnchorTest : public ::testing::Test {
  protected:
    // The table and the registries are shared by the whole program. They are emptied before a test
    // as well as after, so that anchors from elsewhere don't count in the registry numbers.
    void SetUp() override { HTAnchor_deleteAll(); }
    void TearDown() override { HTAnchor_deleteAll(); }
};

}  // namespace

TEST_F(HTAnchorTest, OneDocumentAnchorPerAddress) {
    HTAnchor *a = HTAnchor_findAddress("http://h/p.html");
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(HTAnchor_isDocument(a));
    EXPECT_EQ(a, HTAnchor_findAddress("http://h/p.html"));
    HTDocAnchor *doc = HTAnchor_parent(a);
    EXPECT_EQ(a, doc);
    EXPECT_STREQ("http://h/p.html", doc->address);
    EXPECT_EQ(nullptr, doc->children);
    EXPECT_EQ(nullptr, HTAnchor_title(doc));
    EXPECT_NE(a, HTAnchor_findAddress("http://h/q.html"));
    EXPECT_EQ(nullptr, HTAnchor_findAddress(nullptr));
    EXPECT_EQ(nullptr, HTAnchor_parent(nullptr));
}

TEST_F(HTAnchorTest, NamedPlacesAreSubAnchorsMatchedIgnoringCase) {
    HTAnchor *sub = HTAnchor_findAddress("http://h/p.html#a");
    ASSERT_NE(nullptr, sub);
    EXPECT_FALSE(HTAnchor_isDocument(sub));
    EXPECT_EQ(sub, HTAnchor_findAddress("http://h/p.html#A"));
    HTDocAnchor *doc = HTAnchor_parent(sub);
    EXPECT_EQ(HTAnchor_findAddress("http://h/p.html"), doc);
    // This cast is right only because the anchor was found not to be a document.
    EXPECT_STREQ("a", static_cast<HTSubAnchor *>(sub)->tag);
    EXPECT_EQ(1, HTList_count(doc->children));

    Owned subAddress(HTAnchor_address(sub)), docAddress(HTAnchor_address(doc));
    EXPECT_STREQ("http://h/p.html#a", subAddress.get());
    EXPECT_STREQ("http://h/p.html", docAddress.get());
    EXPECT_EQ(nullptr, HTAnchor_address(nullptr));

    // Only the text up to a second "#" names the place.
    EXPECT_EQ(sub, HTAnchor_findAddress("http://h/p.html#a#b"));
}

TEST_F(HTAnchorTest, ABareHashKeepsItsOwnDocumentAnchor) {
    HTAnchor *bare = HTAnchor_findAddress("http://h/p.html#");
    ASSERT_NE(nullptr, bare);
    EXPECT_TRUE(HTAnchor_isDocument(bare));
    // With nothing after it the hash stays part of the address, so this document is separate from
    // the one without it.
    EXPECT_STREQ("http://h/p.html#", HTAnchor_parent(bare)->address);
    EXPECT_NE(bare, HTAnchor_findAddress("http://h/p.html"));
}

TEST_F(HTAnchorTest, EmptyAndNullTagsAlwaysMakeNewSubAnchors) {
    HTDocAnchor *doc = HTAnchor_parent(HTAnchor_findAddress("http://h/"));
    // An empty or missing tag never matches, not even an earlier empty one, so each call adds a
    // child. The registry test uses this to make many sub anchors on one document.
    HTSubAnchor *first = HTAnchor_findChild(doc, "");
    HTSubAnchor *second = HTAnchor_findChild(doc, "");
    HTSubAnchor *third = HTAnchor_findChild(doc, nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(nullptr, third->tag);
    EXPECT_EQ(3, HTList_count(doc->children));
    // A sub anchor that names no place stands for its document.
    Owned address(HTAnchor_address(third)), empty(HTAnchor_address(first));
    EXPECT_STREQ("http://h/", address.get());
    EXPECT_STREQ("http://h/", empty.get());
    EXPECT_EQ(nullptr, HTAnchor_findChild(nullptr, "x"));
}

TEST_F(HTAnchorTest, TheNewestChildWithTheTagIsFound) {
    HTDocAnchor *doc = HTAnchor_parent(HTAnchor_findAddress("http://h/"));
    HTSubAnchor *first = HTAnchor_findChild(doc, "sec");  // the first child is always new
    HTSubAnchor *again = HTAnchor_findChild(doc, "SEC");
    EXPECT_EQ(first, again);
    HTSubAnchor *other = HTAnchor_findChild(doc, "other");
    EXPECT_NE(first, other);
    // New children go to the front of the list, so index 0 is the newest, and a search from the
    // front meets it first.
    EXPECT_EQ(other, HTList_objectAt(doc->children, 0));
}

TEST_F(HTAnchorTest, AddressesDifferingInCaseAreDistinctWhateverTheirBucket) {
    // Of the twins that differ from one address only in the case of some letters, some land in
    // its bucket and some do not: every one stays a distinct anchor all the same.
    const std::string lower = "http://h/abcdefghijkl.html";
    HTAnchor *original = HTAnchor_findAddress(lower.c_str());
    int sameBucket = 0, otherBucket = 0;
    for (unsigned pattern = 1; pattern < 4096; pattern += 7) {
        std::string twin = lower;
        for (int k = 0; k < 12; ++k)
            if (pattern >> k & 1) twin[9 + k] = static_cast<char>(toupper(static_cast<unsigned char>(twin[9 + k])));
        ++(Bucket(twin) == Bucket(lower) ? sameBucket : otherBucket);
        HTAnchor *anchor = HTAnchor_findAddress(twin.c_str());
        ASSERT_NE(nullptr, anchor);
        EXPECT_NE(original, anchor) << twin;
        EXPECT_STREQ(twin.c_str(), HTAnchor_parent(anchor)->address);
        EXPECT_EQ(anchor, HTAnchor_findAddress(twin.c_str()));
    }
    // Without these two checks the test could pass with all twins in one kind of bucket and show
    // nothing about the other.
    EXPECT_GT(sameBucket, 0);
    EXPECT_GT(otherBucket, 0);
    EXPECT_EQ(original, HTAnchor_findAddress(lower.c_str()));
}

TEST_F(HTAnchorTest, DocumentFactsAreKept) {
    HTDocAnchor *doc = HTAnchor_parent(HTAnchor_findAddress("gopher://h/7/search"));
    HTAnchor_setTitle(doc, "First");
    HTAnchor_setTitle(doc, "Second");
    EXPECT_STREQ("Second", HTAnchor_title(doc));
    EXPECT_FALSE(HTAnchor_isIndex(doc));
    HTAnchor_setIndex(doc);
    EXPECT_TRUE(HTAnchor_isIndex(doc));
    EXPECT_TRUE(doc->is_index);
    HTAnchor_setPhysical(doc, "http://proxy/gopher://h/7/search");
    EXPECT_STREQ("http://proxy/gopher://h/7/search", HTAnchor_physical(doc));
    HTAccessMethod *method = reinterpret_cast<HTAccessMethod *>(&doc);  // any pointer will do
    HTAnchor_setProtocol(doc, method);
    EXPECT_EQ(method, HTAnchor_protocol(doc));
    HTAnchor_setTitle(doc, nullptr);
    EXPECT_EQ(nullptr, HTAnchor_title(doc));
    // Null anchors are ignored.
    HTAnchor_setTitle(nullptr, "x");
    HTAnchor_setIndex(nullptr);
    EXPECT_EQ(nullptr, HTAnchor_physical(nullptr));
    EXPECT_EQ(nullptr, HTAnchor_protocol(nullptr));
}

TEST_F(HTAnchorTest, RegistriesStartWithRoomAndDouble) {
    HTAnchor_initRegistry();
    HTAnchorRegistryInfo info = HTAnchor_registryInfo();
    EXPECT_EQ(0u, info.documents);
    EXPECT_EQ(256u, info.documentCapacity);
    EXPECT_EQ(1024u, info.subCapacity);

    std::vector<HTAnchor *> anchors;
    // One more than the capacity of 256, which forces the first doubling, to 512.
    for (int i = 0; i < 257; ++i)
        anchors.push_back(HTAnchor_findAddress(("http://h/" + std::to_string(i)).c_str()));
    info = HTAnchor_registryInfo();
    EXPECT_EQ(257u, info.documents);
    EXPECT_EQ(512u, info.documentCapacity);
    // Growing moved no anchor: each address still gives the anchor it gave first.
    for (int i = 0; i < 257; ++i)
        EXPECT_EQ(anchors[i], HTAnchor_findAddress(("http://h/" + std::to_string(i)).c_str()));

    HTDocAnchor *doc = HTAnchor_parent(anchors[0]);
    // Empty tags, because a real tag would give the same sub anchor each time. The 1025th passes
    // the capacity of 1024.
    for (int i = 0; i < 1025; ++i) HTAnchor_findChild(doc, "");
    info = HTAnchor_registryInfo();
    EXPECT_EQ(1025u, info.subs);
    EXPECT_EQ(2048u, info.subCapacity);
}

TEST_F(HTAnchorTest, DeleteAllStartsAfresh) {
    HTAnchor *sub = HTAnchor_findAddress("http://h/p#x");
    HTAnchor_setTitle(HTAnchor_parent(sub), "t");
    HTAnchor_setPhysical(HTAnchor_parent(sub), "p");
    // From here on sub no longer points to a live anchor, so only anchors looked up afresh may be
    // used.
    HTAnchor_deleteAll();
    HTAnchorRegistryInfo info = HTAnchor_registryInfo();
    EXPECT_EQ(0u, info.documents);
    EXPECT_EQ(0u, info.subs);
    HTAnchor *again = HTAnchor_findAddress("http://h/p");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(nullptr, HTAnchor_parent(again)->children);
    EXPECT_EQ(nullptr, HTAnchor_title(HTAnchor_parent(again)));
}

TEST_F(HTAnchorTest, OutOfMemoryLeavesNoHalfMadeAnchor) {
    ErrRecorder errors;
    for (const char *address : {"http://h/new.html", "http://h/new.html#part"}) {
        // Fail each allocation of the lookup in turn until one lookup gets through.
        HTAnchor *made = nullptr;
        int attempts = 0;
        // The number passed to FailingAllocations grows by one per round, so the failure moves
        // from the lookup's first allocation to later ones until none is hit. In the second pass
        // the document already exists from the first, so the failures there concern the sub
        // anchor.
        while (!made) {
            // Stops the loop if the lookup never succeeds.
            ASSERT_LT(attempts, 20) << address;
            // Taken before each try, because a failed lookup must leave both counts as they were.
            HTAnchorRegistryInfo before = HTAnchor_registryInfo();
            size_t reports = ErrRecorder::texts().size();
            {
                // The inner block ends the forced failures before the checks below, which may need
                // memory themselves.
                FailingAllocations fail(attempts++);
                made = HTAnchor_findAddress(address);
                if (!made) {
                    // A null result is accepted only if an allocation was really made to fail.
                    EXPECT_GT(fail.failures(), 0);
                }
            }
            if (!made) {
                EXPECT_EQ(reports + 1, ErrRecorder::texts().size()) << "one report per failure";
                HTAnchorRegistryInfo after = HTAnchor_registryInfo();
                EXPECT_EQ(before.documents, after.documents);
                EXPECT_EQ(before.subs, after.subs);
            }
        }
        EXPECT_GT(attempts, 1);
        EXPECT_EQ(made, HTAnchor_findAddress(address));
        Owned back(HTAnchor_address(made));
        EXPECT_STREQ(address, back.get());
    }
    // The first allocation of a lookup is made while parsing the address, hence this text in the
    // first report.
    EXPECT_EQ("Out of memory: HTParse HTParse", ErrRecorder::texts()[0]);

    HTAnchor *doc = HTAnchor_findAddress("http://h/new.html");
    // Drops the earlier reports, so that the count of 1 below belongs to HTAnchor_address alone.
    ErrRecorder::texts().clear();
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, HTAnchor_address(doc));
    }
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTAnchor HTAnchor_address", ErrRecorder::texts()[0]);
}
