// Style sheets: the defaults of every style, font descriptions read and written, the registry
// of named sheets, lazy fonts, printer copies and the [Styles] section of the settings.
#include "StyleSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/StyleSheetCases.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "FixedMeasurer.h"
#include "HTDocument.h"

namespace {

// Checks the style sheet module against literal values: default metrics and styles, font
// descriptions, the registry, fonts made on demand, printer copies and the settings section. The
// registry and the font hooks outlive a single test, so the fixture empties both before and after
// each one. A test gets its sheet from DefaultSheet and either frees it itself or registers it,
// after which StyleSheet_freeAll disposes of it. Tests that count fonts install CountingFonts
// first, so that creating and deleting pass through counters instead of real fonts.
class StyleSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StyleSheet_freeAll();
        TestFrontEnd_change([](FrontEnd &t) { t.fonts = StyleSheet_FontHooks{}; });
    }
    void TearDown() override {
        // Sheets go first, while the destroy hook of the test is still installed. With the hooks
        // cleared first, the fonts of those sheets would no longer reach it.
        StyleSheet_freeAll();
        TestFrontEnd_change([](FrontEnd &t) { t.fonts = StyleSheet_FontHooks{}; });
        // Preferences are shared between tests as well, so whatever a settings test loaded must
        // not carry over into the next one.
        Prefs_SetDefaults();
    }
};

// The caller owns the result until it registers it. The check is an EXPECT because the ASSERT
// macros only compile in functions that return void.
StyleSheet *DefaultSheet() {
    StyleSheet *sheet = StyleSheet_new();
    EXPECT_EQ(0, StyleSheet_initDefault(sheet));
    return sheet;
}

// Font hooks that count what they make and delete, and can refuse.
struct CountingFonts {
    // Static because the hooks are static members without an object to reach. There is thus one
    // set of counters, valid for one test at a time.
    static int made, deleted;
    static bool refuse;
    static int handles[64];
    static int Create(FontVariant *v) {
        // Refusing comes before anything is written, so the variant keeps its null font and the
        // refused call is not counted.
        if (refuse) return -1;
        v->metrics = FixedFont_metrics(v->logfont);
        // The address of an array slot serves as a handle that is never null. The index wraps at
        // 64, so the 65th font would share a handle with the first, while the count goes on.
        v->font = &handles[made++ % 64];
        return 0;
    }
    // The handle itself is ignored: a test can compare totals, but not tell which font was
    // deleted.
    static void Destroy(void *) { ++deleted; }
    // Declaring an object starts the counts afresh and installs the hooks. Nothing here removes
    // them again; the fixture does that in TearDown.
    CountingFonts() {
        made = deleted = 0;
        refuse = false;
        TestFrontEnd_change([](FrontEnd &t) {
            t.fonts.create = Create;
            t.fonts.destroy = Destroy;
        });
    }
};
int CountingFonts::made, CountingFonts::deleted;
bool CountingFonts::refuse;
int CountingFonts::handles[64];

}  // namespace

