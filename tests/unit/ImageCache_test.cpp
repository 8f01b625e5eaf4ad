// The image cache: when an image is fetched (local at once, remote later, never without a
// source), when it is fetched again, what a fetch leaves behind, sharing and reference counts,
// eviction, long addresses, bitmap headers, and pages whose images are loaded, unloaded and
// loaded again, through a fake network method and real local files.
#include "ImageCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "GIF.h"
#include "HTDocument.h"
#include "HTFile.h"
#include "HTTCP.h"
#include "HTTP.h"
#include "Net.h"
#include "ImageFixtures.h"
#include "Load.h"
#include "Plan.h"
#include "StreamKit.h"
#include "WAIT.h"
#include "XBM.h"

using namespace streamkit;

namespace {

// What the fake "http" method answers for one address.
struct Reply {
    std::string type = "image/gif";
    std::string body;
    bool interrupt = false;  // the user cancels while the body arrives
    bool broken = false;     // the connection breaks during the body
};
std::map<std::string, Reply> g_replies;
std::vector<std::string> g_fetched;
int g_userCancels = 0;  // the progress routine's pump sees the user cancel

int FakeLoad(HTRequest *request) {
    const char *physical = HTAnchor_physical(request->anchor);
    g_fetched.push_back(physical ? physical : "");
    auto found = g_replies.find(g_fetched.back());
    if (found == g_replies.end()) return HTLoadError(request, 404, "Not found");
    const Reply &r = found->second;
    HTContentLength = int64_t(r.body.size());
    HTSink *sink = HTStreamStack(HTAtom_for(r.type.c_str()), request);
    if (!sink) {
        HTInterrupted = 1;  // as the MIME parser stops a body it cannot convert
        return HTLoadError(request, 501, "Sorry, can't convert");
    }
    const size_t half = r.body.size() / 2;
    sink->isa->put_block(sink, r.body.data(), int(half));
    if (r.interrupt) g_userCancels = 1;  // seen by the sink's next progress report
    if (half < r.body.size()) sink->isa->put_block(sink, r.body.data() + half, 1);
    if (HTInterrupted || r.broken) {
        sink->isa->abort(sink, -1);
        return -1;
    }
    sink->isa->put_block(sink, r.body.data() + half + 1, int(r.body.size() - half - 1));
    sink->isa->free(sink);
    return HT_LOAD_DONE;
}

HTAccessMethod g_fakeHttp = {"http", FakeLoad, nullptr};

std::vector<std::string> g_texts;  // status texts shown, in order

HTDocAnchor *Anchor(const std::string &address) { return HTAnchor_parent(HTAnchor_findAddress(address.c_str())); }

// The image records of a document's elements, in element order.
std::vector<InlineImage *> Images(const HTDocument *d) {
    std::vector<InlineImage *> images;
    for (int32_t i = 0; d && i < d->count; ++i)
        if (d->elements[i].image) images.push_back(d->elements[i].image);
    return images;
}

int Count(const std::vector<std::string> &list, const std::string &item) {
    return int(std::count(list.begin(), list.end(), item));
}

class ImageCacheTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        HTAccessInit();
        HTRegisterProtocol(&g_fakeHttp);
        g_replies.clear();
        g_fetched.clear();
        g_texts.clear();
        g_userCancels = 0;
        WAIT_Hooks hooks{};
        hooks.showText = [](const char *text) { g_texts.push_back(text ? text : ""); };
        hooks.pump = [] { return g_userCancels; };
        TestFrontEnd_change([&hooks](FrontEnd &t) {
            t.images = ImageCache_hooks();
            t.progress = hooks;
        });
        // Every reading of the clock is 20 ms on: every progress report pumps.
        WAIT_SetClock([] {
            static uint32_t now = 0;
            return now += 20;
        });
        gif_ = ReadImageFixture("plain.gif");
        xbm_ = ReadImageFixture("bitmap-37x11.xbm");
        WriteFile(dir_.file("local.gif"), gif_);
        plan_ = Plan_new(PLAN_KIND_HTML);
        ASSERT_NE(nullptr, plan_);
        page_ = Anchor("http://remote/dir/page.html");
    }
    void TearDown() override {
        Plan_free(plan_);
        HTDocument_clearCompleted();
        ImageCache_freeAll();
        TestFrontEnd_change([](FrontEnd &t) { t.images = ImageView_Hooks{}; });
        WAIT_AfterMessage();
        TestFrontEnd_change([](FrontEnd &t) { t.progress = WAIT_Hooks{}; });
        WAIT_SetClock(nullptr);
        StreamTest::TearDown();
    }

    InlineImage *Get(const char *src, int delay, HTDocAnchor *anchor = nullptr) {
        return ImageCache_get(plan_, src, anchor ? anchor : page_, plan_->image_request, delay);
    }
    std::string Local(const std::string &name) { return "file://" + dir_.file(name); }

    // Loads a local page into the window as the window does, and ends its loading mark.
    HTDocument *LoadPage(const std::string &name, const std::string &html) {
        WriteFile(dir_.file(name), html);
        EXPECT_EQ(LOAD_SHOWN, Load_Document(plan_, Anchor(Local(name)), 0));
        plan_->loading = 0;
        return plan_->document;
    }

    TempDir dir_;
    std::string gif_, xbm_;
    Plan *plan_ = nullptr;
    HTDocAnchor *page_ = nullptr;
};

