// The hotlist and the global history on disk: what the writers put in the two pages reads back
// as it was (hostile titles and addresses included), hand-edited pages read through the
// program's own parser, and no failure ever costs the user the list that was there.
#include "HTGlobalHistory.h"
#include "HTHotList.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "../common/SharedFiles.h"
#include "HTAnchor.h"
#include "HTListPage.h"
#include "StringTable.h"

namespace {

struct Entry {
    std::string key, value;
    intptr_t tag;
    bool operator==(const Entry &o) const { return key == o.key && value == o.value && tag == o.tag; }
};

std::vector<Entry> Entries(const StringTable *table) {
    std::vector<Entry> out;
    for (int i = 0; table && i < StringTable_count(table); ++i) {
        const char *key = nullptr, *value = nullptr;
        intptr_t tag = 0;
        StringTable_get(table, i, &key, &value, &tag);
        out.push_back({key ? key : "(null)", value ? value : "(null)", tag});
    }
    return out;
}

std::string Describe(const std::vector<Entry> &entries) {
    std::string s;
    for (const Entry &e : entries) s += "[" + e.key + " | " + e.value + " | " + std::to_string(e.tag) + "]\n";
    return s;
}

// Both tables are process-wide: every test leaves them released.
struct Lists {
    ~Lists() {
        HotList_Release();
        GlobalHistory_Release();
    }
};

// Titles and addresses a page could hold that would break a writer that does not escape: each
// tries to end its element early or to plant an entry of its own.
const char *const kHostileTitles[] = {
    "</a><a href=\"http://planted.example/\">Planted</a>",
    "Fish & Chips <b>bold</b> > less",
    "&amp; written as an entity, &lt;tag&gt;",
    "\"Quoted\" 'apostrophe' -->",
    "Caf\xe9 na\xefve \x80 euro",  // code-page letters
    "<!-- comment start",
    "<title>",
};
const char *const kHostileAddresses[] = {
    "http://example.com/a?x=1&y=2",
    "http://example.com/\"><a href=\"http://planted.example/\">x",
    "http://example.com/<script>",
    "http://example.com/it's",
    "http://example.com/amp&amp;",
    "http://example.com/&lt;",
    "http://example.com/plain",
};

}  // namespace

TEST(HotList, HostileTitlesAndAddressesReadBackAsWritten) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.File("hotlist.htm");
    ASSERT_EQ(0, HotList_Load(path.c_str()));  // no file yet: an empty list, loaded
    for (size_t i = 0; i < sizeof kHostileTitles / sizeof *kHostileTitles; ++i)
        EXPECT_EQ(0, HotList_Add(kHostileTitles[i], kHostileAddresses[i])) << kHostileTitles[i];
    // Without a title the address is the key.
    EXPECT_EQ(0, HotList_Add("", "http://example.com/untitled"));
    EXPECT_EQ(0, HotList_Add(nullptr, "http://example.com/null-title"));
    const std::vector<Entry> written = Entries(HotList_Table());
    ASSERT_EQ(9u, written.size());
    EXPECT_EQ("http://example.com/untitled", written[7].key);

    const std::string page = shared::ReadAll(path);  // written at once by every add
    EXPECT_EQ(0u, page.find("<title>HotList</title>\n\n<h1>HotList Page</h1>\n")) << page;
    EXPECT_EQ(std::string::npos, page.find("planted.example/\">")) << page;

    ASSERT_EQ(0, HotList_Load(path.c_str()));
    EXPECT_EQ(written, Entries(HotList_Table())) << "written:\n" << Describe(written) << "read:\n"
                                                 << Describe(Entries(HotList_Table())) << page;
}

TEST(GlobalHistory, HostileTitlesAndAddressesReadBackAsWritten) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.File("globhist.htm");
    ASSERT_EQ(0, GlobalHistory_Load(path.c_str()));
    const size_t n = sizeof kHostileTitles / sizeof *kHostileTitles;
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(0, GlobalHistory_Add(kHostileAddresses[i], kHostileTitles[i], intptr_t(1700000000 + i)));
    // The history keeps a title's leading spaces, as its reader does.
    EXPECT_EQ(0, GlobalHistory_Add("http://example.com/spaced", "  spaced", 1600000000));
    ASSERT_EQ(0, GlobalHistory_SaveLoaded());
    const std::vector<Entry> written = Entries(GlobalHistory_Table());  // sorted newest first
    ASSERT_EQ(n + 1, written.size());
    EXPECT_EQ(kHostileAddresses[n - 1], written[0].key);
    EXPECT_EQ("  spaced", written[n].value);

    const std::string page = shared::ReadAll(path);
    EXPECT_EQ(0u, page.find("<title>Global History</title>\n\n<h1>Global History Page</h1>\n")) << page;
    EXPECT_NE(std::string::npos, page.find("<a href=\"http://example.com/plain\" name=\"1700000006\">")) << page;

    ASSERT_EQ(0, GlobalHistory_Load(path.c_str()));
    EXPECT_EQ(written, Entries(GlobalHistory_Table())) << "written:\n" << Describe(written) << "read:\n"
                                                       << Describe(Entries(GlobalHistory_Table())) << page;
}

