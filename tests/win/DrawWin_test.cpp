// Fonts, measuring and drawing with GDI under Wine: the faces the sheets ask for resolve to
// the metric-compatible fonts, the measurer's fit agrees with single extents, layout breaks a
// paragraph of a proportional font where the search from the right would, the [Styles]
// section reads and writes as natively, and printing draws still pictures of the controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../common/StyleSheetCases.h"
#include "../common/TestFrontEnd.h"
#include "ByteBuffer.h"
#include "FontsWin.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTDrawWin.h"
#include "HTForm.h"
#include "HTLayout.h"
#include "LayoutWin.h"
#include "Plan.h"
#include "Prefs.h"
#include "StyleSheet.h"

namespace {

// The tests measure, lay out and paint with real GDI fonts and compare the results with widths
// taken separately on the screen's device context. SetUp installs the Windows font and window
// hooks and registers a default sheet, which must happen before a test asks for fonts or builds a
// document. Build feeds a document into a Plan through the HTDocument calls; a test then lays it
// out, follows the elements by their next links and checks their boxes, or paints into a
// MemoryPage and looks at single pixels.
class WinDraw : public ::testing::Test {
  protected:
    // The hooks are in place before the sheet is created, so the fonts the sheet hands out are GDI
    // fonts whose handles the tests can select.
    void SetUp() override {
        Prefs_SetDefaults();
        StyleSheet_freeAll();
        TestFrontEnd_change([](FrontEnd &t) {
            t.fonts = LayoutWin_FontHooks();
            t.window = LayoutWin_WindowHooks();
        });
        sheet_ = StyleSheet_new();
        ASSERT_EQ(0, StyleSheet_initDefault(sheet_));
        ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet_));
        dc_ = GetDC(nullptr);
    }
    void TearDown() override {
        ReleaseDC(nullptr, dc_);
        // The sheets go while the font hooks are still installed; the reset after it takes the
        // hooks away.
        StyleSheet_freeAll();
        TestFrontEnd_reset();
        HTAnchor_deleteAll();
    }

    int Width(HFONT font, const std::string &text) {
        HGDIOBJ old = SelectObject(dc_, font);
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.data(), int(text.size()), &size);
        // A font cannot be deleted properly while it is selected, and callers delete theirs soon
        // after measuring, so the old one is put back each time.
        SelectObject(dc_, old);
        return size.cx;
    }
    std::string Face(HFONT font) {
        HGDIOBJ old = SelectObject(dc_, font);
        char face[LF_FACESIZE] = "";
        GetTextFaceA(dc_, sizeof face, face);
        SelectObject(dc_, old);
        return face;
    }
    // Makes a font from a description such as "Arial,NoBold,12", with the sheet code's own parser.
    // The caller owns the handle and must delete it, unlike the fonts from StyleSheet_getFont,
    // which belong to the sheet.
    HFONT Font(const char *description) {
        LogFont font;
        FontDesc_parse(description, &font, 72);
        LOGFONTA lf = FontsWin_logFont(font);
        return CreateFontIndirectA(&lf);
    }

    StyleSheet *sheet_ = nullptr;
    HDC dc_ = nullptr;
};

// Builds a document in a window record through the builder, as a load would.
HTDocument *Build(Plan *plan, const std::function<void(HTDocHandle)> &steps) {
    // An earlier result is forgotten first, so the pointer returned at the end can only come from
    // this build.
    HTDocument_clearCompleted();
    // HTDocument_new takes no window record, so the target has to be set before it is called. It
    // is cleared again below, so that a later document does not land in this plan.
    HTDocument_setTarget(plan, "http://h/page", ByteBuffer_new());
    HTDocHandle h = HTDocument_new(HTAnchor_parent(HTAnchor_findAddress("http://h/page")), nullptr);
    steps(h);
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    return HTDocument_completed();
}