TEST_F(ImageCacheTest, LocalImagesLoadAtOnceRemoteOnesWaitAndEmptySourcesNeverLoad) {
    g_replies["http://remote/dir/a.gif"] = Reply{"image/gif", gif_};
    g_replies["http://remote/b.xbm"] = Reply{"image/x-xbitmap", xbm_};
    struct Case {
        const char *what;
        std::string src;
        int delay;
        int state;
        int fetches;  // of the fake network
    };
    const Case cases[] = {
        {"remote, delayed", "a.gif", 1, IMAGE_DELAYED, 0},
        {"remote, not delayed", "http://remote/b.xbm", 0, IMAGE_LOADED, 1},
        {"local, delay asked for", Local("local.gif"), 1, IMAGE_LOADED, 0},
        {"local file that is not there", Local("none.gif"), 1, IMAGE_FAILED, 0},
        {"empty", "", 0, IMAGE_NO_SOURCE, 0},
        {"blank", " \t ", 0, IMAGE_NO_SOURCE, 0},
        {"remote, error status", "http://remote/missing.gif", 0, IMAGE_FAILED, 1},
    };
    for (const Case &c : cases) {
        g_fetched.clear();
        InlineImage *image = Get(c.src.c_str(), c.delay);
        ASSERT_NE(nullptr, image) << c.what;
        EXPECT_EQ(c.state, image->state) << c.what;
        EXPECT_EQ(c.fetches, int(g_fetched.size())) << c.what;
        EXPECT_EQ(c.state == IMAGE_LOADED, image->bitmap_info != nullptr) << c.what;
    }
    EXPECT_EQ(std::string("http://remote/dir/a.gif"), ImageCache_at(0)->address);
    EXPECT_EQ(1, Count(g_texts, "Fetching image: http://remote/b.xbm"));

    // A missing SRC is an empty one; the record of a missing source is never fetched.
    g_fetched.clear();
    InlineImage *none = ImageCache_get(plan_, nullptr, Anchor("http://remote/other.html"), plan_->image_request, 0);
    EXPECT_EQ(IMAGE_NO_SOURCE, none->state);
    EXPECT_EQ(none, ImageCache_get(plan_, "", Anchor("http://remote/other.html"), plan_->image_request, 0));
    EXPECT_TRUE(g_fetched.empty());

    // A pending cancel fetches nothing, even undelayed.
    HTInterrupted = 1;
    InlineImage *cancelled = Get("http://remote/c.gif", 0);
    EXPECT_EQ(IMAGE_DELAYED, cancelled->state);
    EXPECT_TRUE(g_fetched.empty());
}

