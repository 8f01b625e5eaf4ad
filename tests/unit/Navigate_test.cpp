// A document window's navigation without a window: the load routine against a fake network
// method (cache hits, eviction, fragments, reload, failures), the history with Back, Forward
// and branching, the visited test and the scrolling arithmetic. Layout runs with the
// fixed-advance font.
#include "Navigate.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "FixedMeasurer.h"
#include "HTLayout.h"
#include "Load.h"
#include "Plan.h"
#include "StreamKit.h"
#include "StyleSheet.h"

using namespace streamkit;

namespace {

// Tests change or erase entries between loads, so the fake server can answer differently from a
// copy that is already cached.
std::map<std::string, std::string> g_pages;  // address -> HTML; absent addresses fail
// Several tests clear this halfway, so that the next check covers just the steps taken since.
std::vector<std::string> g_requests;          // addresses fetched, in order

// Plays the server synchronously: the page has gone through the converter stream, or the error is
// reported, before this returns. A load therefore needs no waiting in the tests.
int FakeLoad(HTRequest *request) {
    const char *physical = HTAnchor_physical(request->anchor);
    std::string address = physical ? physical : "";
    // Recorded before the lookup, so an address that then fails counts as a request too.
    g_requests.push_back(address);
    auto page = g_pages.find(address);
    if (page == g_pages.end()) return HTLoadError(request, 404, "Not found");
    HTContentLength = static_cast<int64_t>(page->second.size());
    HTSink *sink = HTStreamStack(HTAtom_for("text/html"), request);
    if (!sink) return HTLoadError(request, 501, "Sorry, can't convert");
    // The whole page goes in as one block. The free that follows ends the stream, and the sink
    // must not be used after it.
    sink->isa->put_block(sink, page->second.data(), static_cast<int>(page->second.size()));
    sink->isa->free(sink);
    return HT_LOAD_DONE;
}

// Registered by address in SetUp, hence a static object that outlives every test.
HTAccessMethod g_fakeHttp = {"http", FakeLoad, nullptr};

// One entry for each title set on the window, so back() is the one showing now.
std::vector<std::string> g_titles;
// Looked up by the exact address string; an address without an entry counts as not visited.
std::map<std::string, time_t> g_visits;

// Page("b") gives "<title>b</title><p>Paragraph 0 of b.". The title tells pages apart in g_titles,
// and a large paragraph count makes a document taller than the 200 pixel window.
std::string Page(const std::string &title, int paragraphs = 1) {
    std::string html = "<title>" + title + "</title>";
    for (int i = 0; i < paragraphs; ++i) html += "<p>Paragraph " + std::to_string(i) + " of " + title + ".";
    return html;
}

class NavigateTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        StyleSheet_freeAll();
        TestFrontEnd_change([](FrontEnd &t) {
            t.fonts = FixedFont_hooks();
            t.window.clientRect = [](Plan *, HTRect *r) {
                *r = HTRect{0, 0, 400, 200};
                return 1;
            };
            t.window.layoutRect = [](Plan *, HTRect *r) { *r = HTRect{0, 0, 400, 200}; };
            t.window.setTitle = [](Plan *, const char *title) { g_titles.push_back(title); };
            // Returns 0 and leaves *when untouched for an address that has no entry.
            t.history.lastVisit = [](const char *address, time_t *when) {
                auto found = g_visits.find(address);
                if (found == g_visits.end()) return 0;
                *when = found->second;
                return 1;
            };
        });
        StyleSheet *sheet = StyleSheet_new();
        ASSERT_EQ(0, StyleSheet_initDefault(sheet));
        ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet));
        // These globals outlive a single test, so whatever an earlier test left in them must go
        // before the first load.
        g_pages.clear();
        g_requests.clear();
        g_titles.clear();
        g_visits.clear();
        HTAccessInit();
        HTRegisterProtocol(&g_fakeHttp);
        plan_ = Plan_new(PLAN_KIND_HTML);
        ASSERT_NE(nullptr, plan_);
    }
    void TearDown() override {
        // The plan is freed while the window, history and font hooks are still installed. The font
        // hooks are reset last, after the style sheets have been freed.
        Plan_free(plan_);
        TestFrontEnd_change([](FrontEnd &t) {
            t.window = DocWindow_Hooks{};
            t.history = HTDraw_HistoryHooks{};
        });
        HTDocument_clearCompleted();
        StyleSheet_freeAll();
        TestFrontEnd_change([](FrontEnd &t) { t.fonts = StyleSheet_FontHooks{}; });
        StreamTest::TearDown();
    }

    // Goes through the normal load routine: 0 means the address is now shown, -1 that the load
    // failed.
    int Go(const char *address, int recordHistory = 1) { return HTML_LoadAddress(plan_, address, recordHistory, 0, 0, 0); }

    // The "(none)" result lets a comparison fail with a readable text instead of following a null
    // document or anchor.
    std::string Shown() const {
        return plan_->document && plan_->document->anchor ? plan_->document->anchor->address : "(none)";
    }
    // Oldest first: the key at index 0 is the next to be evicted, and the page shown last is at
    // the end.
    std::vector<std::string> CacheKeys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < StringTable_count(&plan_->document_cache); ++i) {
            const char *key = nullptr;
            StringTable_get(&plan_->document_cache, i, &key, nullptr, nullptr);
            keys.push_back(key ? key : "");
        }
        return keys;
    }
    // Newest first, the reverse of CacheKeys. history_index counts in this same order, so 0 is the
    // newest entry.
    std::vector<std::string> History() const {
        std::vector<std::string> entries;
        for (int i = 0; i < HTList_count(plan_->history); ++i)
            entries.push_back(static_cast<const char *>(HTList_objectAt(plan_->history, i)));
        return entries;
    }

    Plan *plan_ = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