// A white 32-bit page in memory to paint into, as a printer's context would be.
class MemoryPage {
  public:
    MemoryPage(HDC like, int width, int height) : width_(width), height_(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down: row 0 comes first in memory, as White
        // expects when it computes an index.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows need no padding, so each row is exactly width_ entries long.
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(like);
        bitmap_ = CreateDIBSection(like, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        Clear();
    }
    ~MemoryPage() {
        // A bitmap that is still selected cannot be deleted, so the old one goes back first and
        // the context is deleted last.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would delete the same bitmap and context a second time.
    MemoryPage(const MemoryPage &) = delete;
    MemoryPage &operator=(const MemoryPage &) = delete;
    // When the bitmap could not be made, bits_ has no pixels to point to, so this is checked
    // before White is called.
    bool Valid() const { return bitmap_ != nullptr; }
    HDC dc() const { return dc_; }
    void Clear() {
        RECT all{0, 0, width_, height_};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Reads the bitmap's memory directly, so painting must be followed by GdiFlush before the
    // answer counts. On a page 1000 wide, the point (3, 2) is entry 2003. The mask drops the top
    // byte, which holds no colour. The point must lie on the page, as nothing checks it.
    bool White(int x, int y) const {
        return (static_cast<const uint32_t *>(bits_)[size_t(y) * size_t(width_) + size_t(x)] & 0xFFFFFF) == 0xFFFFFF;
    }

  private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void *bits_ = nullptr;
};

void Chars(HTDocHandle h, const std::string &text) {
    for (char c : text) HTDocument_appendCharacter(h, c);
}

// Wide and narrow letters, capitals, digits and punctuation are mixed, so that fonts with
// different metrics are unlikely to give the same total width.
const char kSample[] = "The quick brown fox jumps over the lazy dog, 0123456789 WWMMiill.";

}  // namespace

TEST_F(WinDraw, TheSheetsFacesResolveToTheMetricCompatibleFonts) {
    struct Case {
        int style;
        const char *format_face;  // a face by description when style < 0
        const char *face, *replacement;
    };
    const Case cases[] = {
        {STYLE_NORMAL, nullptr, "Times New Roman", "Liberation Serif,NoBold,12"},
        {STYLE_PRE, nullptr, "Courier New", "Liberation Mono,NoBold,12"},
        {-1, "Arial,NoBold,12", "Arial", "Liberation Sans,NoBold,12"},
    };
    std::vector<int> widths;
    for (const Case &c : cases) {
        // own is set only for a font made here; one from the sheet must not be deleted.
        HFONT font = nullptr, own = nullptr;
        if (c.style >= 0) {
            FontVariant *v = StyleSheet_getFont(sheet_, c.style, 0);
            ASSERT_NE(nullptr, v) << c.face;
            font = static_cast<HFONT>(v->font);
        } else {
            font = own = Font(c.format_face);
        }
        HFONT replacement = Font(c.replacement);
        // The font keeps the name that was asked for, while its width equals that of the
        // replacement named in the case.
        EXPECT_EQ(c.face, Face(font));
        EXPECT_EQ(Width(replacement, kSample), Width(font, kSample)) << c.face << " measures as " << c.replacement;
        widths.push_back(Width(font, kSample));
        DeleteObject(replacement);
        if (own) DeleteObject(own);
    }
    // If every face had fallen back to one font, the comparisons in the loop could pass all the
    // same; three different widths rule that out.
    EXPECT_NE(widths[0], widths[1]);
    EXPECT_NE(widths[0], widths[2]);
    EXPECT_NE(widths[1], widths[2]);
    // Courier New is fixed-pitch, and the fixed-pitch format of any style uses it.
    FontVariant *pre = StyleSheet_getFont(sheet_, STYLE_PRE, 0);
    // Four of the narrowest letters are as wide as four of the widest only in a fixed-pitch font.
    EXPECT_EQ(Width(static_cast<HFONT>(pre->font), "iiii"), Width(static_cast<HFONT>(pre->font), "WWWW"));
    FontVariant *fixed = StyleSheet_getFont(sheet_, STYLE_NORMAL, FORMAT_FIXED);
    ASSERT_NE(nullptr, fixed);
    EXPECT_EQ("Courier New", Face(static_cast<HFONT>(fixed->font)));
    EXPECT_GT(pre->metrics.ascent, 0);
    EXPECT_EQ(pre->metrics.ascent + pre->metrics.descent, pre->metrics.height);
}

TEST_F(WinDraw, TheMeasurersFitAgreesWithSingleExtents) {
    // The whole comparison runs twice, once with the table of advances and once with GDI doing the
    // fitting, and both must give the same answers.
    for (bool tables : {true, false}) {
        FontsWin_useAdvances(tables);
        GdiMeasurer m(dc_);
        std::string text;
        unsigned seed = 7;
        for (int i = 0; i < 3000; ++i) {
            // A fixed seed gives the same text in every run, and the unsigned product may wrap.
            // From 7 the first step gives 3429651764, whose upper half 52332 picks index 2, the
            // letter i. The upper bits are used because the low ones of such a generator repeat
            // quickly.
            seed = seed * 1103515245u + 12345u;
            text += "aeimW. ,Il"[(seed >> 16) % 10];
        }
        for (int style : {STYLE_NORMAL, STYLE_H1, STYLE_PRE}) {
            m.select(StyleSheet_getFont(sheet_, style, FORMAT_BOLD));
            for (int max : {0, 1, 5, 37, 300, 800, 4000, 100000}) {
                for (int length : {0, 1, 50, 700, 3000}) {
                    int32_t want = 0, w = 0, h = 0;
                    // The expected answer is found the slow way: each prefix is measured from its
                    // start, and the count stops before the first one wider than max. A length of
                    // 0, or a first character that is already too wide, gives 0.
                    while (want < length) {
                        m.extent(text.data(), want + 1, &w, &h);
                        if (w > max) break;
                        ++want;
                    }
                    // Extents are not negative, so a fit that forgets to store its width is caught
                    // by this start value.
                    int32_t fitted = -1;
                    const char *how = tables ? " from advances" : " by GDI";
                    EXPECT_EQ(want, m.fit(text.data(), length, max, &fitted)) << "style " << style << ", " << length << " characters in " << max << how;
                    // The width reported must be that of the prefix that fits, not of the longer
                    // one that went over, which the loop left in w.
                    m.extent(text.data(), want, &w, &h);
                    EXPECT_EQ(w, fitted) << "style " << style << ", " << length << " characters in " << max << how;
                }
            }
        }
    }
    // The switch is not tied to one measurer, so it is put back for the tests that follow.
    FontsWin_useAdvances(true);
}

TEST_F(WinDraw, AParagraphBreaksWhereTheSearchFromTheRightWould) {
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, plan);
    std::string paragraph;
    unsigned seed = 11;
    static const char *words[] = {"a", "layout", "of", "proportional", "text", "WWW", "iii", "breaks", "mmmmmmmmmmmmmmmmmmmmmmmmmmmmm"};
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        paragraph += words[(seed >> 16) % 9];
        paragraph += ' ';
    }
    HTDocument *d = Build(plan, [&](HTDocHandle h) { Chars(h, paragraph); });
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1, d->count);
    // Taken while the paragraph is still one element. The layout splits it into a piece for each
    // line, and the search for later spaces needs the end of the whole text.
    const uint32_t end = d->elements[0].text_offset + d->elements[0].text_length;
    HTRect rect{0, 0, 300, 400};
    ASSERT_EQ(0, HTDocument_reformat(plan, &rect));
    ASSERT_GT(d->count, 20);

    HGDIOBJ old = SelectObject(dc_, static_cast<HFONT>(StyleSheet_getFont(sheet_, STYLE_NORMAL, 0)->font));
    auto width = [&](uint32_t offset, uint32_t n) {
        SIZE size{};
        GetTextExtentPoint32A(dc_, d->text + offset, int(n), &size);
        return int(size.cx);
    };
    // In a window 300 wide the lines are expected to stop at 290.
    const int right = 300 - 10;
    int lines = 0;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        // The last piece ends with the paragraph and not at a chosen break, so it is not checked.
        if (e.next < 0) break;
        ++lines;
        // Every line ends after a space; the rest of the paragraph starts the next line.
        const int avail = right - e.box.left;
        // p is the index of the space at the break, and so also the number of characters before
        // it. A piece of 20 characters has its space at 19, and its box must be as wide as the
        // first 19: the space itself is left out.
        const uint32_t p = e.text_length - 1;
        ASSERT_EQ(' ', d->text[e.text_offset + p]) << "line " << lines;
        EXPECT_GT(d->elements[e.next].box.top, e.box.top) << "line " << lines;
        EXPECT_EQ(width(e.text_offset, p), e.box.right - e.box.left) << "line " << lines;
        const bool fitted = width(e.text_offset, p) <= avail;
        // The search runs past this piece into the words of the next lines, which follow directly
        // in the document's text. If the text up to the next space still fitted, the line was
        // broken too early.
        for (uint32_t q = p + 1; e.text_offset + q < end; ++q) {
            if (d->text[e.text_offset + q] != ' ') continue;
            EXPECT_GT(width(e.text_offset, q), avail) << "line " << lines << ": a later space that fits, at " << q;
            break;  // extents only grow: the first later space is the one that matters
        }
        if (!fitted) {
            // Only a first word wider than the line may overflow it.
            EXPECT_EQ(nullptr, memchr(d->text + e.text_offset, ' ', p)) << "line " << lines;
        }
    }
    SelectObject(dc_, old);
    Plan_free(plan);
}