TEST_F(ImageCacheTest, OneRecordPerAddressFetchedAgainOnlyWhenDelayedOrAskedFor) {
    g_replies["http://remote/dir/a.gif"] = Reply{"image/gif", gif_};
    // Relative, absolute, with a fragment or white space: one address, one record.
    InlineImage *a = Get("a.gif", 1);
    EXPECT_EQ(a, Get("http://remote/dir/a.gif#top", 1));
    EXPECT_EQ(a, Get("  ./a.gif\n", 1, Anchor("http://remote/dir/other.html")));
    EXPECT_EQ(1, ImageCache_count());
    EXPECT_EQ(IMAGE_DELAYED, a->state);
    a->references = 2;

    // Delayed and not delayed: fetched now, references kept.
    EXPECT_EQ(a, Get("a.gif", 0));
    EXPECT_EQ(IMAGE_LOADED, a->state);
    EXPECT_EQ(2, a->references);
    EXPECT_EQ(1, int(g_fetched.size()));
    // Loaded records are never fetched again, delayed or not.
    EXPECT_EQ(a, Get("a.gif", 0));
    EXPECT_EQ(1, int(g_fetched.size()));

    // A fetch the user cancels leaves the record delayed; the next undelayed use fetches again.
    g_replies["http://remote/c.gif"] = Reply{"image/gif", gif_, true};
    InlineImage *c = Get("http://remote/c.gif", 0);
    EXPECT_EQ(IMAGE_DELAYED, c->state);
    EXPECT_EQ(1, HTInterrupted);
    HTInterrupted = 0;
    g_userCancels = 0;
    g_replies["http://remote/c.gif"].interrupt = false;
    EXPECT_EQ(c, Get("http://remote/c.gif", 0));
    EXPECT_EQ(IMAGE_LOADED, c->state);

    // A broken transfer may be tried again too.
    g_replies["http://remote/broken.gif"] = Reply{"image/gif", gif_, false, true};
    EXPECT_EQ(IMAGE_DELAYED, Get("http://remote/broken.gif", 0)->state);

    // A failed image is fetched again only when asked for undelayed (a right click on it); a
    // page that merely uses it, local or remote, takes it as it is.
    g_replies["http://remote/page.html"] = Reply{"text/html", "<p>not a picture</p>"};
    g_replies["http://remote/junk.gif"] = Reply{"image/gif", "GIF89a junk"};
    for (const char *src : {"http://remote/page.html", "http://remote/junk.gif", "local"}) {
        const std::string address = strcmp(src, "local") == 0 ? Local("later.gif") : src;
        g_fetched.clear();
        InlineImage *failed = Get(address.c_str(), 0);
        EXPECT_EQ(IMAGE_FAILED, failed->state) << src;
        EXPECT_EQ(0, failed->width) << src;
        failed->references = 1;
        EXPECT_EQ(failed, Get(address.c_str(), 1));
        EXPECT_EQ(IMAGE_FAILED, failed->state) << src;
        EXPECT_EQ(strcmp(src, "local") == 0 ? 0 : 1, int(g_fetched.size())) << src << " is not fetched again";
        // Repaired meanwhile, then right-clicked.
        g_replies[address] = Reply{"image/gif", gif_};
        if (strcmp(src, "local") == 0) WriteFile(dir_.file("later.gif"), gif_);
        EXPECT_EQ(failed, Get(address.c_str(), 0));
        EXPECT_EQ(IMAGE_LOADED, failed->state) << src;
        EXPECT_EQ(1, failed->references) << src;
    }
}