// Relies on a cache limit of four, which this test does not set itself. After a to d the oldest is
// a. Showing b again moves it to the end, giving a, c, d, b, so loading e evicts a and leaves c,
// d, b, e.
TEST_F(NavigateTest, CachedPagesAreShownWithoutARequestAndTheFifthEvictsTheOldest) {
    for (const char *p : {"a", "b", "c", "d", "e"}) g_pages[std::string("http://h/") + p] = Page(p);
    for (const char *p : {"http://h/a", "http://h/b", "http://h/c", "http://h/d"}) ASSERT_EQ(0, Go(p));
    EXPECT_EQ(4u, g_requests.size());
    EXPECT_EQ(Strings({"http://h/d", "http://h/c", "http://h/b", "http://h/a"}), History());

    // A hit: no request, the entry moves to the newest end, the history records it.
    g_requests.clear();
    EXPECT_EQ(0, Go("HTTP://h/b"));  // the scheme in capitals finds the same document
    EXPECT_TRUE(g_requests.empty());
    EXPECT_EQ("http://h/b", Shown());
    EXPECT_EQ(Strings({"http://h/a", "http://h/c", "http://h/d", "http://h/b"}), CacheKeys());
    // The title must be set on a cache hit too, although nothing was fetched.
    EXPECT_EQ("b", g_titles.back());

    // The fifth document evicts the least recently shown one.
    EXPECT_EQ(0, Go("http://h/e"));
    EXPECT_EQ(Strings({"http://h/e"}), g_requests);
    EXPECT_EQ(Strings({"http://h/c", "http://h/d", "http://h/b", "http://h/e"}), CacheKeys());
    g_requests.clear();
    EXPECT_EQ(0, Go("http://h/a"));
    EXPECT_EQ(Strings({"http://h/a"}), g_requests) << "evicted: fetched again";
    // The history keeps repeats: a and b each appear twice, because other pages were shown in
    // between.
    EXPECT_EQ(Strings({"http://h/a", "http://h/e", "http://h/b", "http://h/d", "http://h/c", "http://h/b",
                       "http://h/a"}),
              History());
}