TEST(HotList, ReadsAHandEditedPageThroughTheParser) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.File("hotlist.htm");
    ASSERT_TRUE(shared::WriteAll(path,
                                 "<html><head><title>My links</title><style>a { color: red }</style></head>\n"
                                 "<body><h1>Links</h1><!-- <a href=\"http://commented.example/\">Commented</a> -->\n"
                                 "<ul><li><a href=\"http://one.example/\">  <b>One</b>\nlink\t</a>\n"
                                 "<li><A HREF=\"notes/two.htm#top\">Two</A>\n"
                                 "<li><a href=\"http://dup.example/\">One link</a>\n"
                                 "<li><a name=\"place\">Just a place</a>\n"
                                 "<li><a href=\"http://image.example/\"><img src=\"x.gif\"></a>\n"
                                 "<li><a href=\"http://user:secret@host.example/\">With password</a>\n"
                                 "<li><a href=\" http://trimmed.example/ \">Trimmed &amp; decoded</a>\n"
                                 "<li><a href=\"../up/./three.htm\">Three</a>\n"
                                 "</ul></body></html>\n"));
    ASSERT_EQ(0, HotList_Load(path.c_str()));
    std::string base = "file:///" + folder.path().substr(folder.path()[0] == '/' ? 1 : 0);
    std::string parent = base.substr(0, base.rfind('/'));
    const std::vector<Entry> want = {
        {"One link", "http://one.example/", 0},  // the later link of the same text is left out
        {"Two", base + "/notes/two.htm#top", 0},
        {"With password", "http://user@host.example/", 0},
        {"Trimmed & decoded", "http://trimmed.example/", 0},
        {"Three", parent + "/up/three.htm", 0},
    };
    EXPECT_EQ(want, Entries(HotList_Table())) << Describe(Entries(HotList_Table()));
}

TEST(GlobalHistory, AVisitMovesItsAddressAndTheFileListsNewestFirst) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.File("globhist.htm");
    ASSERT_TRUE(shared::WriteAll(path, "<h1>Edited</h1>\n"
                                       "<a href=\"http://b.example/\" name=\"200\">B</a><p>\n"
                                       "<a href=\"http://nameless.example/\">No time</a><p>\n"
                                       "<a href=\"http://odd.example/\" name=\"12abc\">Odd time</a><p>\n"
                                       "<a href=\"http://a.example/\" name=\"100\">A</a><p>\n"));
    ASSERT_EQ(0, GlobalHistory_Load(path.c_str()));
    EXPECT_EQ(0, GlobalHistory_Add("http://a.example/", "A again", 300));
    EXPECT_EQ(0, GlobalHistory_Add("http://pw.example/", nullptr, 250));
    EXPECT_EQ(0, GlobalHistory_Add("ftp://me:secret@pw.example/", "", 260));
    std::vector<Entry> entries = Entries(GlobalHistory_Table());
    ASSERT_EQ(6u, entries.size()) << Describe(entries);
    EXPECT_EQ((Entry{"http://a.example/", "A again", 300}), entries[3]);  // moved to the end
    EXPECT_EQ((Entry{"ftp://me@pw.example/", "ftp://me@pw.example/", 260}), entries[5]);

    time_t when = 0;
    EXPECT_EQ(1, GlobalHistory_LastVisit("http://a.example/", &when));
    EXPECT_EQ(300, when);
    EXPECT_EQ(1, GlobalHistory_LastVisit("ftp://me:other@pw.example/", &when));  // looked up without it
    EXPECT_EQ(0, GlobalHistory_LastVisit("http://never.example/", &when));

    ASSERT_EQ(0, GlobalHistory_SaveLoaded());
    const std::string page = shared::ReadAll(path);
    EXPECT_LT(page.find("a.example/\" name=\"300\""), page.find("pw.example/\" name=\"260\"")) << page;
    // Times that are missing or not a number read as 0 and sort last.
    EXPECT_NE(std::string::npos, page.find("<a href=\"http://nameless.example/\" name=\"0\">No time</a><p>\n"));
    ASSERT_EQ(0, GlobalHistory_Load(path.c_str()));
    entries = Entries(GlobalHistory_Table());
    ASSERT_EQ(6u, entries.size());
    EXPECT_EQ("http://a.example/", entries[0].key);
    EXPECT_EQ(0, entries[4].tag);
    EXPECT_EQ(0, entries[5].tag);
}