TEST_F(ImageCacheTest, TheOldestUnreferencedRecordMakesRoomForANewOne) {
    gPrefs.imageCacheSize = 2;
    InlineImage *a = Get("a.gif", 1), *b = Get("b.gif", 1);
    a->references = 1;
    EXPECT_EQ(2, ImageCache_count());
    Get("c.gif", 1);  // b goes, a stays
    ASSERT_EQ(2, ImageCache_count());
    EXPECT_EQ("http://remote/dir/a.gif", ImageCache_at(0)->address);
    EXPECT_EQ("http://remote/dir/c.gif", ImageCache_at(1)->address);
    EXPECT_EQ(nullptr, ImageCache_find("http://remote/dir/b.gif"));
    (void)b;

    // Every record referenced: the cache grows past its number.
    ImageCache_at(1)->references = 1;
    Get("d.gif", 1);
    EXPECT_EQ(3, ImageCache_count());
    // Giving a reference back removes nothing by itself; the next new record does.
    a->references = 0;
    EXPECT_EQ(3, ImageCache_count());
    Get("e.gif", 1);
    EXPECT_EQ(3, ImageCache_count());
    EXPECT_EQ(nullptr, ImageCache_find("http://remote/dir/a.gif"));
    EXPECT_EQ("http://remote/dir/e.gif", ImageCache_at(2)->address);
}

TEST_F(ImageCacheTest, LongAddressesKeepTheirOwnRecords) {
    const std::string stem = "http://remote/" + std::string(3000, 'p') + "/";
    InlineImage *one = Get((stem + "one.gif").c_str(), 1);
    InlineImage *two = Get((stem + "two.gif").c_str(), 1);
    EXPECT_NE(one, two);
    EXPECT_EQ(stem + "one.gif", one->address);
    EXPECT_EQ(stem + "two.gif", two->address);
    g_replies[stem + "two.gif"] = Reply{"image/x-xbitmap", xbm_};
    EXPECT_EQ(two, Get((stem + "two.gif").c_str(), 0));
    EXPECT_EQ(IMAGE_LOADED, two->state);
    EXPECT_EQ(IMAGE_DELAYED, one->state);
    EXPECT_EQ(stem + "two.gif", g_fetched.at(0)) << "the whole address is fetched";
}

TEST_F(ImageCacheTest, AnImageFetchLeavesThePageLoadItRunsInsideAlone) {
    char address[64] = "http://remote/page.html";
    HTLoadContext context{nullptr, address, sizeof address};
    HTLoadContext_set(&context);
    HTContentLength = 12345;
    InlineImage *local = Get(Local("local.gif").c_str(), 1);
    EXPECT_EQ(IMAGE_LOADED, local->state);
    EXPECT_EQ(&context, HTLoadContext_get());
    EXPECT_EQ(12345, HTContentLength);
    EXPECT_STREQ("http://remote/page.html", address);
    HTLoadContext_set(nullptr);
}

TEST_F(ImageCacheTest, BitmapHeadersDescribeThePictureAsDrawn) {
    ImageColour colours[256] = {};
    colours[0] = {1, 2, 3};
    colours[255] = {250, 251, 252};
    std::unique_ptr<ImageBitmapInfo> info(ImageCache_makeBitmapInfo(5, 7, colours, 0));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(40u, info->size);
    EXPECT_EQ(5, info->width);
    EXPECT_EQ(7, info->height);
    EXPECT_EQ(1, info->planes);
    EXPECT_EQ(8, info->bit_count);
    EXPECT_EQ(0u, info->compression);
    EXPECT_EQ(256u, info->colours_used);
    EXPECT_EQ(3, info->colours[0].blue);
    EXPECT_EQ(1, info->colours[0].red);
    EXPECT_EQ(252, info->colours[255].blue);
    EXPECT_EQ(0, info->colours[255].reserved);

    // Monochrome: the width rounded up to 16, two colours; its rows are those of the decoder.
    const ImageColour bw[2] = {{255, 255, 255}, {0, 0, 0}};
    for (int width : {1, 8, 10, 16, 17, 31, 32, 33, 37, 100}) {
        info.reset(ImageCache_makeBitmapInfo(width, 3, bw, 1));
        EXPECT_EQ((width + 15) / 16 * 16, info->width) << width;
        EXPECT_EQ(1, info->bit_count);
        EXPECT_EQ(2u, info->colours_used);
        EXPECT_EQ(255, info->colours[0].green);
        EXPECT_EQ(0, info->colours[1].green);
        std::string text = "#define b_width " + std::to_string(width) + "\n#define b_height 1\nstatic char b[] = {\n";
        for (int i = 0; i < (width + 7) / 8; ++i) text += "0x5a,";
        text += "};\n";
        DecodedImage bitmap = XBM_decode(text.data(), text.size());
        EXPECT_EQ(size_t((info->width + 31) / 32 * 4), bitmap.stride) << width;
    }

    // A fetched picture gets the header of its size and colours.
    g_replies["http://remote/x.gif"] = Reply{"image/gif", ReadImageFixture("colours-16.gif")};
    InlineImage *image = Get("http://remote/x.gif", 0);
    ASSERT_NE(nullptr, image->bitmap_info);
    EXPECT_EQ(image->width, image->bitmap_info->width);
    EXPECT_EQ(image->height, image->bitmap_info->height);
    EXPECT_EQ(image->colours[3].red, image->bitmap_info->colours[3].red);
    EXPECT_EQ(image->colours[15].blue, image->bitmap_info->colours[15].blue);
}