TEST_F(StyleSheetTest, ADefaultSheetHasTheMetricsAndFourteenStyles) {
    StyleSheet *sheet = DefaultSheet();
    EXPECT_EQ(10, sheet->left_margin);
    EXPECT_EQ(20, sheet->top_margin);
    EXPECT_EQ(4, sheet->image_gap);
    EXPECT_EQ(4, sheet->control_gap);
    EXPECT_EQ(12, sheet->blank_line);
    EXPECT_EQ(20, sheet->indent);
    EXPECT_EQ(30, sheet->rule_height);
    EXPECT_EQ(2, sheet->image_border);
    EXPECT_EQ(72, sheet->resolution);

    struct Case {
        int index;
        const char *name, *face;
        int height, weight, italic, before, after, flow, wrap;
    };
    // At 72 per inch a point is one unit, so 12 points give a height of -12. The minus sign
    // follows the Windows convention for a character height as opposed to a cell height.
    const Case cases[] = {
        {STYLE_NORMAL, "Normal", "Times New Roman", -12, 400, 0, 0, 0, 1, 1},
        {STYLE_H1, "H1", "Times New Roman", -18, 700, 0, 0, 1, 1, 1},
        {STYLE_H2, "H2", "Times New Roman", -16, 700, 0, 1, 1, 1, 1},
        {STYLE_H3, "H3", "Times New Roman", -16, 400, 0, 0, 0, 1, 1},
        {STYLE_H4, "H4", "Times New Roman", -14, 700, 0, 0, 0, 1, 1},
        {STYLE_H5, "H5", "Times New Roman", -14, 400, 0, 0, 1, 1, 1},
        {STYLE_H6, "H6", "Times New Roman", -14, 700, 0, 0, 1, 1, 1},
        {STYLE_H7, "H7", "Times New Roman", -14, 400, 0, 0, 0, 1, 1},
        {STYLE_LISTING, "Listing", "Courier New", -12, 400, 0, 0, 0, 0, 0},
        {STYLE_XMP, "XMP", "Times New Roman", -12, 400, 0, 0, 0, 0, 1},
        {STYLE_PLAINTEXT, "PlainText", "Times New Roman", -12, 400, 0, 0, 0, 0, 1},
        {STYLE_PRE, "Pre", "Courier New", -12, 400, 0, 0, 0, 0, 0},
        {STYLE_ADDRESS, "Address", "Times New Roman", -12, 400, 1, 0, 0, 1, 1},
        {STYLE_BLOCKQUOTE, "BlockQuote", "Times New Roman", -12, 400, 1, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const ParagraphStyle *s = sheet->styles[c.index];
        // Must be an ASSERT, since the lines below read through the pointer.
        ASSERT_NE(nullptr, s) << c.name;
        // Ties the order of the built-in table to the STYLE_ constants: an entry moved in only one
        // of the two shows up here.
        EXPECT_STREQ(c.name, STYLE_DEFAULTS[c.index].name);
        // Variants are indexed by format bits, so entry 0, with no bit set, is the base font.
        const LogFont &f = s->variants[0].logfont;
        EXPECT_STREQ(c.face, f.face) << c.name;
        EXPECT_EQ(c.height, f.height) << c.name;
        EXPECT_EQ(c.weight, f.weight) << c.name;
        EXPECT_EQ(c.italic, f.italic) << c.name;
        EXPECT_EQ(0, f.underline) << c.name;
        EXPECT_EQ(c.before, s->space_before) << c.name;
        EXPECT_EQ(c.after, s->space_after) << c.name;
        EXPECT_EQ(c.flow, s->flow) << c.name;
        EXPECT_EQ(c.wrap, s->wrap) << c.name;
        for (const FontVariant &v : s->variants) EXPECT_EQ(nullptr, v.font) << c.name << ": fonts are made on first use";
        // The same answers without a sheet, from the built-in table.
        EXPECT_EQ(c.flow, StyleSheet_flow(nullptr, c.index)) << c.name;
        EXPECT_EQ(c.wrap, StyleSheet_wrap(nullptr, c.index)) << c.name;
        EXPECT_EQ(c.before, StyleSheet_spaceBefore(nullptr, c.index)) << c.name;
        EXPECT_EQ(c.after, StyleSheet_spaceAfter(nullptr, c.index)) << c.name;
    }
    // With fourteen styles the valid indexes are 0 to 13, so 14 is the first one past the end.
    // Normal has a flow of 1, which tells the fallback apart from a plain zero.
    EXPECT_EQ(STYLE_DEFAULTS[STYLE_NORMAL].flow, StyleSheet_flow(sheet, 14)) << "a bad index reads as Normal";
    EXPECT_EQ(STYLE_DEFAULTS[STYLE_NORMAL].flow, StyleSheet_flow(sheet, -1));
    StyleSheet_free(sheet);
}

TEST_F(StyleSheetTest, FontDescriptionsAreReadFieldByField) {
    struct Case {
        const char *text;
        int resolution;
        const char *face;
        int height, weight, italic, underline;
    };
    // The first field is the face; the others are recognised by what they say, in either case, and
    // an unknown word such as Heavy leaves the weight at 400. Points become units by resolution /
    // 72: 12 points at 300 per inch are 12 * 300 / 72 = 50, stored as -50. A resolution of 0
    // counts as 72, and an oversized number stops at 32767.
    const Case cases[] = {
        {"Arial,bold,10", 72, "Arial", -10, 700, 0, 0},
        {"Courier New,NoBold,12,NoItalic,NoUnderline", 72, "Courier New", -12, 400, 0, 0},
        {"Times,BOLD,9,italic,underline", 72, "Times", -9, 700, 1, 1},
        {"Times,,Heavy,,,14,Italics,Underlined", 72, "Times", -14, 400, 1, 1},  // empty fields skipped
        {"Times,Bold", 72, "Times", 0, 700, 0, 0},
        {"Face", 72, "Face", 0, 400, 0, 0},
        {"", 72, "", 0, 400, 0, 0},
        {nullptr, 72, "", 0, 400, 0, 0},
        {"Arial,NoBold,12", 300, "Arial", -50, 400, 0, 0},
        {"Arial,NoBold,12", 0, "Arial", -12, 400, 0, 0},
        {"Arial,NoBold,99999999999", 72, "Arial", -32767, 400, 0, 0},
        // The face field holds 31 characters and its terminator.
        {"A very long face name that does not fit,Bold,8", 72, "A very long face name that does", -8, 700, 0, 0},
    };
    for (const Case &c : cases) {
        LogFont f;
        // Fills the record with a pattern that is not zero, so a field the parser fails to set
        // cannot pass for a cleared one.
        memset(&f, 0x55, sizeof f);
        FontDesc_parse(c.text, &f, c.resolution);
        const char *label = c.text ? c.text : "null";
        EXPECT_STREQ(c.face, f.face) << label;
        EXPECT_EQ(c.height, f.height) << label;
        EXPECT_EQ(c.weight, f.weight) << label;
        EXPECT_EQ(c.italic, f.italic) << label;
        EXPECT_EQ(c.underline, f.underline) << label;
        EXPECT_EQ(0, f.width) << label;
        EXPECT_EQ(0, f.char_set) << label;
        EXPECT_EQ(0, f.pitch_and_family) << label;
    }
}

TEST_F(StyleSheetTest, FontDescriptionsAreWrittenBack) {
    struct Case {
        const char *text;
        int resolution;
        const char *want;
    };
    // The want column is the full form: five fields in a fixed order and spelling, with the No
    // words written out for whatever the input left off. The last case goes through -50 and
    // returns to 12, as 50 * 72 / 300 is exactly 12.
    const Case cases[] = {
        {"Courier New,NoBold,12,NoItalic,NoUnderline", 72, "Courier New,NoBold,12,NoItalic,NoUnderline"},
        {"Times New Roman,Bold,18,Italic,Underline", 72, "Times New Roman,Bold,18,Italic,Underline"},
        {"Arial,bold,10", 72, "Arial,Bold,10,NoItalic,NoUnderline"},
        {"Arial,NoBold,12", 300, "Arial,NoBold,12,NoItalic,NoUnderline"},
    };
    char buf[FONT_DESC_SIZE];
    for (const Case &c : cases) {
        LogFont f;
        FontDesc_parse(c.text, &f, c.resolution);
        // The return value is the length of the text without its terminator.
        EXPECT_EQ(strlen(c.want), FontDesc_format(&f, buf, sizeof buf, c.resolution)) << c.text;
        EXPECT_STREQ(c.want, buf) << c.text;
    }

    LogFont f{};
    HTBoundedCopy(f.face, sizeof f.face, "X");
    f.weight = 701;  // only exactly 700 is bold
    f.height = -49;  // 11.76 points at 300 per inch: rounded up
    FontDesc_format(&f, buf, sizeof buf, 300);
    EXPECT_STREQ("X,NoBold,12,NoItalic,NoUnderline", buf);
    // 51 * 72 / 300 is 12.24, which rounding to the nearest would make 12. The expected 13 shows
    // that any fraction goes up.
    f.height = 51;  // a cell height counts by its size too
    FontDesc_format(&f, buf, sizeof buf, 300);
    EXPECT_STREQ("X,NoBold,13,NoItalic,NoUnderline", buf);

    // A face that fills its field without a terminator and a small buffer stay within bounds.
    memset(f.face, 'F', sizeof f.face);
    FontDesc_format(&f, buf, sizeof buf, 72);
    EXPECT_EQ(std::string(31, 'F') + ",NoBold,51,NoItalic,NoUnderline", buf);
    char small[8];
    // Unlike snprintf, the return value is what was stored and not what would have been needed: 7
    // characters and a terminator in 8 bytes.
    EXPECT_EQ(7u, FontDesc_format(&f, small, sizeof small, 72));
    EXPECT_STREQ("FFFFFFF", small);
}

TEST_F(StyleSheetTest, SheetsAreFoundByTheirExactName) {
    EXPECT_EQ(nullptr, StyleSheet_find(STYLESHEET_DEFAULT_NAME));
    EXPECT_EQ(0, StyleSheet_count());
    StyleSheet *mixed = DefaultSheet();
    StyleSheet *small = DefaultSheet();
    // Registering also writes the name into the sheet, which the check of mixed->name relies on.
    ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, mixed));
    ASSERT_EQ(0, StyleSheet_register("Small", small));
    EXPECT_STREQ("MixedMedium", mixed->name);
    EXPECT_EQ(mixed, StyleSheet_find("MixedMedium"));
    EXPECT_EQ(small, StyleSheet_find("Small"));
    EXPECT_EQ(nullptr, StyleSheet_find("small"));
    EXPECT_EQ(nullptr, StyleSheet_find(nullptr));
    EXPECT_EQ(2, StyleSheet_count());
    EXPECT_EQ(small, StyleSheet_at(1));
    EXPECT_EQ(nullptr, StyleSheet_at(2));
    // Many sheets, and a name longer than the record holds: found by the name it was given.
    std::string longName(300, 'L');
    // Each name is a temporary that dies at the end of its statement, so the registry has to keep
    // a copy of its own for the later lookups.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(0, StyleSheet_register(("S" + std::to_string(i)).c_str(), DefaultSheet()));
    StyleSheet *named = DefaultSheet();
    ASSERT_EQ(0, StyleSheet_register(longName.c_str(), named));
    EXPECT_EQ(named, StyleSheet_find(longName.c_str()));
    // Only the name field in the sheet is cut, to 255 characters and a terminator; the lookup
    // above still matched all 300.
    EXPECT_EQ(255u, strlen(named->name));
    // An entry made early must still be found after the registry has grown.
    EXPECT_EQ(mixed, StyleSheet_find("MixedMedium"));
    // The registry lists them in registration order.
    ASSERT_EQ(23, StyleSheet_count());
    EXPECT_EQ(mixed, StyleSheet_at(0));
    EXPECT_EQ(small, StyleSheet_at(1));
    // 2 sheets, 20 in the loop and the long one make 23, so the last index is 22.
    EXPECT_EQ(named, StyleSheet_at(22));
    EXPECT_EQ(nullptr, StyleSheet_at(23));
    EXPECT_EQ(nullptr, StyleSheet_at(-1));
    // This frees the sheets too: mixed, small and named dangle from here on and must not be used
    // again.
    StyleSheet_freeAll();
    EXPECT_EQ(nullptr, StyleSheet_find("Small"));
    EXPECT_EQ(0, StyleSheet_count());
}

