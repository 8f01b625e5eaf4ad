// layout-bench.cpp — what layout and painting cost as documents grow.
//
// layout-bench [QUICK]
//   1. Lays out pages of 1, 2, 4 and 8 MB of text at 800 pixels and prints the milliseconds
//      per MB of each beside the 1 MB page's: layout is linear when they stay near 1.
//   2. Lays out one paragraph of 100 KB at 300 pixels and the same text cut into paragraphs of
//      about 500 bytes, and prints both: the break search is not quadratic when the one
//      paragraph costs about what the many do.
//   3. Paints the first window-full (800 x 600) of a page of 1,000 elements and of the same
//      page grown to 100,000 elements, and prints the time of one paint of each: painting costs
//      what the window shows, not what the page holds.
// Under Windows (and Wine) the layout measures with GDI and paints into a 800 x 600 bitmap,
// whose two pictures are compared; natively it measures with the fixed-advance font and times
// the paint walk alone. Each figure is the best of a few runs. QUICK (any argument) runs small
// sizes only, to see that it works.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FrontEnd.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTDraw.h"
#include "HTLayout.h"
#include "Plan.h"
#include "Prefs.h"
#include "StyleSheet.h"
#include "BenchPages.h"

#ifdef _WIN32
#include <windows.h>

#include "HTDrawWin.h"
#include "LayoutWin.h"
#else
#include "FixedMeasurer.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Page {
    Plan *plan = nullptr;
    HTDocument *doc = nullptr;
    size_t bytes = 0;
};

template <typename Fill>
Page Build(const char *address, Fill fill) {
    Page page;
    page.plan = Plan_new(PLAN_KIND_HTML);
    HTDocument_setTarget(page.plan, address, ByteBuffer_new());
    HTDocHandle h = HTDocument_new(HTAnchor_parent(HTAnchor_findAddress(address)), nullptr);
    page.doc = page.plan->document;
    page.bytes = fill(h, page.doc);
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    return page;
}

void Free(Page &page) {
    Plan_free(page.plan);
    page = Page{};
}

// The best time of runs layouts of the page at width.
double TimeLayout(Page &page, int width, int runs) {
    double best = 1e30;
    HTRect rect{0, 0, width, 600};
    for (int i = 0; i < runs; ++i) {
        page.doc->needs_reformat = 1;
        auto t0 = Clock::now();
        HTDocument_reformat(page.plan, &rect);
        double ms = Ms(Clock::now() - t0);
        if (ms < best) best = ms;
    }
    return best;
}

#ifdef _WIN32
// Paints the page's first window-full into a bitmap of its own; the best time of runs paints,
// and the picture.
double TimePaint(Page &page, int runs, std::vector<unsigned char> *picture) {
    const int w = 800, h = 600;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    page.plan->paint_context = dc;
    HTRect rect{0, 0, w - 20, h};
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        GdiFlush();
        auto t0 = Clock::now();
        HTDocument_paint(page.plan, &rect, 0);
        GdiFlush();
        double ms = Ms(Clock::now() - t0);
        if (ms < best) best = ms;
    }
    const unsigned char *p = static_cast<const unsigned char *>(bits);
    picture->assign(p, p + size_t(w) * h * 4);
    page.plan->paint_context = nullptr;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return best;
}
#else
// The walk of one window-full, with nothing drawn; the best time of runs walks, and what it
// met (kind, box and text of each element) as the picture.
struct Met {
    const HTDocument *doc;
    std::vector<unsigned char> *picture;
};

double TimePaint(Page &page, int runs, std::vector<unsigned char> *picture) {
    HTRect rect{0, 0, 780, 600};
    double best = 1e30;
    Met met{page.doc, picture};
    for (int i = 0; i < runs; ++i) {
        picture->clear();
        auto t0 = Clock::now();
        HTDocument_paintWalk(
            page.doc, rect,
            [](void *context, const HTPaintItem &item) {
                const Met &m = *static_cast<const Met *>(context);
                const HTElement &e = m.doc->elements[item.element];
                const unsigned char *box = reinterpret_cast<const unsigned char *>(&e.box);
                m.picture->push_back(e.kind);
                m.picture->insert(m.picture->end(), box, box + sizeof e.box);
                m.picture->insert(m.picture->end(), m.doc->text + e.text_offset, m.doc->text + e.text_offset + e.text_length);
            },
            &met);
        double ms = Ms(Clock::now() - t0);
        if (ms < best) best = ms;
    }
    return best;
}
#endif

}  // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 1;
    Prefs_SetDefaults();
    FrontEnd table = FrontEnd_unattended();
