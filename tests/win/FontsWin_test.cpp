// Measuring from the fonts' advance tables under Wine: every font of every sheet measures a
// corpus of texts exactly as GDI's own extent call does, texts the tables cannot answer for go
// to GDI, and layout gives every element the same box measured either way, on the benchmark
// pages and on the page corpus.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../bench/BenchPages.h"
#include "../common/SharedFiles.h"
#include "../common/TestFrontEnd.h"
#include "ByteBuffer.h"
#include "FontsWin.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTFormat.h"
#include "HTLayout.h"
#include "HTML.h"
#include "LayoutWin.h"
#include "Plan.h"
#include "Prefs.h"
#include "StyleSheet.h"

namespace {

// Puts the real Windows font and window hooks behind the layout code, with a registered default
// sheet. Two memory contexts keep the measurements apart: the tests hand dc_ to the measurer under
// test, while reference_ serves GDI's own answers.
class WinFontAdvances : public ::testing::Test {
  protected:
    void SetUp() override {
        Prefs_SetDefaults();
        StyleSheet_freeAll();
        // The hooks go in before the sheet is made, so that its fonts come from them. A font made
        // elsewhere has no advance table, as the second test shows.
        TestFrontEnd_change([](FrontEnd &t) {
            t.fonts = LayoutWin_FontHooks();
            t.window = LayoutWin_WindowHooks();
        });
        StyleSheet *sheet = StyleSheet_new();
        ASSERT_EQ(0, StyleSheet_initDefault(sheet));
        ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet));
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
        reference_ = CreateCompatibleDC(screen_);
    }
    void TearDown() override {
        // The layout test switches the tables off for its first round, and a failed ASSERT there
        // would leave them off for the tests that follow.
        FontsWin_useAdvances(true);
        DeleteDC(reference_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
        // The sheets go while the font hooks are still installed; the reset after it takes those
        // hooks away.
        StyleSheet_freeAll();
        TestFrontEnd_reset();
        HTAnchor_deleteAll();
    }

    // GDI's extent of text in font, on a device context of its own.
    SIZE Gdi(HFONT font, const std::string &text) {
        // Selecting the font into reference_ leaves the font of dc_ alone, which the first test
        // checks. The old font goes back so that the caller's font is free to be deleted later. A
        // failed call is reported with EXPECT, as ASSERT cannot be used in a function that returns
        // a value.
        HGDIOBJ old = SelectObject(reference_, font);
        SIZE size{-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32A(reference_, text.data(), int(text.size()), &size));
        SelectObject(reference_, old);
        return size;
    }

    HDC screen_ = nullptr, dc_ = nullptr, reference_ = nullptr;
};

// Every printable character of the code page, alone and together, words, runs of spaces,
// accented letters and typographic characters, and a long pseudo-random text of them all.
std::vector<std::string> Corpus() {
    // Leaves out six codes of the 224 from 32 to 255, so printable holds 218 characters.
    std::string printable;
    for (int c = 32; c < 256; ++c)
        if (c != 127 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) printable += char(c);
    // The accented strings are cut after a hex escape where a letter such as a, b, c, d or e
    // follows: "\xE7ade" would be read as one long escape, while "\xE7" "ade" gives the one byte
    // and then the letters.
    std::vector<std::string> corpus = {
        "",
        printable,
        "The quick brown fox jumps over the lazy dog.",
        "WWW iii lll MMM ,.;: 0123456789",
        "  two leading spaces and two trailing  ",
        "          ",
        "fa\xE7" "ade na\xEFve \xC9" "cole \xDC" "ber \xC5ngstr\xF6m se\xF1or \xE6sthetic \xD8re \xDF",
        "\x93quoted\x94 \x91single\x92 dash\x97" "dash en\x96" "dash \x85 \x80" "100 \x99 \x95 \xA9 \xAE \xB0 \xBD",
    };
    for (char c : printable) corpus.push_back(std::string(1, c));
    std::string random;
    // The fixed seed gives the same text on every run, so a failure can be repeated. The unsigned
    // product wraps, and the index comes from the upper half because the low bits of such a
    // generator repeat quickly. First step: 3 * 1103515245 + 12345 = 3310558080, shifted right by
    // 16 is 50515, modulo 218 is 157, which picks character 0xC3.
    unsigned seed = 3;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += printable[(seed >> 16) % printable.size()];
    }
    corpus.push_back(random);
    return corpus;
}

