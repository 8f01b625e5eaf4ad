// Every allocation of a whole load failed in turn: a load into a window is made once to count
// the allocations it asks for, then once more for each of them with that one and every later
// one failing. Every run must end without a crash (and, in the sanitizer build, without a
// leak), say so at most once (a failed load exactly once), leave the window showing
// what it showed before when the load fails, and leave the library able to load the page
// whole afterwards. Local pages here; a served page, a picture, a page with pictures and a
// protected page in the tests with "Live" in their names.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "HTAABrow.h"
#include "FailingAlloc.h"
#include "HTDocument.h"
#include "HTTCP.h"
#include "HTTP.h"
#include "ImageCache.h"
#include "Load.h"
#include "Net.h"
#include "Plan.h"
#include "StreamKit.h"
#include "TextExport.h"

using namespace streamkit;

namespace {

int ToString(void *context, const char *bytes, size_t count) {
    static_cast<std::string *>(context)->append(bytes, count);
    return 0;
}

std::string TextOf(const HTDocument *document) {
    std::string text;
    if (document) TextExport_WritePlainText(document, "\n", ToString, &text);
    return text;
}

struct Sweep {
    int allocations = 0;  // what one whole load asked for
    int shown = 0;        // runs whose load still completed (what failed was not needed)
    int failed = 0;       // runs whose load failed
};

class AllocationSweepTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        HTAccessInit();
        plan_ = Plan_new(PLAN_KIND_HTML);
        ASSERT_NE(nullptr, plan_);
    }
    void TearDown() override {
        Plan_free(plan_);
        HTDocument_clearCompleted();
        ImageCache_freeAll();  // the records of pictures loaded as pages
        StreamTest::TearDown();
    }

    int Load(const std::string &address, unsigned flags) {
        int outcome = Load_Document(plan_, HTAnchor_parent(HTAnchor_findAddress(address.c_str())), flags);
        plan_->loading = 0;
        return outcome;
    }

    // Sweeps the load of address, the window showing the page `home` before each run; fresh,
    // when given, runs before every load of address (to forget what an earlier run kept).
    Sweep Run(const std::string &home, const std::string &address, void (*fresh)() = nullptr) {
        Sweep sweep;
        EXPECT_EQ(LOAD_SHOWN, Load(home, 0));
        const std::string homeText = TextOf(plan_->document);
        {
            if (fresh) fresh();
            FailingAllocations counting(INT_MAX);
            EXPECT_EQ(LOAD_SHOWN, Load(address, LOAD_FORCE_RELOAD)) << address;
            sweep.allocations = counting.allocations();
        }
        const std::string whole = TextOf(plan_->document);
        EXPECT_GT(sweep.allocations, 0) << address;
        for (int i = 0; i < sweep.allocations; ++i) {
            if (Load(home, 0) != LOAD_SHOWN) {
                ADD_FAILURE() << address << ": the page before it no longer loads, run " << i;
                break;
            }
            HTDocument *before = plan_->document;
            ErrRecorder errors;
            int outcome;
            if (fresh) fresh();
            {
                FailingAllocations failing(i);
                outcome = Load(address, LOAD_FORCE_RELOAD);
            }
            const std::vector<std::string> &texts = errors.texts();
            if (outcome == LOAD_SHOWN) {
                ++sweep.shown;
                EXPECT_LE(texts.size(), 1u) << address << " run " << i;
            } else {
                ++sweep.failed;
                EXPECT_EQ(LOAD_FAILED, outcome) << address << " run " << i;
                EXPECT_EQ(before, plan_->document) << address << " run " << i;
                EXPECT_EQ(homeText, TextOf(plan_->document)) << address << " run " << i;
                // Said once: the out-of-memory report, or the load's own failure line.
                EXPECT_EQ(1u, texts.size()) << address << " run " << i;
            }
            EXPECT_EQ(0, HTInterrupted) << address << " run " << i;
            EXPECT_EQ(nullptr, HTLoadContext_get()) << address << " run " << i;
            if (::testing::Test::HasFailure()) {
                for (const std::string &t : texts) ADD_FAILURE() << "reported: " << t;
                break;
            }
        }
        // The library is whole again: the page loads as it did.
        if (fresh) fresh();
        EXPECT_EQ(LOAD_SHOWN, Load(address, LOAD_FORCE_RELOAD)) << address;
        EXPECT_EQ(whole, TextOf(plan_->document)) << address;
        printf("%s: %d allocations; %d runs failed the load, %d still showed it\n", address.c_str(),
               sweep.allocations, sweep.failed, sweep.shown);
        return sweep;
    }

    Plan *plan_ = nullptr;
};

std::string Local(const char *path) { return std::string("file://") + VORLAN_SOURCE_DIR + "/" + path; }

class AllocationSweepLiveTest : public AllocationSweepTest {
  protected:
    void SetUp() override {
        AllocationSweepTest::SetUp();
        ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTRegisterProtocol(&HTTP);
        HTConn_clearCache();
    }
    void TearDown() override {
        NET_Unbind();
        AllocationSweepTest::TearDown();
    }
};

}  // namespace

TEST_F(AllocationSweepTest, LocalPagesSurviveEveryAllocationFailing) {
    const std::string home = Local("pxinit/help.htm");
    for (const char *page : {"pxinit/layout.htm", "tests/pages/tables.html", "tests/pages/charset-utf8-meta.html",
                             "tests/pages/era.txt"}) {
        Sweep sweep = Run(home, Local(page));
        EXPECT_GT(sweep.failed, 0) << page;
    }
}

// Memory running out while a picture is made into a page once ended the load as if its
// content had gone elsewhere; it is a failed load like any other.
TEST_F(AllocationSweepTest, APictureAsAPageSurvivesEveryAllocationFailing) {
    for (const char *picture : {"tests/peers/images/plain.gif", "tests/peers/images/bitmap-10x4.xbm"}) {
        Sweep sweep = Run(Local("pxinit/help.htm"), Local(picture));
        EXPECT_GT(sweep.failed, 0) << picture;
    }
}

TEST_F(AllocationSweepLiveTest, LiveServedPagesSurviveEveryAllocationFailing) {
    const std::string home = peers::Nginx("/page.html");
    for (const std::string &page : {peers::Nginx("/images.html"), peers::Fixture("/raw-headers")}) {
        Sweep sweep = Run(home, page);
        EXPECT_GT(sweep.failed, 0) << page;
    }
}

// A user who gives the login every time it is asked for; the answers are made outside the
// allocations being failed, as a dialog's would be.
char *GiveName(const char *, const char *) { return strdup("alice"); }
char *GivePassword(const char *) { return strdup("open sesame"); }

TEST_F(AllocationSweepLiveTest, LiveAProtectedPageSurvivesEveryAllocationFailing) {
    const HTUserInterface previous = FrontEnd_current()->questions;
    TestFrontEnd_change([](FrontEnd &t) {
        t.questions.prompt = GiveName;
        t.questions.prompt_password = GivePassword;
    });
    // Every run meets the refusal and asks for the login: none is kept from the run before.
    Sweep sweep = Run(peers::Nginx("/page.html"), peers::Nginx("/protected/index.html"), [] { HTAA_deleteAll(); });
    EXPECT_GT(sweep.failed, 0);
    TestFrontEnd_change([previous](FrontEnd &t) { t.questions = previous; });
}