TEST_F(ImageCacheTest, APageShowsLocalImagesAtOnceAndLoadsTheMissingOnesOnRequest) {
    g_replies["http://remote/a.gif"] = Reply{"image/gif", gif_};
    g_replies["http://remote/b.xbm"] = Reply{"image/x-xbitmap", xbm_};
    HTDocument *d = LoadPage("page.html",
                             "<p><img src=\"local.gif\"><img src=\"http://remote/a.gif\">"
                             "<img src=\"http://remote/b.xbm\" alt=\"bits\"><img src=\"\">"
                             "<img src=\"http://remote/a.gif#again\"><form><input type=image src=\"http://remote/b.xbm\"></form>");
    ASSERT_NE(nullptr, d);
    std::vector<InlineImage *> images = Images(d);
    ASSERT_EQ(6u, images.size());
    EXPECT_EQ(IMAGE_LOADED, images[0]->state) << "local images load while the page is read";
    EXPECT_EQ(IMAGE_DELAYED, images[1]->state);
    EXPECT_EQ(IMAGE_DELAYED, images[2]->state);
    EXPECT_EQ(IMAGE_NO_SOURCE, images[3]->state);
    EXPECT_EQ(images[1], images[4]);
    EXPECT_EQ(images[2], images[5]);
    EXPECT_EQ(2, images[1]->references);
    EXPECT_EQ(2, images[2]->references);
    EXPECT_TRUE(g_fetched.empty());
    EXPECT_EQ(1, HTDocument_hasDelayedImages(d));

    // "Display Inline Images" off: the window's after-load call fetches nothing.
    d->needs_reformat = 0;
    EXPECT_EQ(0, HTDocument_loadImages(plan_, 1));
    EXPECT_TRUE(g_fetched.empty());
    EXPECT_EQ(0, d->needs_reformat);

    // "Load Missing Images": every delayed image, each address once.
    g_texts.clear();
    EXPECT_EQ(1, HTDocument_loadImages(plan_, 0));
    EXPECT_EQ((std::vector<std::string>{"http://remote/a.gif", "http://remote/b.xbm"}), g_fetched);
    for (InlineImage *image : images)
        if (image != images[3]) {
            EXPECT_EQ(IMAGE_LOADED, image->state) << image->address;
        }
    EXPECT_EQ(37, images[2]->width);
    EXPECT_EQ(1, images[2]->monochrome);
    EXPECT_EQ(1, d->needs_reformat);
    EXPECT_EQ(0, d->has_delayed_images);
    EXPECT_EQ("Loading Images", g_texts.at(0));
    EXPECT_EQ(1, Count(g_texts, "Fetching image: http://remote/b.xbm"));
    EXPECT_EQ(0, HTDocument_loadImages(plan_, 0)) << "nothing is missing any more";

    // Force Reload: the pictures go and come back, each shared record fetched once; the
    // missing source stays as it is.
    d->needs_reformat = 0;
    g_fetched.clear();
    EXPECT_EQ(1, HTDocument_unloadImages(d));
    EXPECT_EQ(1, d->needs_reformat);
    EXPECT_EQ(IMAGE_DELAYED, images[0]->state);
    EXPECT_EQ(0, images[1]->width);
    EXPECT_EQ(nullptr, images[1]->bits.get());
    EXPECT_EQ(IMAGE_NO_SOURCE, images[3]->state);
    EXPECT_EQ(1, HTDocument_loadImages(plan_, 0));
    EXPECT_EQ(2u, g_fetched.size());
    EXPECT_EQ(IMAGE_LOADED, images[0]->state);
    EXPECT_EQ(0, HTDocument_unloadImages(nullptr));

    // Closing the window gives every reference back.
    Plan_free(plan_);
    plan_ = nullptr;
    for (int i = 0; i < ImageCache_count(); ++i) EXPECT_EQ(0, ImageCache_at(i)->references) << ImageCache_at(i)->address;
}