// The sheets a user can have: the default one, its printer copies, and one of another face
// at other sizes with bold, italic and underlined base fonts.
std::vector<StyleSheet *> Sheets() {
    // A failure on the way returns an empty list, which the caller catches by asking for four
    // sheets. The printer copies are not checked here; the caller tests each pointer before using
    // it.
    std::vector<StyleSheet *> sheets;
    StyleSheet *sans = StyleSheet_new();
    if (!sans || StyleSheet_initDefault(sans) != 0) return sheets;
    static const char *fonts[STYLE_COUNT] = {
        "Arial,NoBold,10,NoItalic,NoUnderline",  "Arial,Bold,24,NoItalic,NoUnderline",
        "Arial,Bold,20,Italic,NoUnderline",      "Arial,NoBold,17,Italic,Underline",
        "Arial,Bold,13,NoItalic,Underline",      "Arial,NoBold,11,NoItalic,NoUnderline",
        "Arial,Bold,9,NoItalic,NoUnderline",     "Arial,NoBold,8,NoItalic,NoUnderline",
        "Courier New,NoBold,10,NoItalic,NoUnderline", "Times New Roman,Bold,15,Italic,NoUnderline",
        "Courier New,Bold,14,NoItalic,NoUnderline", "Courier New,NoBold,9,Italic,NoUnderline",
        "Times New Roman,NoBold,36,Italic,NoUnderline", "Arial,NoBold,12,Italic,NoUnderline",
    };
    // The position of a string in the table is its style number, so a reordering gives fonts to
    // other styles. The descriptions are replaced before the sheet is registered and before a font
    // is asked of it.
    for (int style = 0; style < STYLE_COUNT; ++style) FontDesc_parse(fonts[style], &sans->styles[style]->variants[0].logfont, 72);
    // Until it is registered the sheet belongs to this function, so a failure frees it here. Once
    // registered it is left to StyleSheet_freeAll in TearDown.
    if (StyleSheet_register("Sans", sans) != 0) {
        StyleSheet_free(sans);
        return sheets;
    }
    sheets.push_back(StyleSheet_find(STYLESHEET_DEFAULT_NAME));
    sheets.push_back(StyleSheet_forPrinter(STYLESHEET_DEFAULT_NAME, 144));
    sheets.push_back(StyleSheet_forPrinter(STYLESHEET_DEFAULT_NAME, 300));
    sheets.push_back(sans);
    return sheets;
}

// Builds a document in a window record through the builder, as a load would.
HTDocument *Build(Plan *plan, const std::function<void(HTDocHandle)> &steps) {
    // Forgets the result of an earlier build, so that the document returned at the end cannot be a
    // leftover. The target has to be set before HTDocument_new, and endAppend has to come before
    // the completed document is asked for.
    HTDocument_clearCompleted();
    HTDocument_setTarget(plan, "http://bench/page.html", ByteBuffer_new());
    HTDocHandle h = HTDocument_new(HTAnchor_parent(HTAnchor_findAddress("http://bench/page.html")), nullptr);
    steps(h);
    HTDocument_endAppend(h);
    // The caller frees the plan later, so it must not stay behind as the target of builds to come.
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    return HTDocument_completed();
}

// Reads an HTML page through the parser and the HTML stream into a document, as a load does.
HTDocument *Parse(Plan *plan, const std::string &html) {
    const char *address = "http://bench/page.html";
    // Length and interrupt flag are globals that an earlier load may have left set.
    HTContentLength = 0;
    HTInterrupted = 0;
    ByteBuffer *source = ByteBuffer_new();
    // The context lives on this function's stack and points to source. It is therefore unset
    // before the return, and source is freed after that.
    HTLoadContext context{source, nullptr, 0};
    HTLoadContext_set(&context);
    HTDocument_clearCompleted();
    HTDocument_setTarget(plan, address, ByteBuffer_new());
    HTRequest *request = HTRequest_new();
    HTDocument *d = nullptr;
    if (request) {
        request->anchor = HTAnchor_parent(HTAnchor_findAddress(address));
        // The whole page goes in as one block. Freeing the parser ends the page, so the completed
        // document is fetched after it. Without a request or a parser d stays null, and the
        // caller's ASSERT reports the page.
        if (HTSink *parser = HTMLPresent(request, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr)) {
            parser->isa->put_block(parser, html.data(), int(html.size()));
            parser->isa->free(parser);
            d = HTDocument_completed();
        }
        HTRequest_delete(request);
    }
    HTLoadContext_set(nullptr);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    ByteBuffer_free(source);
    return d;
}

// Everything layout decides about a document: its size and every element's box, baseline,
// text and place in the list, splits included.
std::string Layout(const HTDocument *d) {
    // The element count leads because layout can split elements: a different number of splits
    // shows up at once in the first line.
    std::string out = std::to_string(d->count) + " " + std::to_string(d->width) + "x" + std::to_string(d->height) + "\n";
    char line[160];
    for (int32_t i = 0; i < d->count; ++i) {
        const HTElement &e = d->elements[i];
        snprintf(line, sizeof line, "%d: kind %d box %ld,%ld,%ld,%ld base %ld text %lu+%u next %ld\n", int(i), e.kind,
                 long(e.box.left), long(e.box.top), long(e.box.right), long(e.box.bottom), long(e.baseline),
                 (unsigned long)e.text_offset, unsigned(e.text_length), long(e.next));
        out += line;
    }
    return out;
}

