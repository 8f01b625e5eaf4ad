// StyleSheetCases.h — the [Styles] section read into the registry and written back, checked
// natively and under Wine (through the platform's private-profile calls) against the same
// answers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HTBounded.h"
#include "Prefs.h"
#include "Profile.h"
#include "SharedFiles.h"
#include "StyleSheet.h"

namespace shared {

inline std::string StylesKey(const std::string &key, const std::string &file) {
    char buf[512];
    PL_GetProfileString("Styles", key.c_str(), "<none>", buf, sizeof buf, file.c_str());
    return buf;
}

inline std::string DescriptionOf(const StyleSheet *sheet, int style) {
    char buf[FONT_DESC_SIZE];
    FontDesc_format(&sheet->styles[style]->variants[0].logfont, buf, sizeof buf, 72);
    return buf;
}

// Runs StyleSheet_loadAll on a settings file holding text; returns its result.
inline int LoadStyles(const TempFolder &folder, const std::string &text, const char *defaultSheet) {
    std::string file = folder.File("pxvorlan.ini");
    WriteAll(file, text);
    HTBoundedCopy(gApp.settingsFile, sizeof gApp.settingsFile, file.c_str());
    HTBoundedCopy(gPrefs.defaultStyleSheet, sizeof gPrefs.defaultStyleSheet, defaultSheet);
    return StyleSheet_loadAll();
}

// An empty settings file: the registry holds MixedMedium alone, and its name, count and
// fourteen fonts are written back with the defaults.
inline void CheckLoadFromEmptySettings() {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(0, LoadStyles(folder, "", "MixedMedium"));
    ASSERT_EQ(1, StyleSheet_count());
    StyleSheet *sheet = StyleSheet_find("MixedMedium");
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(sheet, StyleSheet_at(0));
    std::string file = folder.File("pxvorlan.ini");
    EXPECT_EQ("1", StylesKey("Count_Style_Sheets", file));
    EXPECT_EQ("MixedMedium", StylesKey("StyleSheet_Name_1", file));
    EXPECT_EQ("<none>", StylesKey("StyleSheet_Name_2", file));
    EXPECT_EQ("Times New Roman,NoBold,12,NoItalic,NoUnderline", StylesKey("MixedMedium_Normal_font", file));
    for (int i = 0; i < STYLE_COUNT; ++i)
        EXPECT_EQ(STYLE_DEFAULTS[i].font, StylesKey(std::string("MixedMedium_") + STYLE_DEFAULTS[i].name + "_font", file))
            << STYLE_DEFAULTS[i].name;
    StyleSheet_freeAll();
}

// Sheets named in the file get their fonts from it; a complete file is not rewritten; a
// missing default sheet is added and everything is written back in registry order.
inline void CheckLoadNamedSheets() {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string text =
        "[Styles]\r\n"
        "Count_Style_Sheets=3\r\n"
        "StyleSheet_Name_1=MixedMedium\r\n"
        "StyleSheet_Name_2=Big\r\n"
        "StyleSheet_Name_3=Big\r\n"
        "Big_Normal_font=Arial,Bold,20\r\n"
        "big_h1_FONT=Courier New,NoBold,30,Italic,Underline\r\n";
    ASSERT_EQ(0, LoadStyles(folder, text, "Big"));
    EXPECT_EQ(text, ReadAll(folder.File("pxvorlan.ini"))) << "nothing was missing, so nothing is written";
    ASSERT_EQ(2, StyleSheet_count());
    StyleSheet *big = StyleSheet_find("Big");
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(big, StyleSheet_at(1));
    EXPECT_EQ("Arial,Bold,20,NoItalic,NoUnderline", DescriptionOf(big, STYLE_NORMAL));
    EXPECT_EQ("Courier New,NoBold,30,Italic,Underline", DescriptionOf(big, STYLE_H1));
    EXPECT_EQ(STYLE_DEFAULTS[STYLE_H2].font, DescriptionOf(big, STYLE_H2));
    EXPECT_EQ(20, big->indent) << "only fonts come from the file";

    ASSERT_EQ(0, LoadStyles(folder, text, "Other"));
    ASSERT_EQ(3, StyleSheet_count());
    std::string file = folder.File("pxvorlan.ini");
    EXPECT_EQ("3", StylesKey("Count_Style_Sheets", file));
    EXPECT_EQ("MixedMedium", StylesKey("StyleSheet_Name_1", file));
    EXPECT_EQ("Big", StylesKey("StyleSheet_Name_2", file));
    EXPECT_EQ("Other", StylesKey("StyleSheet_Name_3", file));
    EXPECT_EQ("Arial,Bold,20,NoItalic,NoUnderline", StylesKey("Big_Normal_font", file));
    EXPECT_EQ("Courier New,NoBold,30,Italic,Underline", StylesKey("Big_H1_font", file));
    EXPECT_EQ(STYLE_DEFAULTS[STYLE_PRE].font, StylesKey("Other_Pre_font", file));
    StyleSheet_freeAll();
}

}  // namespace shared