TEST_F(WinDraw, RunsOfDifferentFontsOnOneLineFollowEachOtherAtTheirFullAdvance) {
    // The start page's kind of line: bold words after plain text, italic, fixed and a link.
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, plan);
    HTDocument *d = Build(plan, [](HTDocHandle h) {
        Chars(h, "Type an address in the ");
        HTDocument_beginBold(h);
        Chars(h, "URL");
        HTDocument_endBold(h);
        Chars(h, " field and press ");
        HTDocument_beginBold(h);
        Chars(h, "Enter");
        HTDocument_endBold(h);
        Chars(h, ", or ");
        HTDocument_beginItalic(h);
        Chars(h, "Alt ");
        HTDocument_endItalic(h);
        HTDocument_beginFixed(h);
        Chars(h, "code ");
        HTDocument_endFixed(h);
        HTDocument_beginAnchor(h, "http://h/link", nullptr);
        Chars(h, "a link");
        HTDocument_endAnchor(h);
        Chars(h, " then WWW.");
    });
    ASSERT_NE(nullptr, d);
    // A link's text is marked by in_anchor and not by an underline in its format. The bits are
    // added wherever a run's font is looked up, so that it is measured as it is drawn.
    const int anchorBits = (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) ? FORMAT_UNDERLINE : 0;
    FontVariant *plain = StyleSheet_getFont(sheet_, STYLE_NORMAL, 0);
    ASSERT_NE(nullptr, plain);
    const HFONT plainFont = static_cast<HFONT>(plain->font);
    // First as a window too narrow for the line lays it out (the runs are split), then wide.
    for (int width : {1000, 160, 1000}) {
        HTRect rect{0, 0, width, 400};
        // The same document is laid out three times. The last pass starts from runs that were
        // split at 160 and must bring everything back onto one line.
        ASSERT_EQ(0, HTDocument_reformat(plan, &rect));
        std::string line;
        int32_t previous = -1;
        for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
            const HTElement &e = d->elements[i];
            if (e.kind != ELEMENT_TEXT) continue;
            FontVariant *v = StyleSheet_getFont(sheet_, e.style, e.format | (e.in_anchor ? anchorBits : 0));
            ASSERT_NE(nullptr, v);
            const std::string text(d->text + e.text_offset, e.text_length);
            const bool sameLine = previous >= 0 && d->elements[previous].baseline == e.baseline;
            if (width == 1000) {
                EXPECT_TRUE(previous < 0 || sameLine) << width << ": '" << text << "' stays on the one line";
                // Every run is as wide as its text, trailing space included, in the font it is drawn in.
                EXPECT_EQ(Width(static_cast<HFONT>(v->font), text), e.box.right - e.box.left) << "'" << text << "'";
            }
            if (sameLine) {
                // This holds at the narrow width too: wherever two runs share a baseline, the
                // second begins exactly where the first ends.
                EXPECT_EQ(d->elements[previous].box.right, e.box.left) << width << ": '" << text << "'";
            }
            if (width == 1000) line += text;
            previous = i;
        }
        if (width != 1000) continue;
        EXPECT_EQ("Type an address in the URL field and press Enter, or Alt code a link then WWW.", line);
        // A bold word does not start where the plain text before it ends its last letter.
        const HTElement &the = d->elements[0];
        // The first run ends in a space, which is left out of the measured text, so at least the
        // width of that space must lie between "the" and "URL".
        EXPECT_GE(d->elements[the.next].box.left - (the.box.left + Width(plainFont, "Type an address in the")),
                  Width(plainFont, " "));
    }

    // Painted, the space that ends a run stays blank: no run's text reaches into the next one.
    MemoryPage page(dc_, 1000, 60);
    ASSERT_TRUE(page.Valid());
    // Painting goes to the context set here. It is taken out again afterwards, so the plan does
    // not keep a handle that is deleted with the page.
    plan->paint_context = page.dc();
    HTRect rect{0, 0, 1000, 60};
    HTDocument_paint(plan, &rect, 0);
    plan->paint_context = nullptr;
    // GDI may hold drawing calls back in a batch, and White reads the memory without going through
    // GDI.
    GdiFlush();
    // The last column is included and the bottom row is not; a range whose start lies after its
    // end counts as blank.
    auto blankColumns = [&](int from, int to, int top, int bottom) {
        for (int x = from; x <= to; ++x)
            for (int y = top; y < bottom; ++y)
                if (!page.White(x, y)) return false;
        return true;
    };
    int spaces = 0;
    for (int32_t i = 0; i >= 0 && d->elements[i].next >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i], &next = d->elements[e.next];
        if (e.kind != ELEMENT_TEXT || next.kind != ELEMENT_TEXT || e.text_length == 0) continue;
        if (d->text[e.text_offset + e.text_length - 1] != ' ') continue;
        FontVariant *v = StyleSheet_getFont(sheet_, e.style, e.format | (e.in_anchor ? anchorBits : 0));
        // The space is measured in the run's own font and takes up the last columns before the
        // next box. With a space of 4 and the next box at 100 it covers 96 to 99, and 97 and 98
        // are tested. The lowest 3 rows of the box are left out of the test.
        const int space = Width(static_cast<HFONT>(v->font), " ");
        const std::string text(d->text + e.text_offset, e.text_length);
        // A pixel to spare on either side for the slant of an italic letter.
        EXPECT_TRUE(blankColumns(next.box.left - space + 1, next.box.left - 2, e.box.top, e.box.bottom - 3))
            << "the space after '" << text << "'";
        ++spaces;
    }
    // Five runs end in a space: those ending in "the", "press", "or", "Alt" and "code". All of
    // them must have been looked at.
    EXPECT_GE(spaces, 5);
    Plan_free(plan);
}

