// PrefsCases.h — the settings records expected from the shared settings fixtures and the file
// Prefs_Write must leave, checked natively and under Wine against the same answers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "Prefs.h"
#include "SharedFiles.h"

namespace shared {

inline uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

inline void Set(char *field, size_t size, const std::string &text) {
    ASSERT_LT(text.size(), size);
    memcpy(field, text.c_str(), text.size() + 1);
}
#define SET_TEXT(field, text) Set(field, sizeof field, text)

// Every default, spelled out rather than taken from Prefs_SetDefaults.
inline Preferences DefaultRecord() {
    Preferences p;
    memset(&p, 0, sizeof p);
    p.displayInlineImages = 1;
    p.flags = PREFS_ANCHOR_UNDERLINE;
    p.anchorColor = Rgb(0, 0, 255);
    p.anchorColorVisited = Rgb(200, 0, 130);
    p.anchorVisitationHorizon = 1;
    SET_TEXT(p.homePage, "pxinit/px-init.htm");
    SET_TEXT(p.helpFile, "pxvorlan.hlp");
    SET_TEXT(p.hotListFile, "hotlist.htm");
    SET_TEXT(p.defaultStyleSheet, "MixedMedium");
    p.documentCacheSize = 4;
    p.documentSizeLimit = 64;
    p.readTimeout = 120;
    p.imageCacheSize = 50;
    p.windowWidth = 500;
    p.windowHeight = 400;
    p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = 0.75f;
    SET_TEXT(p.headerLeft, "&w");
    SET_TEXT(p.headerRight, "Page &p of &P");
    SET_TEXT(p.footerLeft, "&D");
    SET_TEXT(p.footerRight, "&t");
    return p;
}

// settings-full.ini: every key set, in mixed letter case, quoted and spaced forms.
inline Preferences FullRecord() {
    Preferences p = DefaultRecord();
    p.displayInlineImages = 0;
    p.flags = 0;
    p.anchorVisitationHorizon = 30;
    SET_TEXT(p.homePage, "http://www.example.org/start.html");
    p.greyBackground = 1;
    p.useGlobalPalette = 1;
    SET_TEXT(p.helpFile, "help\\vorlan.hlp");
    SET_TEXT(p.hotListFile, "my hotlist.htm");
    p.anchorColor = Rgb(10, 20, 30);
    // " 300, -5 ,999": red and green out of range, and the space before the second comma ends
    // the numbers, so blue keeps its current value.
    p.anchorColorVisited = Rgb(0, 0, 130);
    SET_TEXT(p.proxyServer, "http://proxy.example.org:8080/");
    SET_TEXT(p.nntpServer, "news.example.org");
    p.usePXWard = 1;
    p.useTemporaryFiles = 1;
    SET_TEXT(p.defaultStyleSheet, "Compact");
    p.documentCacheSize = 8;
    p.documentSizeLimit = 16;
    p.readTimeout = 30;
    SET_TEXT(p.trustedCertificates, "certs\\company.pem");
    p.imageCacheSize = 32;
    p.windowWidth = 640;
    p.windowHeight = 480;
    p.marginLeft = 1.0f;
    p.marginTop = 0.5f;    // "0.5in": the number counts
    p.marginRight = 0.1f;  // "1e-1"
    // "abc" leaves margin_bottom as it was.
    SET_TEXT(p.headerLeft, "&t");
    SET_TEXT(p.headerRight, "  &p  ");
    SET_TEXT(p.footerLeft, "");
    SET_TEXT(p.footerRight, "&D &T");
    return p;
}

// settings-edge.ini: empty, over-long and odd values.
inline Preferences EdgeRecord() {
    Preferences p = DefaultRecord();
    SET_TEXT(p.homePage, "");
    p.displayInlineImages = 0;  // "1" is not a true value
    SET_TEXT(p.helpFile, std::string(259, 'h'));
    p.anchorVisitationHorizon = -1;
    p.documentSizeLimit = 1024;  // "99999": the most a document may take
    p.readTimeout = 0;           // "-5": no timeout
    p.anchorColor = Rgb(0, 20, 255);         // "300,20,999"
    p.anchorColorVisited = Rgb(255, 0, 130);  // "255": green and blue keep their values
    SET_TEXT(p.proxyServer, std::string(1023, 'p'));
    // A quoted value that fills the field loses its last character, as the platform cuts it.
    SET_TEXT(p.defaultStyleSheet, std::string(254, 's'));
    SET_TEXT(p.headerLeft, std::string(63, 'x'));
    p.marginTop = -0.25f;
    p.marginBottom = 1.0f;  // "1,5": a decimal comma ends the number
    // "inf" and an empty value leave margin_left and margin_right as they were.
    return p;
}

// The fields that differ, one per line; empty when the records agree.
inline std::string Differences(const Preferences &want, const Preferences &got) {
    std::ostringstream out;
#define CHECK_FIELD(f)                                                                      \
    if (!(want.f == got.f)) out << #f << ": want " << +want.f << ", got " << +got.f << "\n";
#define CHECK_TEXT(f)                                                                       \
    if (strcmp(want.f, got.f) != 0) out << #f << ": want \"" << want.f << "\", got \"" << got.f << "\"\n";
    CHECK_FIELD(displayInlineImages)
    CHECK_FIELD(flags)
    CHECK_FIELD(anchorColor)
    CHECK_FIELD(anchorColorVisited)
    CHECK_FIELD(anchorVisitationHorizon)
    CHECK_TEXT(homePage)
    CHECK_FIELD(greyBackground)
    CHECK_FIELD(useGlobalPalette)
    CHECK_TEXT(helpFile)
    CHECK_TEXT(hotListFile)
    CHECK_TEXT(proxyServer)
    CHECK_TEXT(nntpServer)
    CHECK_FIELD(usePXWard)
    CHECK_FIELD(useTemporaryFiles)
    CHECK_TEXT(defaultStyleSheet)
    CHECK_FIELD(documentCacheSize)
    CHECK_FIELD(documentSizeLimit)
    CHECK_FIELD(readTimeout)
    CHECK_TEXT(trustedCertificates)
    CHECK_FIELD(imageCacheSize)
    CHECK_FIELD(windowWidth)
    CHECK_FIELD(windowHeight)
    CHECK_FIELD(marginLeft)
    CHECK_FIELD(marginTop)
    CHECK_FIELD(marginRight)
    CHECK_FIELD(marginBottom)
    CHECK_TEXT(headerLeft)
    CHECK_TEXT(headerRight)
    CHECK_TEXT(footerLeft)
    CHECK_TEXT(footerRight)
#undef CHECK_FIELD
#undef CHECK_TEXT
    return out.str();
}

inline void UseSettingsFile(const std::string &path) {
    ASSERT_LT(path.size(), sizeof gApp.settingsFile);
    memcpy(gApp.settingsFile, path.c_str(), path.size() + 1);
}

inline void CheckReadFixtures() {
    struct Case {
        const char *file;
        Preferences want;
    };
    const Case cases[] = {
        {"settings-full.ini", FullRecord()},
        {"settings-edge.ini", EdgeRecord()},
        {"no-such-file.ini", DefaultRecord()},
    };
    for (const Case &c : cases) {
        UseSettingsFile(Fixture(c.file));
        Prefs_SetDefaults();
        Prefs_Read();
        EXPECT_EQ("", Differences(c.want, gPrefs)) << c.file;
        // Reading again changes nothing: every value read is also a fine default.
        Prefs_Read();
        EXPECT_EQ("", Differences(c.want, gPrefs)) << c.file << ", read twice";
    }
}

// The file Prefs_Write leaves when there was none.
inline const char kWrittenFresh[] =
    "[Main]\r\n"
    "Display Inline Images=no\r\n"
    "Anchor Underline=yes\r\n"
    "[Styles]\r\n"
    "Default_Style_Sheet=Plain Style\r\n"
    "[Services]\r\n"
    "Proxy_Server=http://proxy:3128/\r\n";

inline void CheckWriteFourKeys() {
    TempFolder temp;
    ASSERT_TRUE(temp.ok());

    // Into a new file: exactly the four keys, whatever else the record holds.
    UseSettingsFile(temp.File("pxvorlan.ini"));
    Prefs_SetDefaults();
    gPrefs.displayInlineImages = 0;
    SET_TEXT(gPrefs.defaultStyleSheet, "Plain Style");
    SET_TEXT(gPrefs.proxyServer, "http://proxy:3128/");
    SET_TEXT(gPrefs.homePage, "http://not.written/");
    gPrefs.marginLeft = 2.5f;
    gPrefs.anchorColor = Rgb(1, 2, 3);
    EXPECT_EQ(0, Prefs_Write());
    EXPECT_EQ(kWrittenFresh, ReadAll(temp.File("pxvorlan.ini")));

    // Into a full settings file: the four keys change where they stand and nothing else does.
    std::string full = temp.Copy("settings-full.ini");
    UseSettingsFile(full);
    Prefs_SetDefaults();
    Prefs_Read();
    gPrefs.displayInlineImages = 1;
    gPrefs.flags = PREFS_ANCHOR_UNDERLINE;
    SET_TEXT(gPrefs.defaultStyleSheet, "Mixed Medium");
    SET_TEXT(gPrefs.proxyServer, "");
    SET_TEXT(gPrefs.nntpServer, "changed.but.not.written");
    EXPECT_EQ(0, Prefs_Write());
    EXPECT_EQ(ReadAll(Fixture("settings-full-written.ini")), ReadAll(full));

    Preferences want = FullRecord();
    want.displayInlineImages = 1;
    want.flags = PREFS_ANCHOR_UNDERLINE;
    SET_TEXT(want.defaultStyleSheet, "Mixed Medium");
    SET_TEXT(want.proxyServer, "");
    Prefs_SetDefaults();
    Prefs_Read();
    EXPECT_EQ("", Differences(want, gPrefs));

    // A settings file that cannot be written is reported to the caller.
    UseSettingsFile(temp.File("no-such-folder") + kSep + "pxvorlan.ini");
    EXPECT_EQ(-1, Prefs_Write());
}

}  // namespace shared