TEST_F(NavigateTest, BackAndForwardMoveTheIndexAndANewVisitDropsTheEntriesAhead) {
    for (const char *p : {"a", "b", "c", "d"}) g_pages[std::string("http://h/") + p] = Page(p);
    for (const char *p : {"http://h/a", "http://h/b", "http://h/c"}) ASSERT_EQ(0, Go(p));
    EXPECT_FALSE(Navigate_CanGoForward(plan_));
    EXPECT_TRUE(Navigate_CanGoBack(plan_));

    g_requests.clear();
    // A positive step goes back, since older entries have higher indexes; a negative one goes
    // forward.
    EXPECT_EQ(0, Navigate_HistoryGo(plan_, 1));
    EXPECT_EQ(0, Navigate_HistoryGo(plan_, 1));
    EXPECT_EQ("http://h/a", Shown());
    EXPECT_EQ(2, plan_->history_index);
    // Index 3 would lie past the three entries. The refused step leaves the index at 2, which is
    // why the next step of -1 lands on b at index 1.
    EXPECT_EQ(NAVIGATE_NO_HISTORY_ENTRY, Navigate_HistoryGo(plan_, 1));
    EXPECT_FALSE(Navigate_CanGoBack(plan_));
    EXPECT_EQ(0, Navigate_HistoryGo(plan_, -1));
    EXPECT_EQ("http://h/b", Shown());
    EXPECT_TRUE(g_requests.empty()) << "all cached";
    EXPECT_EQ(Strings({"http://h/c", "http://h/b", "http://h/a"}), History());

    // Following a link from b drops c; Forward has nowhere to go.
    EXPECT_EQ(0, Go("http://h/d"));
    // With b at index 1, the entry ahead of it (c at index 0) is removed, d goes in at the front
    // and the index returns to 0.
    EXPECT_EQ(Strings({"http://h/d", "http://h/b", "http://h/a"}), History());
    EXPECT_EQ(0, plan_->history_index);
    EXPECT_EQ(NAVIGATE_NO_HISTORY_ENTRY, Navigate_HistoryGo(plan_, -1));

    // The shown page again, as a form posting to its own address does: no second entry.
    EXPECT_EQ(0, HTML_LoadAddress(plan_, "http://h/d", 1, 0, 1, 0));
    EXPECT_EQ(Strings({"http://h/d", "http://h/b", "http://h/a"}), History());
}

TEST_F(NavigateTest, AFailedBackKeepsThePageAndTheHistoryIndex) {
    // With room for two pages, loading c evicts a. The second step back must then go to the
    // server, where it can fail.
    gPrefs.documentCacheSize = 2;
    for (const char *p : {"a", "b", "c"}) g_pages[std::string("http://h/") + p] = Page(p);
    for (const char *p : {"http://h/a", "http://h/b", "http://h/c"}) ASSERT_EQ(0, Go(p));
    EXPECT_EQ(Strings({"http://h/b", "http://h/c"}), CacheKeys());
    ASSERT_EQ(0, Navigate_HistoryGo(plan_, 1));
    EXPECT_EQ("http://h/b", Shown());
    g_pages.erase("http://h/a");  // the server has lost it meanwhile

    ErrRecorder errors;
    EXPECT_EQ(-1, Navigate_HistoryGo(plan_, 1));
    EXPECT_EQ(Strings({"The attempt to load 'http://h/a' failed.\nnot found"}), errors.texts());
    EXPECT_EQ("http://h/b", Shown());
    // The failed step was aimed at index 2. If the index stayed there, the next Back or Forward
    // would count from a page that is not shown.
    EXPECT_EQ(1, plan_->history_index) << "back where the shown page is";
    // The failure path must clear the loading state as well.
    EXPECT_EQ(0, plan_->loading);
    EXPECT_EQ("b", g_titles.back());
}