TEST_F(ImageCacheTest, ACancelEndsTheRunAndLeavesTheRestDelayed) {
    // A picture the library cannot convert stops its own fetch only, and fails.
    g_replies["http://remote/page.html"] = Reply{"text/html", "<p>x</p>"};
    g_replies["http://remote/0.gif"] = Reply{"image/gif", gif_};
    HTDocument *d = LoadPage("stop.html", "<img src=\"http://remote/page.html\"><img src=\"http://remote/0.gif\">");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(1, HTDocument_loadImages(plan_, 0));
    ASSERT_EQ(2u, Images(d).size());
    EXPECT_EQ(IMAGE_FAILED, Images(d)[0]->state);
    EXPECT_EQ(IMAGE_LOADED, Images(d)[1]->state);

    g_fetched.clear();
    g_replies["http://remote/1.gif"] = Reply{"image/gif", gif_, true};
    g_replies["http://remote/2.gif"] = Reply{"image/gif", gif_};
    d = LoadPage("cancel.html", "<img src=\"http://remote/1.gif\"><img src=\"http://remote/2.gif\">");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, HTDocument_loadImages(plan_, 0));
    EXPECT_EQ(std::vector<std::string>{"http://remote/1.gif"}, g_fetched);
    EXPECT_EQ(0, HTInterrupted) << "cleared at the end of the run";
    EXPECT_EQ(1, HTDocument_hasDelayedImages(d));

    // Offered again by the next run.
    g_replies["http://remote/1.gif"].interrupt = false;
    g_userCancels = 0;
    WAIT_AfterMessage();
    EXPECT_EQ(1, HTDocument_loadImages(plan_, 0));
    EXPECT_EQ(0, HTDocument_hasDelayedImages(d));
}

TEST_F(ImageCacheTest, ThePlaceholdersAndTheRecordsAreWhatLayoutAndDrawingSee) {
    InlineImage failed, none, delayed;
    failed.state = none.state = delayed.state = IMAGE_LOADED;
    failed.width = 44;
    ImageCache_setPlaceholder(IMAGE_FAILED, &failed);
    ImageCache_setPlaceholder(IMAGE_NO_SOURCE, &none);
    ImageCache_setPlaceholder(IMAGE_DELAYED, &delayed);
    EXPECT_EQ(&failed, ImageView_hooks().placeholder(IMAGE_FAILED));
    EXPECT_EQ(&none, ImageView_hooks().placeholder(IMAGE_NO_SOURCE));
    EXPECT_EQ(&delayed, ImageView_hooks().placeholder(IMAGE_DELAYED));
    ImageView view{};
    EXPECT_TRUE(ImageView_placeholder(IMAGE_FAILED, &view));
    EXPECT_EQ(44, view.width);

    g_replies["http://remote/a.gif"] = Reply{"image/gif", gif_};
    InlineImage *image = Get("http://remote/a.gif", 0);
    view = ImageView_of(image);
    EXPECT_EQ(IMAGE_LOADED, view.state);
    EXPECT_EQ(image->width, view.width);
    EXPECT_EQ(image->bits.get(), view.bits);
    EXPECT_EQ(image->bitmap_info.get(), view.bitmap_info);
    for (int state : {IMAGE_FAILED, IMAGE_NO_SOURCE, IMAGE_DELAYED}) ImageCache_setPlaceholder(state, nullptr);
    EXPECT_FALSE(ImageView_placeholder(IMAGE_FAILED, &view));
}