TEST_F(StyleSheetTest, FontsAreMadeOncePerStyleAndFormatFromTheBaseFont) {
    CountingFonts fonts;
    StyleSheet *sheet = DefaultSheet();
    ASSERT_EQ(0, StyleSheet_register("MixedMedium", sheet));

    FontVariant *h1 = StyleSheet_getFont(sheet, STYLE_H1, 0);
    ASSERT_NE(nullptr, h1);
    EXPECT_EQ(700, h1->logfont.weight) << "a bold base font stays bold without the bold bit";
    EXPECT_EQ(18, h1->metrics.ascent);
    // The second call returns the same variant, and the count of 1 below shows that the create
    // hook did not run again.
    EXPECT_EQ(h1, StyleSheet_getFont(sheet, STYLE_H1, 0));
    EXPECT_EQ(1, CountingFonts::made);

    // The fixed bit swaps the face and the pitch but keeps the height of -18 and the weight of 700
    // from the H1 base font.
    FontVariant *fixed = StyleSheet_getFont(sheet, STYLE_H1, FORMAT_FIXED);
    ASSERT_NE(nullptr, fixed);
    EXPECT_STREQ("Courier New", fixed->logfont.face);
    EXPECT_EQ(-18, fixed->logfont.height);
    EXPECT_EQ(700, fixed->logfont.weight);
    EXPECT_EQ(FONT_FAMILY_MODERN | FONT_FIXED_PITCH, fixed->logfont.pitch_and_family);

    // Bits add to the base font and take nothing away: bold and underline come from the request,
    // italic from Address itself.
    FontVariant *all = StyleSheet_getFont(sheet, STYLE_ADDRESS, FORMAT_BOLD | FORMAT_UNDERLINE);
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(700, all->logfont.weight);
    EXPECT_EQ(1, all->logfont.italic) << "Address is italic to begin with";
    EXPECT_EQ(1, all->logfont.underline);
    EXPECT_STREQ("Times New Roman", all->logfont.face);
    EXPECT_EQ(0, sheet->styles[STYLE_ADDRESS]->variants[0].logfont.underline) << "the base font is left alone";
    // Three so far: H1 plain, H1 fixed, and Address in bold with underline.
    EXPECT_EQ(3, CountingFonts::made);

    // Here a bad index gives null, where StyleSheet_flow falls back to Normal, so callers have to
    // check the result.
    EXPECT_EQ(nullptr, StyleSheet_getFont(sheet, STYLE_COUNT, 0));
    EXPECT_EQ(nullptr, StyleSheet_getFont(sheet, -1, 0));
    EXPECT_EQ(nullptr, StyleSheet_getFont(nullptr, 0, 0));

    CountingFonts::refuse = true;
    EXPECT_EQ(nullptr, StyleSheet_getFont(sheet, STYLE_PRE, FORMAT_ITALIC));
    // A refused variant looks the same as one never asked for, which is what lets the later call
    // try again.
    EXPECT_EQ(nullptr, sheet->styles[STYLE_PRE]->variants[FORMAT_ITALIC].font);
    CountingFonts::refuse = false;
    EXPECT_NE(nullptr, StyleSheet_getFont(sheet, STYLE_PRE, FORMAT_ITALIC)) << "a later call tries again";

    // Freed inside the test because the counts are compared on the next line, before TearDown
    // runs.
    StyleSheet_freeAll();
    EXPECT_EQ(CountingFonts::made, CountingFonts::deleted) << "every font handle is deleted with its sheet";
}