#ifdef _WIN32
    table.fonts = LayoutWin_FontHooks();
    table.window = LayoutWin_WindowHooks();
    const char *measure = "GDI fonts under Windows";
#else
    table.fonts = FixedFont_hooks();
    const char *measure = "the fixed-advance font";
#endif
    if (FrontEnd_register(&table) != 0) return 1;
    StyleSheet *sheet = StyleSheet_new();
    if (!sheet || StyleSheet_initDefault(sheet) != 0 || StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet) != 0) return 1;
    const int runs = quick ? 1 : 7;  // best of several: the machine is often shared

    // A first page makes the fonts and warms the caches, so the 1 MB figure is not the only
    // one to pay for them.
    {
        bench::PageMaker maker;
        Page warm = Build("http://bench/warm", [&](HTDocHandle h, const HTDocument *d) {
            return maker.Make(h, d, 256 << 10, INT32_MAX, 600);
        });
        TimeLayout(warm, 800, 1);
        Free(warm);
    }

    printf("layout at 800 pixels, measured with %s (best of %d, ms)\n", measure, runs);
    printf("%8s %10s %10s %10s %10s\n", "MB", "elements", "layout", "per MB", "vs 1 MB");
    double base = 0;
    for (int mb : quick ? std::vector<int>{1} : std::vector<int>{1, 2, 4, 8}) {
        bench::PageMaker maker;
        Page page = Build("http://bench/layout", [&](HTDocHandle h, const HTDocument *d) {
            return maker.Make(h, d, size_t(mb) << 20, INT32_MAX, 600);
        });
        double ms = TimeLayout(page, 800, runs);
        double per = ms / mb;
        if (base == 0) base = per;
        printf("%8d %10d %10.1f %10.1f %10.2f\n", mb, page.doc->count, ms, per, per / base);
        Free(page);
    }

    const size_t paragraph = quick ? 20 * 1024 : 100 * 1024;
    bench::PageMaker one, many;
    Page whole = Build("http://bench/one", [&](HTDocHandle h, const HTDocument *) { return one.Paragraph(h, paragraph, 0); });
    Page cut = Build("http://bench/many", [&](HTDocHandle h, const HTDocument *) { return many.Paragraph(h, paragraph, 500); });
    double wholeMs = TimeLayout(whole, 300, runs), cutMs = TimeLayout(cut, 300, runs);
    printf("\none paragraph of %zu KB at 300 pixels: %.1f ms; the same in paragraphs of 500 bytes: %.1f ms; ratio %.2f\n",
           paragraph / 1024, wholeMs, cutMs, wholeMs / cutMs);
    Free(whole);
    Free(cut);

    printf("\nfirst window-full (800 x 600) painted, best of %d (ms)\n", quick ? 1 : 20);
    std::vector<unsigned char> small, large;
    double times[2] = {0, 0};
    int counts[2] = {0, 0};
    int k = 0;
    for (int32_t elements : {1000, 100000}) {
        bench::PageMaker maker;
        Page page = Build("http://bench/paint", [&](HTDocHandle h, const HTDocument *d) {
            return maker.Make(h, d, SIZE_MAX, elements, 600);
        });
        counts[k] = page.doc->count;
        HTRect rect{0, 0, 780, 600};
        HTDocument_reformat(page.plan, &rect);
        times[k] = TimePaint(page, quick ? 1 : 20, k == 0 ? &small : &large);
        ++k;
        Free(page);
    }
    printf("%10s %10s\n", "elements", "paint");
    for (int i = 0; i < 2; ++i) printf("%10d %10.4f\n", counts[i], times[i]);
    printf("100,000 elements cost %.2f times 1,000; the pictures are %s\n", times[1] / times[0],
           small == large ? "identical" : "DIFFERENT");
    StyleSheet_freeAll();
    return small == large ? 0 : 1;
}