// The same through the HTTP client and nginx: a page whose images wait until asked for.
TEST_F(ImageCacheTest, APictureLoadedAsAPageIsADocumentOfThatOneImage) {
    WriteFile(dir_.file("bits.xbm"), xbm_);
    WriteFile(dir_.file("broken.gif"), "GIF89a and then nothing a decoder takes");
    g_replies["http://remote/pic.gif"] = Reply{"image/gif", gif_};
    struct Case {
        std::string address;
        int state, width, height;
    };
    const Case cases[] = {
        {Local("local.gif"), IMAGE_LOADED, 61, 37},
        {Local("bits.xbm"), IMAGE_LOADED, 37, 11},
        {"http://remote/pic.gif", IMAGE_LOADED, 61, 37},
        {Local("broken.gif"), IMAGE_FAILED, 0, 0},  // shown as the failed picture
    };
    for (const Case &c : cases) {
        g_fetched.clear();
        ASSERT_EQ(LOAD_SHOWN, Load_Document(plan_, Anchor(c.address), 0)) << c.address;
        plan_->loading = 0;
        HTDocument *d = plan_->document;
        ASSERT_NE(nullptr, d);
        std::vector<InlineImage *> images = Images(d);
        ASSERT_EQ(1u, images.size()) << c.address;
        EXPECT_EQ(c.address, images[0]->address);
        EXPECT_EQ(c.state, images[0]->state) << c.address;
        EXPECT_EQ(c.width, images[0]->width) << c.address;
        EXPECT_EQ(c.height, images[0]->height) << c.address;
        EXPECT_EQ(c.state == IMAGE_LOADED, images[0]->bitmap_info != nullptr) << c.address << ": drawable";
        // The page brought the picture: loading the page's images fetches nothing more, and a
        // reload of the page's images keeps what the page load brought.
        EXPECT_EQ(0, HTDocument_loadImages(plan_, 0)) << c.address;
        EXPECT_EQ(0, HTDocument_unloadImages(d)) << c.address;
        EXPECT_EQ(c.state, images[0]->state) << c.address;
        EXPECT_EQ(c.address.compare(0, 7, "http://") == 0 ? 1u : 0u, g_fetched.size()) << c.address;
    }
}

class ImageCacheLiveTest : public ImageCacheTest {
  protected:
    void SetUp() override {
        ImageCacheTest::SetUp();
        ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTRegisterProtocol(&HTTP);
        HTConn_clearCache();
    }
    void TearDown() override {
        NET_Unbind();
        ImageCacheTest::TearDown();
    }
};