TEST_F(StyleSheetTest, PrinterSheetsAreScaledInSinglePrecision) {
    CountingFonts fonts;
    ASSERT_EQ(0, StyleSheet_register("MixedMedium", DefaultSheet()));
    StyleSheet *screen = StyleSheet_find("MixedMedium");
    // Makes one font on the screen sheet before copying, so that the checks below can tell a
    // copied handle from an empty one.
    ASSERT_NE(nullptr, StyleSheet_getFont(screen, STYLE_NORMAL, 0));

    StyleSheet *p300 = StyleSheet_forPrinter("MixedMedium", 300);
    ASSERT_NE(nullptr, p300);
    // The copy is registered under the source name plus _Printer_ and the resolution, which is how
    // a second request finds it instead of making another.
    EXPECT_EQ(p300, StyleSheet_find("MixedMedium_Printer_300"));
    EXPECT_STREQ("MixedMedium_Printer_300", p300->name);
    // Each metric is multiplied by 300 / 72 and cut towards zero: 10 gives 41.67 and so 41, 20
    // gives 83.33 and so 83, 4 gives 16.67 and so 16.
    EXPECT_EQ(41, p300->left_margin);
    EXPECT_EQ(83, p300->top_margin);
    EXPECT_EQ(16, p300->image_gap);
    EXPECT_EQ(16, p300->control_gap);
    EXPECT_EQ(49, p300->blank_line);
    EXPECT_EQ(83, p300->indent);
    EXPECT_EQ(124, p300->rule_height) << "30 times 4.1666665f falls just short of 125";
    EXPECT_EQ(8, p300->image_border);
    EXPECT_EQ(300, p300->resolution);
    // In single precision 12 * 4.1666665 stays just below 50, hence -49, while parsing a 12 point
    // description at 300 per inch gives -50. Switching to double or to rounding would change these
    // heights.
    EXPECT_EQ(-49, p300->styles[STYLE_NORMAL]->variants[0].logfont.height);
    EXPECT_EQ(-74, p300->styles[STYLE_H1]->variants[0].logfont.height);
    for (const ParagraphStyle *s : p300->styles)
        for (const FontVariant &v : s->variants) EXPECT_EQ(nullptr, v.font) << "the screen's fonts are not shared";
    EXPECT_NE(nullptr, screen->styles[STYLE_NORMAL]->variants[0].font);
    EXPECT_EQ(p300, StyleSheet_forPrinter("MixedMedium", 300));
    EXPECT_EQ(2, StyleSheet_count());

    // 144 / 72 is exactly 2, so nothing is lost in cutting and every value must come out doubled.
    StyleSheet *p144 = StyleSheet_forPrinter("MixedMedium", 144);
    ASSERT_NE(nullptr, p144);
    const int32_t StyleSheet::*metrics[] = {&StyleSheet::left_margin, &StyleSheet::top_margin,
                                            &StyleSheet::image_gap,   &StyleSheet::control_gap,
                                            &StyleSheet::blank_line,  &StyleSheet::indent,
                                            &StyleSheet::rule_height, &StyleSheet::image_border};
    for (auto m : metrics) EXPECT_EQ(2 * (screen->*m), p144->*m);
    for (int i = 0; i < STYLE_COUNT; ++i)
        EXPECT_EQ(2 * screen->styles[i]->variants[0].logfont.height, p144->styles[i]->variants[0].logfont.height);

    // The bold font is derived from the scaled base font of the printer sheet, so it keeps the
    // height of -49.
    FontVariant *printerFont = StyleSheet_getFont(p300, STYLE_NORMAL, FORMAT_BOLD);
    ASSERT_NE(nullptr, printerFont);
    EXPECT_EQ(-49, printerFont->logfont.height);
    EXPECT_EQ(nullptr, StyleSheet_forPrinter("Missing", 300));
    EXPECT_EQ(nullptr, StyleSheet_forPrinter(nullptr, 300));
}