TEST_F(NavigateTest, AFragmentOfTheShownPageOnlyScrolls) {
    // Forty paragraphs above the name put it well below the top, and the text after it leaves room
    // to scroll.
    g_pages["http://h/long"] = Page("long", 40) + "<p><a name=end>The end</a>" + Page("tail", 20);
    ASSERT_EQ(0, Go("http://h/long"));
    // Without a scroll range every position would be 0 and the checks below would prove nothing.
    ASSERT_GT(plan_->document->vscroll_range, 0);
    EXPECT_EQ(0, plan_->scroll_y);
    g_requests.clear();

    EXPECT_EQ(0, Go("#end"));
    // The exact position depends on the layout, so it is kept and compared with the one the full
    // address gives.
    int32_t end = plan_->scroll_y;
    EXPECT_GT(end, 0);
    EXPECT_EQ(0, Go("#nowhere"));
    EXPECT_EQ(0, plan_->scroll_y) << "a name not in the document scrolls to the top";
    EXPECT_EQ(0, Go("http://h/long#end"));
    EXPECT_EQ(end, plan_->scroll_y);
    EXPECT_EQ(0, Go("http://h/long"));
    EXPECT_EQ(0, plan_->scroll_y);
    EXPECT_TRUE(g_requests.empty());
    // Jumps within the page add no history entries, even though each was made with recording on.
    EXPECT_EQ(Strings({"http://h/long"}), History());

    // A fragment of another page loads that page and scrolls to the name.
    g_pages["http://h/other"] = Page("other");
    EXPECT_EQ(0, Go("http://h/long#end"));
    EXPECT_EQ(end, plan_->scroll_y);

    // A fresh plan has no document to look a fragment up in. TearDown frees this one in place of
    // the first.
    Plan_free(plan_);
    plan_ = Plan_new(PLAN_KIND_HTML);
    ErrRecorder errors;
    EXPECT_EQ(-1, Go("#end")) << "no document shown";
    // This failure is silent, unlike a failed load.
    EXPECT_TRUE(errors.texts().empty());
}

TEST_F(NavigateTest, ReloadFetchesTheShownPageAgainWithoutAHistoryEntry) {
    g_pages["http://h/a"] = Page("a");
    ASSERT_EQ(0, Go("http://h/a"));
    // The server's copy now differs from the cached one, so the title shows which of them was
    // used.
    g_pages["http://h/a"] = Page("changed");
    g_requests.clear();
    EXPECT_EQ(0, Navigate_Reload(plan_));
    EXPECT_EQ(Strings({"http://h/a"}), g_requests);
    EXPECT_EQ("changed", g_titles.back());
    EXPECT_EQ(Strings({"http://h/a"}), History());
    // The fetched copy takes the place of the old one under the same key instead of being added
    // beside it.
    EXPECT_EQ(Strings({"http://h/a"}), CacheKeys());
}

TEST_F(NavigateTest, FailuresAreReportedOnceAndLeaveTheWindowAsItWas) {
    g_pages["http://h/a"] = Page("a");
    ErrRecorder errors;
    // Into an empty window: nothing shown, "Untitled".
    EXPECT_EQ(-1, Go("http://h/missing"));
    EXPECT_EQ("Untitled", g_titles.back());
    EXPECT_TRUE(History().empty());
    ASSERT_EQ(0, Go("http://h/a"));
    EXPECT_EQ(-1, Go("http://h/missing"));
    EXPECT_EQ("http://h/a", Shown());
    // An empty and a null address are handled alike: both report that no URL was given, and
    // nothing is requested.
    EXPECT_EQ(-1, Go(""));
    EXPECT_EQ(-1, HTML_LoadAddress(plan_, nullptr, 1, 0, 0, 0));
    // An address too long for the address buffer is refused, not cut into another one.
    std::string tooLong = "http://h/" + std::string(LOAD_ADDRESS_SIZE, 'x');
    g_requests.clear();
    EXPECT_EQ(-1, Go(tooLong.c_str()));
    EXPECT_TRUE(g_requests.empty());
    // One message for each failure: the missing page twice, the empty address, the null address
    // and the one that is too long.
    ASSERT_EQ(5u, errors.texts().size());
    EXPECT_EQ("The attempt to load 'http://h/missing' failed.\nnot found", errors.texts()[0]);
    EXPECT_EQ("The attempt to load 'http://h/missing' failed.\nnot found", errors.texts()[1]);
    EXPECT_EQ("No URL was specified.", errors.texts()[2]);
    EXPECT_EQ("No URL was specified.", errors.texts()[3]);
    // Only the beginning of the message is compared; find returning 0 means the text starts with
    // it.
    EXPECT_EQ(0u, errors.texts()[4].find("The attempt to load 'http://h/xxx"));
    EXPECT_EQ(Strings({"http://h/a"}), History());
    EXPECT_EQ("http://h/a", Shown());
}