TEST_F(WinDraw, StylesAreReadFromAnEmptySettingsFileAsNatively) {
    // SetUp has already registered a default sheet; it is removed so that the shared check starts
    // without one.
    StyleSheet_freeAll();
    shared::CheckLoadFromEmptySettings();
}

TEST_F(WinDraw, NamedSheetsTakeTheirFontsFromTheSettingsAsNatively) {
    StyleSheet_freeAll();
    shared::CheckLoadNamedSheets();
}

TEST_F(WinDraw, PrintingDrawsStillPicturesOfTheControls) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    // The parent window is set before the document is built, and it is never shown: all the checks
    // look at the memory page.
    plan->window = parent;
    HTDocument *d = Build(plan, [](HTDocHandle h) {
        HTDocument_beginForm(h, "http://h/f", "GET");
        HTDocument_appendInput(h, 0, 0, nullptr, nullptr, "q", nullptr, "text", "hello", nullptr, nullptr, nullptr);
        HTDocument_appendInput(h, 1, 0, nullptr, nullptr, "c", nullptr, "checkbox", nullptr, nullptr, nullptr, nullptr);
        HTDocument_beginSelect(h, "s", 0, "3");
        HTDocument_appendOption(h, 1, nullptr);
        Chars(h, "one");
        HTDocument_appendOption(h, 0, nullptr);
        Chars(h, "two");
        HTDocument_endSelect(h);
        HTDocument_endForm(h);
    });
    ASSERT_NE(nullptr, d);
    // The controls the forms code would make: a list box shorter than one of its items.
    HWND edit = CreateWindowExA(0, "EDIT", "hello", WS_CHILD | WS_BORDER, 0, 0, 120, 24, parent, nullptr, nullptr, nullptr);
    HWND check = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 20, 14, parent, nullptr, nullptr, nullptr);
    // Without LBS_NOINTEGRALHEIGHT, Windows would adjust the height to whole rows, and the list
    // would not stay 5 pixels high.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, 0, 100, 5, parent,
                                nullptr, nullptr, nullptr);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    // The form has one control of each kind, so the kind alone is enough to match an element with
    // its window.
    std::map<int, HWND> windows = {{ELEMENT_TEXT_FIELD, edit}, {ELEMENT_CHECKBOX, check}, {ELEMENT_LISTBOX, list}};
    std::map<int, const HTElement *> fields;
    for (int32_t i = 0; i < d->count; ++i) {
        auto found = windows.find(d->elements[i].kind);
        if (found == windows.end()) continue;
        d->elements[i].control->window = found->second;
        fields[found->first] = &d->elements[i];
    }
    // Looking up a missing kind in the map below would create a null entry, which is then
    // followed, so all three must be there.
    ASSERT_EQ(3u, fields.size());

    MemoryPage memory(dc_, 600, 300);
    HDC page = memory.dc();
    auto clear = [&] { memory.Clear(); };
    auto pixel = [&](LONG x, LONG y) { return GetPixel(page, x, y); };
    // Counts only pixels that are fully black; the gray edges of smoothed letters do not add to
    // it. The right and bottom edges are excluded, as usual for a RECT.
    auto dark = [&](const RECT &r) {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) n += pixel(x, y) == RGB(0, 0, 0);
        return n;
    };

    plan->paint_context = page;
    HTRect rect{0, 0, 600, 300};
    clear();
    // With 0 as its last argument the call paints as for the screen and leaves the controls out;
    // with 1, below, it draws pictures of them. No layout was asked for before, so this call has
    // to do it.
    HTDocument_paint(plan, &rect, 0);
    GdiFlush();
    ASSERT_EQ(0, d->needs_reformat) << "painting laid the document out first";
    const HTRect f = fields[ELEMENT_TEXT_FIELD]->box, c = fields[ELEMENT_CHECKBOX]->box, l = fields[ELEMENT_LISTBOX]->box;
    EXPECT_EQ(120, f.right - f.left) << "the control window's size";
    EXPECT_EQ(5, l.bottom - l.top);
    EXPECT_EQ(0, dark(RECT{0, 0, 600, 300})) << "on the screen the controls are windows of their own";

    clear();
    HTDocument_paint(plan, &rect, 1);
    GdiFlush();
    EXPECT_EQ(RGB(0, 0, 0), pixel(f.left, f.top)) << "a rectangle around the text field";
    // The right and bottom of a box lie just outside it, so the last pixel of the frame is one
    // further in.
    EXPECT_EQ(RGB(0, 0, 0), pixel(f.right - 1, f.bottom - 1));
    // Two pixels are taken off on each side to keep the frame out of the count, so that what is
    // found inside is the text.
    EXPECT_GT(dark(RECT{f.left + 2, f.top + 2, f.right - 2, f.bottom - 2}), 10) << "its text";
    // The square is as wide as the box is high and stands at its left. For a height of 14, the
    // point 7 down lies on the left side and the point 7 across and 7 down is the centre, where
    // the diagonals cross.
    const LONG h = c.bottom - c.top;
    EXPECT_EQ(RGB(0, 0, 0), pixel(c.left, c.top + h / 2)) << "the check box's square";
    EXPECT_EQ(RGB(0, 0, 0), pixel(c.left + h / 2, c.top + h / 2)) << "its diagonals, checked";
    EXPECT_EQ(RGB(0, 0, 0), pixel(l.left, l.top)) << "a list box shorter than an item still shows a row";

    // Only the control window changes, not the document, so the picture must take the state from
    // the window each time it is drawn.
    SendMessageA(check, BM_SETCHECK, BST_UNCHECKED, 0);
    clear();
    HTDocument_paint(plan, &rect, 1);
    GdiFlush();
    EXPECT_EQ(RGB(255, 255, 255), pixel(c.left + h / 2, c.top + h / 2)) << "no diagonals unchecked";

    plan->paint_context = nullptr;
    Plan_free(plan);
    // Destroying the parent also destroys the child windows it still has, so they need no calls of
    // their own.
    DestroyWindow(parent);
}