TEST_F(StyleSheetTest, AnEmptySettingsFileGetsTheDefaultSheetWrittenBack) { shared::CheckLoadFromEmptySettings(); }

TEST_F(StyleSheetTest, NamedSheetsTakeTheirFontsFromTheSettings) { shared::CheckLoadNamedSheets(); }

TEST_F(StyleSheetTest, AnAbsurdSheetCountDoesNotStallStartUp) {
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The names are far apart on purpose. Late at 1000 is found, so gaps in the numbering do not
    // end the scan; Never at 1025 is not, so the scan gives up before it, whatever the count
    // claims.
    std::string text = "[Styles]\nCount_Style_Sheets=2000000000\nStyleSheet_Name_1000=Late\nStyleSheet_Name_1025=Never\n";
    ASSERT_EQ(0, shared::LoadStyles(folder, text, "MixedMedium"));
    EXPECT_NE(nullptr, StyleSheet_find("Late"));
    EXPECT_EQ(nullptr, StyleSheet_find("Never"));
    // Numbers without a name add no sheet of their own.
    EXPECT_EQ(2, StyleSheet_count());
}

TEST_F(StyleSheetTest, OutOfMemoryLeavesNothingHalfMade) {
    ErrRecorder errors;
    StyleSheet *sheet = DefaultSheet();
    // Zeroed, so its style pointers are null before the call that fails.
    StyleSheet blank{};
    {
        FailingAllocations fail(3);
        EXPECT_EQ(-1, StyleSheet_initDefault(&blank));
        EXPECT_EQ(-1, StyleSheet_register("x", sheet));  // the registry's first block
    }
    // A failed initDefault leaves no style behind, so blank can go out of scope without being
    // freed.
    for (ParagraphStyle *s : blank.styles) EXPECT_EQ(nullptr, s);
    EXPECT_EQ(nullptr, StyleSheet_find("x"));
    ASSERT_EQ(2u, errors.texts().size());
    EXPECT_EQ("Out of memory: StyleSheet StyleSheet_initDefault", errors.texts()[0]);
    // Registering failed, so the sheet still belongs to the test and has to be freed here.
    StyleSheet_free(sheet);

    // A printer copy that cannot be made is reported and leaves the registry as it was.
    ASSERT_EQ(0, StyleSheet_register("MixedMedium", DefaultSheet()));
    {
        FailingAllocations fail(2);
        EXPECT_EQ(nullptr, StyleSheet_forPrinter("MixedMedium", 300));
    }
    // Only the source sheet is left; the unfinished copy was never listed.
    EXPECT_EQ(1, StyleSheet_count());
    // Looks at the last text because the recorder still holds the two from the first half.
    EXPECT_EQ("Out of memory: StyleSheet StyleSheet_forPrinter", errors.texts().back());
}