TEST_F(ImageCacheLiveTest, LiveRemoteImagesWaitForLoadMissingImages) {
    ASSERT_EQ(LOAD_SHOWN, Load_Document(plan_, Anchor(peers::Nginx("/images.html")), 0));
    plan_->loading = 0;
    HTDocument *d = plan_->document;
    ASSERT_NE(nullptr, d);
    std::vector<InlineImage *> images = Images(d);
    // plain.gif, page.html, the bitmap, plain.gif again, missing.gif.
    ASSERT_EQ(5u, images.size());
    EXPECT_EQ(0, HTDocument_loadImages(plan_, 1));
    for (InlineImage *image : images) EXPECT_EQ(IMAGE_DELAYED, image->state) << image->address;
    EXPECT_EQ(peers::Nginx("/images/plain.gif"), images[0]->address);
    EXPECT_EQ(images[0], images[3]);

    EXPECT_EQ(1, HTDocument_loadImages(plan_, 0));
    const struct {
        const char *fixture;
        InlineImage *image;
    } loaded[] = {{"plain.gif", images[0]}, {"bitmap-37x11.xbm", images[2]}};
    for (const auto &l : loaded) {
        std::string bytes = ReadImageFixture(l.fixture);
        DecodedImage want = l.image->monochrome ? XBM_decode(bytes.data(), bytes.size())
                                                : GIF_decode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        ASSERT_EQ(IMAGE_LOADED, l.image->state) << l.fixture;
        ASSERT_EQ(want.height, l.image->height);
        EXPECT_EQ(0, memcmp(want.pixels.get(), l.image->bits.get(), want.stride * size_t(want.height))) << l.fixture;
    }
    EXPECT_EQ(IMAGE_FAILED, images[1]->state) << "a page is no picture, and the run goes on after it";
    EXPECT_EQ(IMAGE_FAILED, images[4]->state) << "404";
    EXPECT_EQ(0, d->has_delayed_images);
}

TEST_F(ImageCacheLiveTest, LiveImagesBehindARedirectionAndPicturesAsPagesShow) {
    // An inline image behind a 301 or a 302 is the picture of its target, under its own address.
    struct Case { const char *path; int width; };
    for (const Case &c : {Case{"/images/moved.gif", 61}, Case{"/images/found.xbm", 37}}) {
        InlineImage *image = Get(peers::Nginx(c.path).c_str(), 0);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(IMAGE_LOADED, image->state) << c.path;
        EXPECT_EQ(c.width, image->width) << c.path;
        EXPECT_EQ(peers::Nginx(c.path), image->address);
    }

    // Typed as an address, with inline images waiting to be asked for, a picture is shown at
    // once, fetched once: the one image of its page. Behind a redirection it is the target's.
    for (const char *path : {"/images/colours-16.gif", "/images/moved.gif"}) {
        const int before = peers::NginxRequests("/images/colours-16.gif") + peers::NginxRequests("/images/plain.gif");
        ASSERT_EQ(LOAD_SHOWN, Load_Document(plan_, Anchor(peers::Nginx(path)), 0)) << path;
        plan_->loading = 0;
        EXPECT_EQ(0, HTDocument_loadImages(plan_, 1));
        std::vector<InlineImage *> images = Images(plan_->document);
        ASSERT_EQ(1u, images.size());
        EXPECT_EQ(IMAGE_LOADED, images[0]->state) << path;
        EXPECT_EQ(before + 1, peers::NginxRequests("/images/colours-16.gif") + peers::NginxRequests("/images/plain.gif")) << path;
        EXPECT_STREQ(images[0]->address.c_str(), plan_->document->anchor->address);
    }
}

TEST(ImageCacheSharedPalette, IsTheCubeWithoutWhiteAndBlackThenFourRamps) {
    ImageColour c[SHARED_PALETTE_SIZE];
    ImageCache_sharedPaletteColours(c);
    auto same = [](ImageColour a, int r, int g, int b) { return a.red == r && a.green == g && a.blue == b; };
    EXPECT_TRUE(same(c[0], 255, 255, 204));
    EXPECT_TRUE(same(c[4], 255, 255, 0));
    EXPECT_TRUE(same(c[5], 255, 204, 255));
    EXPECT_TRUE(same(c[212], 0, 0, 102));
    EXPECT_TRUE(same(c[213], 0, 0, 51));
    EXPECT_TRUE(same(c[214], 238, 0, 0));
    EXPECT_TRUE(same(c[224], 0, 238, 0));
    EXPECT_TRUE(same(c[234], 0, 0, 238));
    EXPECT_TRUE(same(c[244], 238, 238, 238));
    EXPECT_TRUE(same(c[253], 17, 17, 17));
    for (const ImageColour &colour : c) {
        EXPECT_FALSE(same(colour, 255, 255, 255));
        EXPECT_FALSE(same(colour, 0, 0, 0));
    }
}

}  // namespace
