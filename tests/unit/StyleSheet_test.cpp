// Style sheets: the defaults of every style, font descriptions read into the portable record,
// and the registry of named sheets.
#include "StyleSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {

class StyleSheetTest : public ::testing::Test {
  protected:
    void SetUp() override { StyleSheet_freeAll(); }
    void TearDown() override { StyleSheet_freeAll(); }
};

StyleSheet *DefaultSheet() {
    StyleSheet *sheet = StyleSheet_new();
    EXPECT_EQ(0, StyleSheet_initDefault(sheet));
    return sheet;
}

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
        int points, bold, italic, before, after, flow, wrap;
    };
    const Case cases[] = {
        {STYLE_NORMAL, "Normal", "Times New Roman", 12, 0, 0, 0, 0, 1, 1},
        {STYLE_H1, "H1", "Times New Roman", 18, 1, 0, 0, 1, 1, 1},
        {STYLE_H2, "H2", "Times New Roman", 16, 1, 0, 1, 1, 1, 1},
        {STYLE_H3, "H3", "Times New Roman", 16, 0, 0, 0, 0, 1, 1},
        {STYLE_H4, "H4", "Times New Roman", 14, 1, 0, 0, 0, 1, 1},
        {STYLE_H5, "H5", "Times New Roman", 14, 0, 0, 0, 1, 1, 1},
        {STYLE_H6, "H6", "Times New Roman", 14, 1, 0, 0, 1, 1, 1},
        {STYLE_H7, "H7", "Times New Roman", 14, 0, 0, 0, 0, 1, 1},
        {STYLE_LISTING, "Listing", "Courier New", 12, 0, 0, 0, 0, 0, 0},
        {STYLE_XMP, "XMP", "Times New Roman", 12, 0, 0, 0, 0, 0, 1},
        {STYLE_PLAINTEXT, "PlainText", "Times New Roman", 12, 0, 0, 0, 0, 0, 1},
        {STYLE_PRE, "Pre", "Courier New", 12, 0, 0, 0, 0, 0, 0},
        {STYLE_ADDRESS, "Address", "Times New Roman", 12, 0, 1, 0, 0, 1, 1},
        {STYLE_BLOCKQUOTE, "BlockQuote", "Times New Roman", 12, 0, 1, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const ParagraphStyle *s = sheet->styles[c.index];
        ASSERT_NE(nullptr, s) << c.name;
        EXPECT_STREQ(c.name, STYLE_DEFAULTS[c.index].name);
        EXPECT_STREQ(STYLE_DEFAULTS[c.index].font, s->description) << c.name;
        EXPECT_STREQ(c.face, s->font.face) << c.name;
        EXPECT_EQ(c.points, s->font.points) << c.name;
        EXPECT_EQ(c.bold, s->font.bold) << c.name;
        EXPECT_EQ(c.italic, s->font.italic) << c.name;
        EXPECT_EQ(0, s->font.underline) << c.name;
        EXPECT_EQ(c.before, s->space_before) << c.name;
        EXPECT_EQ(c.after, s->space_after) << c.name;
        EXPECT_EQ(c.flow, s->flow) << c.name;
        EXPECT_EQ(c.wrap, s->wrap) << c.name;
        EXPECT_EQ(nullptr, s->variants) << c.name;
        // The same answers without a sheet, from the built-in table.
        EXPECT_EQ(c.flow, StyleSheet_flow(nullptr, c.index)) << c.name;
        EXPECT_EQ(c.wrap, StyleSheet_wrap(nullptr, c.index)) << c.name;
        EXPECT_EQ(c.before, StyleSheet_spaceBefore(nullptr, c.index)) << c.name;
        EXPECT_EQ(c.after, StyleSheet_spaceAfter(nullptr, c.index)) << c.name;
    }
    EXPECT_EQ(STYLE_DEFAULTS[STYLE_NORMAL].flow, StyleSheet_flow(sheet, 14)) << "a bad index reads as Normal";
    EXPECT_EQ(STYLE_DEFAULTS[STYLE_NORMAL].flow, StyleSheet_flow(sheet, -1));
    StyleSheet_free(sheet);
}

