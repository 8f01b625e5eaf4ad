// LayoutKit.h — lays documents out with the fixed-advance font for the layout and drawing
// tests: a registered default sheet, layout hooks that record what they are asked, and image
// records the tests describe by their SRC.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "DocumentBuild.h"
#include "FixedMeasurer.h"
#include "HTDraw.h"
#include "HTLayout.h"
#include "ImageView.h"
#include "WAIT.h"

// An image record as the tests' image cache keeps it.
struct FakeImage {
    ImageView view;
    int references = 0;
};

class LayoutTest : public DocumentTest {
  public:
    void SetUp() override {
        DocumentTest::SetUp();
        Clear();
        TestFrontEnd_change([](FrontEnd &t) { Install(t); });
        StyleSheet *sheet = StyleSheet_new();
        ASSERT_EQ(0, StyleSheet_initDefault(sheet));
        ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet));
    }

    // The table of these tests: fixed fonts whose measurers count what they measure, a window
    // that records what layout asks of it, and image records described by their SRC.
    static void Install(FrontEnd &t) {
        t.fonts = FixedFont_hooks();
        t.fonts.closeMeasurer = [](Plan *, Measurer *m) {
            measured() += static_cast<FixedMeasurer *>(m)->measured();
            delete m;
        };
        DocWindow_Hooks &hooks = t.window;
        hooks.clientRect = [](Plan *, HTRect *r) {
            *r = client();
            return 1;
        };
        hooks.setScrollRange = [](Plan *, int vertical, int32_t range) {
            calls().push_back(std::string(vertical ? "vrange " : "hrange ") + std::to_string(range));
        };
        hooks.setScrollPos = [](Plan *, int vertical, int32_t pos) {
            calls().push_back(std::string(vertical ? "vpos " : "hpos ") + std::to_string(pos));
        };
        hooks.moveControl = [](Plan *, const HTElement *e, int32_t x, int32_t y) {
            calls().push_back("move " + std::to_string(e->kind) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        hooks.invalidate = [](Plan *) { calls().push_back("invalidate"); };
        hooks.scrolled = [](Plan *) { calls().push_back("scrolled"); };
        t.printing.printing = [] { return int(printing()); };
        t.printing.printAbort = [] {};

        ImageView_Hooks &images = t.images;
        images.get = [](Plan *, const char *src, HTDocAnchor *, HTRequest *, int) {
            auto found = records().find(src ? src : "");
            return found == records().end() ? nullptr : reinterpret_cast<InlineImage *>(found->second.get());
        };
        images.reference = [](InlineImage *image, int delta) { reinterpret_cast<FakeImage *>(image)->references += delta; };
        images.view = [](const InlineImage *image, ImageView *view) {
            *view = reinterpret_cast<const FakeImage *>(image)->view;
            return 0;
        };
    }

    void TearDown() override {
        TestFrontEnd_change([](FrontEnd &t) {
            t.window = DocWindow_Hooks{};
            t.printing = WAIT_PrintHooks{};
            t.history = HTDraw_HistoryHooks{};
            t.images = ImageView_Hooks{};
        });
        DocumentTest::TearDown();
        TestFrontEnd_change([](FrontEnd &t) { t.fonts = StyleSheet_FontHooks{}; });
        Clear();
    }

    static void Clear() {
        measured() = 0;
        calls().clear();
        records().clear();
        client() = HTRect{0, 0, 400, 300};
        printing() = false;
    }

    static HTRect &client() {
        static HTRect r;
        return r;
    }
    static std::vector<std::string> &calls() {
        static std::vector<std::string> c;
        return c;
    }
    // Characters measured by the layouts so far.
    static int64_t &measured() {
        static int64_t n;
        return n;
    }
    static bool &printing() {
        static bool p;
        return p;
    }
    static std::map<std::string, std::unique_ptr<FakeImage>> &records() {
        static std::map<std::string, std::unique_ptr<FakeImage>> r;
        return r;
    }

    // An image record the builder finds under src.
    static FakeImage *Image(const std::string &src, int state, int width, int height) {
        auto &r = records()[src];
        r.reset(new FakeImage);
        r->view.state = state;
        r->view.width = width;
        r->view.height = height;
        return r.get();
    }

    StyleSheet *Sheet() { return StyleSheet_find(STYLESHEET_DEFAULT_NAME); }

    // Lays the window's document out for a layout rectangle width pixels wide.
    static int Layout(Plan *window, int width) {
        HTRect rect{0, 0, width, 400};
        return HTDocument_reformat(window, &rect);
    }
};

// The text runs of a document by line: runs of one line joined, lines separated by "|".
inline std::string Lines(const HTDocument *d) {
    std::string out;
    int32_t top = INT32_MIN;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind != ELEMENT_TEXT) continue;
        if (top != INT32_MIN && e.box.top != top) out += "|";
        top = e.box.top;
        out += TextOf(d, e);
    }
    return out;
}

// The element at list position n.
inline const HTElement &Nth(const HTDocument *d, int n) {
    int32_t i = 0;
    while (n-- > 0 && i >= 0) i = d->elements[i].next;
    return d->elements[i];
}

// The first element in list order of a kind, or null.
inline const HTElement *First(const HTDocument *d, int kind, int skip = 0) {
    for (int32_t i = 0; i >= 0; i = d->elements[i].next)
        if (d->elements[i].kind == kind && skip-- == 0) return &d->elements[i];
    return nullptr;
}

// The first text run holding text, or null.
inline const HTElement *RunOf(const HTDocument *d, const std::string &text) {
    for (int32_t i = 0; i >= 0; i = d->elements[i].next)
        if (d->elements[i].kind == ELEMENT_TEXT && TextOf(d, d->elements[i]) == text) return &d->elements[i];
    return nullptr;
}

inline std::string BoxOf(const HTElement *e) {
    if (!e) return "none";
    return std::to_string(e->box.left) + "," + std::to_string(e->box.top) + "," + std::to_string(e->box.right) + "," +
           std::to_string(e->box.bottom);
}