// The first line where two layouts differ, for the failure message.
std::string FirstDifference(const std::string &a, const std::string &b) {
    // Both strings are equal up to at, so the start of the line found in one is valid for the
    // other. For "x\nab\n" and "x\nac\n" the scan stops at 3, the newline before it is at 1, the
    // line starts at 2, and "ab" and "ac" are reported.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    size_t start = a.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return "from advances: " + a.substr(start, a.find('\n', at) - start) + "\nby GDI:        " + b.substr(start, b.find('\n', at) - start);
}

}  // namespace

TEST_F(WinFontAdvances, EveryFontOfEverySheetMeasuresAsGdiToThePixel) {
    const std::vector<StyleSheet *> sheets = Sheets();
    ASSERT_EQ(4u, sheets.size());
    const std::vector<std::string> corpus = Corpus();
    // Remembers the font dc_ holds before any measuring. Finding it unchanged after a whole corpus
    // shows that the tables answered, since GDI would have needed the font selected.
    HGDIOBJ system = GetCurrentObject(dc_, OBJ_FONT);
    for (StyleSheet *sheet : sheets) {
        ASSERT_NE(nullptr, sheet);
        for (int style = 0; style < STYLE_COUNT; ++style) {
            for (int format = 0; format < STYLE_VARIANTS; ++format) {
                const std::string font = std::string(sheet->name) + " style " + std::to_string(style) + " format " + std::to_string(format);
                const FontVariant *v = StyleSheet_getFont(sheet, style, format);
                ASSERT_NE(nullptr, v) << font;
                ASSERT_NE(nullptr, FontsWin_advances(v)) << font << ": the metric-compatible fonts add up exactly";
                GdiMeasurer tables(dc_);
                tables.select(v);
                for (const std::string &text : corpus) {
                    const SIZE want = Gdi(static_cast<HFONT>(v->font), text);
                    // Starting from -1 keeps an extent call that writes nothing from passing.
                    // ASSERT stops at the first wrong text, as one bad advance would otherwise
                    // fail hundreds of them.
                    int32_t w = -1, h = -1;
                    tables.extent(text.data(), int32_t(text.size()), &w, &h);
                    ASSERT_EQ(want.cx, w) << font << ", text \"" << text << "\"";
                    ASSERT_EQ(want.cy, h) << font << ", text \"" << text << "\"";
                }
                EXPECT_EQ(system, GetCurrentObject(dc_, OBJ_FONT)) << font << ": measured without selecting the font";
            }
        }
    }
}

TEST_F(WinFontAdvances, TextsTheTablesCannotAnswerForAreMeasuredByGdi) {
    const FontVariant *normal = StyleSheet_getFont(StyleSheet_find(STYLESHEET_DEFAULT_NAME), STYLE_NORMAL, 0);
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, FontsWin_advances(normal));
    const std::string text = "Spacing changes every width: WWW iii";
    struct Case {
        const char *what;
        std::function<void(HDC)> prepare;
    };
    // Both cases change what GDI answers without changing the font. The extra spacing adds 3 to
    // each character; the mapping makes two logical units cover three pixels. The mapping mode is
    // set first because the extents are ignored in the fixed modes.
    const Case cases[] = {
        {"spacing between characters", [](HDC dc) { SetTextCharacterExtra(dc, 3); }},
        {"another mapping mode", [](HDC dc) {
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 2, 2, nullptr);
             SetViewportExtEx(dc, 3, 3, nullptr);
         }},
    };
    for (const Case &c : cases) {
        // A context per case, so that spacing or mapping cannot leak into the next case or into
        // dc_.
        HDC dc = CreateCompatibleDC(screen_);
        c.prepare(dc);
        GdiMeasurer m(dc);
        m.select(normal);
        int32_t w = -1, h = -1, fitted = -1;
        m.extent(text.data(), int32_t(text.size()), &w, &h);
        HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(normal->font));
        SIZE want{};
        GetTextExtentPoint32A(dc, text.data(), int(text.size()), &want);
        SIZE part{};
        GetTextExtentPoint32A(dc, text.data(), 10, &part);
        SelectObject(dc, old);
        EXPECT_EQ(want.cx, w) << c.what;
        EXPECT_EQ(want.cy, h) << c.what;
        // Guards the case itself: if the prepared context measured like the plain one, agreement
        // with GDI would not show that the tables had been passed over.
        EXPECT_NE(Gdi(static_cast<HFONT>(normal->font), text).cx, w) << c.what << " measures otherwise";
        // The width offered is exactly that of the first ten characters, so the limit has to count
        // as fitting. An eleventh character would need more room.
        EXPECT_EQ(10, m.fit(text.data(), int32_t(text.size()), part.cx, &fitted)) << c.what;
        EXPECT_EQ(part.cx, fitted) << c.what;
        DeleteDC(dc);
    }

    // A font the sheets' hooks did not make has no table: GDI measures it, selected.
    FontVariant other = *normal;
    LOGFONTA lf = FontsWin_logFont(other.logfont);
    lf.lfWeight = FW_BOLD;
    other.font = CreateFontIndirectA(&lf);
    ASSERT_NE(nullptr, other.font);
    EXPECT_EQ(nullptr, FontsWin_advances(&other));
    GdiMeasurer m(dc_);
    m.select(&other);
    int32_t w = -1, h = -1;
    m.extent(text.data(), int32_t(text.size()), &w, &h);
    EXPECT_EQ(Gdi(static_cast<HFONT>(other.font), text).cx, w);
    EXPECT_EQ(other.font, GetCurrentObject(dc_, OBJ_FONT));
    // The measurer left the font selected in dc_, and GDI does not allow an object to be deleted
    // while a context holds it. The stock font takes its place first.
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(static_cast<HFONT>(other.font));
}