TEST_F(NavigateTest, LinksAreVisitedByTheGlobalHistoryWithinTheHorizon) {
    g_pages["http://h/links"] =
        "<a href=\"seen.html#part\">seen</a> <a href=\"unseen.html\">unseen</a> <a href=\"#here\">here</a> "
        "<a href=\"seen.html\"><img src=\"map.gif\" ismap></a>";
    ASSERT_EQ(0, Go("http://h/links"));
    // Stored without a fragment, yet the link to seen.html#part must match: the relative address
    // is resolved and the fragment left out of the lookup.
    g_visits["http://h/seen.html"] = time(nullptr);
    HTDocument *d = plan_->document;
    // Tests the first anchor element with the given text; "map" picks the image by its kind
    // instead. A text that is not found fails the test and returns -1, which matches neither
    // expected answer.
    auto visited = [&](const char *text) {
        for (int32_t i = 0; i < d->count; ++i) {
            const HTElement &e = d->elements[i];
            std::string t(HTElement_text(d, &e), e.text_length);
            if (e.in_anchor && (t == text || (e.kind == ELEMENT_IMAGE && std::string(text) == "map")))
                return HTML_IsVisited(d, i);
        }
        ADD_FAILURE() << text;
        return -1;
    };
    EXPECT_EQ(1, visited("seen"));
    EXPECT_EQ(0, visited("unseen"));
    // The link points into the shown page itself, which has no entry in g_visits and still counts
    // as visited.
    EXPECT_EQ(1, visited("here"));
    // Its target is the visited seen.html, so it is the ismap attribute that makes the answer 0.
    EXPECT_EQ(0, visited("map")) << "image maps never count";
    // A horizon of 0 turns visited marking off, even for a visit made just now and for the shown
    // page.
    gPrefs.anchorVisitationHorizon = 0;
    EXPECT_EQ(0, visited("seen"));
    EXPECT_EQ(0, visited("here"));

    // Days in local time, 365 to a year whatever the calendar says.
    struct tm noon{};
    noon.tm_year = 94;
    noon.tm_mon = 6;
    noon.tm_mday = 15;
    // Noon keeps the time far from midnight, so a clock change of an hour cannot move it to
    // another day. The -1 below lets mktime work out whether summer time applies.
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    time_t today = mktime(&noon);
    struct Case { int daysAgo, horizon, want; };
    // A visit counts when daysAgo is at least 0 and less than the horizon. A horizon of 1
    // therefore means today only, 7 accepts six days ago but not seven, and a visit dated tomorrow
    // does not count.
    const Case cases[] = {{0, 1, 1}, {1, 1, 0}, {1, 2, 1}, {6, 7, 1}, {7, 7, 0}, {-1, 5, 0}, {0, 0, 0}};
    for (const Case &c : cases) {
        struct tm then = noon;
        // The day stays between 8 and 16 in these cases, so no month boundary is crossed.
        then.tm_mday -= c.daysAgo;
        EXPECT_EQ(c.want, Navigate_VisitedWithin(mktime(&then), today, c.horizon)) << c.daysAgo << " days, " << c.horizon;
    }
}

TEST_F(NavigateTest, ScrollCodesMoveByLinesPagesAndEnds) {
    // A client 159 pixels high: h = 160, a line is 20 and a page 140.
    struct Case { int32_t current; int code; int32_t thumb, want; };
    // The result is held between 0 and the range of 500: a page up from 100 gives -40 and becomes
    // 0, a page down from 490 gives 630 and becomes 500, and a thumb at 900 also becomes 500. The
    // codes 8 and 42 leave the position as it was.
    const Case cases[] = {
        {100, NAVIGATE_SB_LINEUP, 0, 80},   {100, NAVIGATE_SB_LINEDOWN, 0, 120}, {100, NAVIGATE_SB_PAGEUP, 0, 0},
        {100, NAVIGATE_SB_PAGEDOWN, 0, 240}, {100, NAVIGATE_SB_THUMBTRACK, 57, 57}, {100, NAVIGATE_SB_THUMBPOSITION, 900, 500},
        {100, NAVIGATE_SB_TOP, 0, 0},       {100, NAVIGATE_SB_BOTTOM, 0, 500},   {490, NAVIGATE_SB_PAGEDOWN, 0, 500},
        {10, NAVIGATE_SB_LINEUP, 0, 0},     {100, 8, 0, 100},                {100, 42, 0, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, Navigate_ScrollTarget(c.current, c.code, c.thumb, 159, 500)) << c.current << " code " << c.code;
}