TEST(HotList, RefusesWhatCannotBeReadBack) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(0, HotList_Load(folder.File("hotlist.htm").c_str()));
    ASSERT_EQ(0, GlobalHistory_Load(folder.File("globhist.htm").c_str()));
    const std::string longest = "http://example.com/" + std::string(1023 - 19, 'x');
    const std::string tooLong = longest + "y";
    struct Case {
        const char *title;
        std::string address;
        int hotlist, history;
    } cases[] = {
        {"Longest", longest, 0, 0},
        {"Too long", tooLong, -1, -1},
        // A title that is there keeps its first address; the history keys by address.
        {"Longest", "http://other.example/", -1, 0},
        {"  Longest \t", "http://other.example/", -1, 0},
        {"Empty address", "", -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.hotlist, HotList_Add(c.title, c.address.c_str())) << c.title;
        EXPECT_EQ(c.history, GlobalHistory_Add(c.address.c_str(), c.title, 1)) << c.title;
    }
    EXPECT_EQ(2, StringTable_count(GlobalHistory_Table()));
    EXPECT_EQ(-1, HotList_Add("Null", nullptr));
    EXPECT_EQ(1, StringTable_count(HotList_Table()));
    const char *address = nullptr;
    StringTable_find(HotList_Table(), "Longest", &address, nullptr);
    EXPECT_EQ(longest, address ? address : "");
    // The longest address taken reads back whole.
    ASSERT_EQ(0, HotList_Load(folder.File("hotlist.htm").c_str()));
    EXPECT_EQ(0, StringTable_find(HotList_Table(), "Longest", &address, nullptr));
    EXPECT_EQ(longest, address ? address : "");
}

TEST(HotList, AListThatWasNotReadIsNeverWrittenOver) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // A path that is there but cannot be read as a file (here a folder): the lists stay not
    // loaded, and nothing writes there.
    const std::string blocked = folder.File("blocked.htm");
    ASSERT_EQ(0, mkdir(blocked.c_str(), 0700));
    EXPECT_EQ(-1, HotList_Load(blocked.c_str()));
    EXPECT_EQ(0, HotList_IsLoaded());
    EXPECT_EQ(-1, GlobalHistory_Load(blocked.c_str()));
    EXPECT_EQ(0, GlobalHistory_Add("http://x.example/", "X", 1));
    EXPECT_EQ(-1, GlobalHistory_SaveLoaded());
    EXPECT_EQ(0, HotList_Add("Kept in memory", "http://x.example/"));
    EXPECT_EQ(-1, HotList_Save());
    EXPECT_FALSE(shared::Exists(blocked + ".new"));

    // A history never loaded at all is never written.
    GlobalHistory_Release();
    EXPECT_EQ(0, GlobalHistory_Add("http://y.example/", "Y", 2));
    EXPECT_EQ(-1, GlobalHistory_SaveLoaded());
}

TEST(HotList, AFailedWriteLeavesTheOldFileWhole) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.File("hotlist.htm");
    ASSERT_EQ(0, HotList_Load(path.c_str()));
    ASSERT_EQ(0, HotList_Add("First", "http://first.example/"));
    const std::string before = shared::ReadAll(path);
    ASSERT_FALSE(before.empty());

    // A full disk: no file may grow past a few bytes while the next add writes.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    int added = HotList_Add(std::string(200, 'T').c_str(), "http://second.example/");
    int exported = HotList_Export(folder.File("export.htm").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(0, added);  // in the table; the save is quiet
    EXPECT_EQ(-1, exported);
    EXPECT_EQ(before, shared::ReadAll(path));
    EXPECT_FALSE(shared::Exists(folder.File("export.htm")));
    EXPECT_FALSE(shared::Exists(path + ".new"));
    EXPECT_FALSE(shared::Exists(folder.File("export.htm.new")));
    // The next save that can write brings the file up to date.
    EXPECT_EQ(0, HotList_Save());
    EXPECT_NE(std::string::npos, shared::ReadAll(path).find("second.example"));
}

TEST(HotList, ScanAddsEveryLinkWithATextOfTheDocument) {
    Lists lists;
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(0, HotList_Load(folder.File("hotlist.htm").c_str()));
    ASSERT_EQ(0, HotList_Add("Link 7", "http://first.example/"));
    std::string page = "<title>Links</title><p>";
    for (int i = 1; i <= 30; ++i)
        page += "<a href=\"http://host.example/" + std::to_string(i) + "\">Link " + std::to_string(i) + "</a>\n";
    page += "<a href=\"http://image.example/\"><img src=\"pic.gif\" alt=\"\"></a>\n";
    page += "<a href=\"http://blank.example/\">  </a>\n";
    const std::string path = folder.File("links.html");
    ASSERT_TRUE(shared::WriteAll(path, page));
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(("file://" + path).c_str()));
    ASSERT_NE(nullptr, anchor);
    EXPECT_EQ(29, HotList_Scan(anchor));  // "Link 7" is there already
    ASSERT_EQ(30, StringTable_count(HotList_Table()));
    const char *address = nullptr;
    StringTable_find(HotList_Table(), "Link 7", &address, nullptr);
    EXPECT_STREQ("http://first.example/", address);
    StringTable_find(HotList_Table(), "Link 30", &address, nullptr);
    EXPECT_STREQ("http://host.example/30", address);
    // Saved at once.
    EXPECT_NE(std::string::npos, shared::ReadAll(folder.File("hotlist.htm")).find("host.example/30\">Link 30<"));

    HTDocAnchor *missing = HTAnchor_parent(HTAnchor_findAddress(("file://" + folder.File("none.html")).c_str()));
    EXPECT_EQ(-1, HotList_Scan(missing));
    EXPECT_EQ(30, StringTable_count(HotList_Table()));
}