TEST_F(WinFontAdvances, LayoutPlacesEveryElementAsWhenGdiMeasuredIt) {
    struct Page {
        std::string name;
        std::function<HTDocument *(Plan *)> build;
        std::vector<int> widths;
    };
    std::vector<Page> pages;
    const std::string html = shared::ReadAll(VORLAN_BENCH_PAGE);
    // Catches a missing or cut-off page, which would otherwise lay out the same both ways and
    // prove little.
    ASSERT_GT(html.size(), 1000000u) << VORLAN_BENCH_PAGE;
    pages.push_back({"the generated page of the dump benchmark (1 MB)", [&](Plan *plan) { return Parse(plan, html); }, {800, 300}});
    pages.push_back({"the layout benchmark's page (1 MB)",
                     [](Plan *plan) {
                         // A new maker for each build, so that the second round does not go on
                         // from the state of the first.
                         bench::PageMaker maker;
                         return Build(plan, [&](HTDocHandle h) { maker.Make(h, plan->document, size_t(1) << 20, INT32_MAX, 600); });
                     },
                     {800, 300}});
    pages.push_back({"the layout benchmark's long paragraph",
                     [](Plan *plan) {
                         bench::PageMaker maker;
                         return Build(plan, [&](HTDocHandle h) { maker.Paragraph(h, 100 * 1024, 0); });
                     },
                     {300, 800}});
    WIN32_FIND_DATAA found;
    const std::string folder = std::string(VORLAN_SOURCE_DIR) + "/tests/pages/";
    HANDLE search = FindFirstFileA((folder + "*.html").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search) << folder;
    // FindFirstFileA has already filled in the first name, hence the test at the end of the loop.
    // The lambda copies page, which is gone after the pass, while html above outlives the list and
    // is taken by reference.
    do {
        std::string page = shared::ReadAll(folder + found.cFileName);
        pages.push_back({found.cFileName, [page](Plan *plan) { return Parse(plan, page); }, {800, 300, 120, 40}});
    } while (FindNextFileA(search, &found));
    FindClose(search);

    for (const Page &page : pages) {
        std::string layouts[2];
        // Round 0 measures by GDI and round 1 from the tables. The switch is set before the
        // document is built, and each round has its own plan, so no measurement passes from one to
        // the other.
        for (int tables = 0; tables < 2; ++tables) {
            FontsWin_useAdvances(tables == 1);
            Plan *plan = Plan_new(PLAN_KIND_HTML);
            ASSERT_NE(nullptr, plan);
            HTDocument *d = page.build(plan);
            ASSERT_NE(nullptr, d) << page.name;
            ASSERT_GT(d->count, 0) << page.name;
            for (int width : page.widths) {
                HTRect rect{0, 0, width, 600};
                // The same document is laid out again at the next width, so the flag has to be
                // raised each time. The widths run downwards, save for the long paragraph, which
                // goes from 300 to 800 and so also covers widening after narrow lines.
                d->needs_reformat = 1;
                ASSERT_EQ(0, HTDocument_reformat(plan, &rect)) << page.name;
                layouts[tables] += "at " + std::to_string(width) + ": " + Layout(d);
            }
            Plan_free(plan);
        }
        // The table round goes first because FirstDifference labels its first argument that way.
        // EXPECT lets the remaining pages be compared, and the plain comparison keeps megabytes of
        // layout out of the message.
        EXPECT_TRUE(layouts[0] == layouts[1]) << page.name << "\n" << FirstDifference(layouts[1], layouts[0]);
    }
}