TEST_F(StyleSheetTest, FontDescriptionsAreReadFieldByField) {
    struct Case {
        const char *text, *face;
        int points, bold, italic, underline;
    };
    const Case cases[] = {
        {"Arial,bold,10", "Arial", 10, 1, 0, 0},
        {"Courier New,NoBold,12,NoItalic,NoUnderline", "Courier New", 12, 0, 0, 0},
        {"Times,BOLD,9,italic,underline", "Times", 9, 1, 1, 1},
        {"Times,,Heavy,,,14,Italics,Underlined", "Times", 14, 0, 1, 1},  // empty fields skipped
        {"Face", "Face", 0, 0, 0, 0},
        {"", "", 0, 0, 0, 0},
        {nullptr, "", 0, 0, 0, 0},
        {"A very long face name that does not fit,Bold,8", "A very long face name that does", 8, 1, 0, 0},
    };
    for (const Case &c : cases) {
        StyleFont f;
        memset(&f, 0x55, sizeof f);
        StyleFont_parse(c.text, &f);
        EXPECT_STREQ(c.face, f.face) << (c.text ? c.text : "null");
        EXPECT_EQ(c.points, f.points) << (c.text ? c.text : "null");
        EXPECT_EQ(c.bold, f.bold) << (c.text ? c.text : "null");
        EXPECT_EQ(c.italic, f.italic) << (c.text ? c.text : "null");
        EXPECT_EQ(c.underline, f.underline) << (c.text ? c.text : "null");
    }
}

TEST_F(StyleSheetTest, SheetsAreFoundByTheirExactName) {
    EXPECT_EQ(nullptr, StyleSheet_find(STYLESHEET_DEFAULT_NAME));
    StyleSheet *mixed = DefaultSheet();
    StyleSheet *small = DefaultSheet();
    ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, mixed));
    ASSERT_EQ(0, StyleSheet_register("Small", small));
    EXPECT_STREQ("MixedMedium", mixed->name);
    EXPECT_EQ(mixed, StyleSheet_find("MixedMedium"));
    EXPECT_EQ(small, StyleSheet_find("Small"));
    EXPECT_EQ(nullptr, StyleSheet_find("small"));
    EXPECT_EQ(nullptr, StyleSheet_find(nullptr));
    // Many sheets, and a name longer than the record holds: found by the name it was given.
    std::string longName(300, 'L');
    for (int i = 0; i < 20; ++i) ASSERT_EQ(0, StyleSheet_register(("S" + std::to_string(i)).c_str(), DefaultSheet()));
    StyleSheet *named = DefaultSheet();
    ASSERT_EQ(0, StyleSheet_register(longName.c_str(), named));
    EXPECT_EQ(named, StyleSheet_find(longName.c_str()));
    EXPECT_EQ(255u, strlen(named->name));
    EXPECT_EQ(mixed, StyleSheet_find("MixedMedium"));
    // The registry lists them in registration order.
    ASSERT_EQ(23, StyleSheet_count());
    EXPECT_EQ(mixed, StyleSheet_at(0));
    EXPECT_EQ(small, StyleSheet_at(1));
    EXPECT_EQ(named, StyleSheet_at(22));
    EXPECT_EQ(nullptr, StyleSheet_at(23));
    EXPECT_EQ(nullptr, StyleSheet_at(-1));
    StyleSheet_freeAll();
    EXPECT_EQ(nullptr, StyleSheet_find("Small"));
    EXPECT_EQ(0, StyleSheet_count());
}

TEST_F(StyleSheetTest, OutOfMemoryLeavesNothingHalfMade) {
    ErrRecorder errors;
    StyleSheet *sheet = DefaultSheet();
    StyleSheet blank{};
    {
        FailingAllocations fail(3);
        EXPECT_EQ(-1, StyleSheet_initDefault(&blank));
        EXPECT_EQ(-1, StyleSheet_register("x", sheet));  // the registry's first block
    }
    for (ParagraphStyle *s : blank.styles) EXPECT_EQ(nullptr, s);
    EXPECT_EQ(nullptr, StyleSheet_find("x"));
    ASSERT_EQ(2u, errors.texts().size());
    EXPECT_EQ("Out of memory: StyleSheet StyleSheet_initDefault", errors.texts()[0]);
    StyleSheet_free(sheet);
}
