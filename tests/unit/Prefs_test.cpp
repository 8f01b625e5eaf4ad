// Command line, settings defaults, reading and writing the settings file, start address.
#include "Prefs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../common/PrefsCases.h"
#include "HTBounded.h"

TEST(Prefs, DefaultsAreTheDocumentedOnes) {
    // Fills the record with a value that is neither zero nor a default, so a field that
    // Prefs_SetDefaults forgets shows up as a difference.
    memset(&gPrefs, 0x5a, sizeof gPrefs);
    Prefs_SetDefaults();
    EXPECT_EQ("", shared::Differences(shared::DefaultRecord(), gPrefs));
}

TEST(Prefs, ReadsTheSharedSettingsFixtures) { shared::CheckReadFixtures(); }

TEST(Prefs, WritesExactlyItsFourKeys) { shared::CheckWriteFourKeys(); }

TEST(Prefs, ReadsBooleansColoursAndReals) {
    struct Case {
        const char *line;  // one line of [Main], [Settings] or [PageSetup]
        const char *field;
        // One type serves flags, colours and margins. Exact comparison works because 24-bit
        // colours and margins such as 1.25, 0.5 and 0.75 have exact binary forms.
        double want;
    };
    auto rgb = [](unsigned r, unsigned g, unsigned b) { return static_cast<double>(shared::Rgb(r, g, b)); };
    // Only true and yes count as true, in any case and also inside quotes; 1, on and "yes please"
    // give 0. A colour component outside 0 to 255 is dropped, not clamped: with the default
    // 0,0,255, the text 300,20,999 keeps 0, takes 20 and keeps 255. A margin that is not a finite
    // number leaves the default 0.75.
    const Case cases[] = {
        {"[Main]\r\nDisplay Inline Images=TRUE", "images", 1},
        {"[Main]\r\nDisplay Inline Images=yEs", "images", 1},
        {"[Main]\r\nDisplay Inline Images=1", "images", 0},
        {"[Main]\r\nDisplay Inline Images=on", "images", 0},
        {"[Main]\r\nDisplay Inline Images=yes please", "images", 0},
        {"[Main]\r\nDisplay Inline Images=", "images", 0},
        {"[Main]\r\nAnchor Underline=no", "underline", 0},
        {"[Main]\r\nAnchor Underline='true'", "underline", 1},
        {"[Settings]\r\nAnchor Color=300,20,999", "color", rgb(0, 20, 255)},
        {"[Settings]\r\nAnchor Color=255,255,255", "color", rgb(255, 255, 255)},
        {"[Settings]\r\nAnchor Color=-1,256,-1", "color", rgb(0, 0, 255)},
        {"[Settings]\r\nAnchor Color=1, 2, 3", "color", rgb(1, 2, 3)},
        {"[Settings]\r\nAnchor Color=99999999999999999999,1,2", "color", rgb(0, 1, 2)},
        // Fewer than three numbers: the missing components keep their current values.
        {"[Settings]\r\nAnchor Color=7", "color", rgb(7, 0, 255)},
        {"[Settings]\r\nAnchor Color=7,8", "color", rgb(7, 8, 255)},
        {"[Settings]\r\nAnchor Color=red", "color", rgb(0, 0, 255)},
        {"[Settings]\r\nAnchor Color=", "color", rgb(0, 0, 255)},
        {"[PageSetup]\r\nmargin_left=1.25", "margin", 1.25},
        {"[PageSetup]\r\nmargin_left= +2", "margin", 2},
        {"[PageSetup]\r\nmargin_left=.5", "margin", 0.5},
        {"[PageSetup]\r\nmargin_left=nan", "margin", 0.75},
        {"[PageSetup]\r\nmargin_left=1e999", "margin", 0.75},
        {"[PageSetup]\r\nmargin_left=,5", "margin", 0.75},
    };
    shared::TempFolder temp;
    ASSERT_TRUE(temp.ok());
    std::string file = temp.File("pxvorlan.ini");
    shared::UseSettingsFile(file);
    for (const Case &c : cases) {
        ASSERT_TRUE(shared::WriteAll(file, std::string(c.line) + "\r\n"));
        // Needed before every read, because the rows with missing or bad values expect the
        // defaults to show through: 7 alone gives 7,0,255 only if green and blue start at 0 and
        // 255.
        Prefs_SetDefaults();
        Prefs_Read();
        // Dividing the masked flag by 4 brings it down to 0 or 1, to match the want column. A
        // field name other than the three tested here reads the left margin.
        double got = std::string(c.field) == "images"      ? gPrefs.displayInlineImages
                     : std::string(c.field) == "underline" ? (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) / 4
                     : std::string(c.field) == "color"     ? gPrefs.anchorColor
                                                           : gPrefs.marginLeft;
        EXPECT_EQ(c.want, got) << c.line;
    }
}

TEST(Prefs, ReadsTheCommandLine) {
    struct Case {
        const char *args;
        int network, grab, noSplash;
        const char *address;
    };
    // Options match by their beginning and by case: -localhost acts as -local, while -Local and
    // -loc do nothing. Unknown words with a dash are skipped and never taken as an address. Of
    // several addresses the last one wins.
    const Case cases[] = {
        {nullptr, 1, 0, 0, ""},
        {"", 1, 0, 0, ""},
        {"http://a/", 1, 0, 0, "http://a/"},
        {"-nosplash http://first/ \t http://second/", 1, 0, 1, "http://second/"},
        {"-localhost", 0, 0, 0, ""},
        {"-Local x.htm", 1, 0, 0, "x.htm"},
        {"-loc -grabber -nosplashes", 1, 1, 1, ""},
        {"  -local\t-grab\r\n-nosplash  page.htm  ", 0, 1, 1, "page.htm"},
        {"-unknown -", 1, 0, 0, ""},
    };
    for (const Case &c : cases) {
        // Each field starts at the opposite of its default, and the address at a leftover text, so
        // a row passes only if the parser resets everything itself.
        gApp.network = 0;
        gApp.grab = gApp.noSplash = 1;
        HTBoundedCopy(gApp.startAddress, sizeof gApp.startAddress, "stale");
        Prefs_ReadCommandLine(c.args);
        const char *shown = c.args ? c.args : "(null)";
        EXPECT_EQ(c.network, gApp.network) << shown;
        EXPECT_EQ(c.grab, gApp.grab) << shown;
        EXPECT_EQ(c.noSplash, gApp.noSplash) << shown;
        EXPECT_STREQ(c.address, gApp.startAddress) << shown;
    }
    // Of 1500 characters 1023 are kept, which with the terminator makes 1024 bytes.
    std::string huge(1500, 'a');
    Prefs_ReadCommandLine(huge.c_str());
    EXPECT_EQ(std::string(1023, 'a'), gApp.startAddress);
}

TEST(Prefs, ResolvesTheStartAddress) {
    struct Case {
        const char *commandLine, *homePage, *want;
    };
    const Case cases[] = {
        {"http://cmd/", "http://home/", "http://cmd/"},
        {"", "http://home/", "http://home/"},
        {"", "", "pxinit/px-init.htm"},
    };
    for (const Case &c : cases) {
        Prefs_ReadCommandLine(c.commandLine);
        // Must come before the home page is copied in, since setting the defaults overwrites that
        // field.
        Prefs_SetDefaults();
        HTBoundedCopy(gPrefs.homePage, sizeof gPrefs.homePage, c.homePage);
        Prefs_ResolveStartAddress();
        EXPECT_STREQ(c.want, gApp.startAddress) << c.commandLine << " / " << c.homePage;
    }
}

TEST(Prefs, FindsTheSettingsFileBesideTheProgram) {
    struct Case {
        const char *module, *directory, *settings;
    };
    // This path is 310 characters long. Its folder does not fit, so the program falls back to the
    // current folder instead of using a truncated path. The string must outlive the table, which
    // holds only a pointer into it.
    const std::string deep = "/" + std::string(300, 'd') + "/pxvorlan";
    const Case cases[] = {
        {"/opt/vorlan/pxvorlan", "/opt/vorlan", "/opt/vorlan/pxvorlan.ini"},
        {"/pxvorlan", "", "./pxvorlan.ini"},
        {"pxvorlan", "", "./pxvorlan.ini"},
        {"", "", "./pxvorlan.ini"},
        {nullptr, "", "./pxvorlan.ini"},
        {deep.c_str(), "", "./pxvorlan.ini"},
    };
    // A program directly under the root gives an empty folder too, as nothing stands before its
    // last slash, and so gets the same relative settings path as a bare name.
    for (const Case &c : cases) {
        Prefs_SetProgramPath(c.module);
        EXPECT_STREQ(c.directory, gApp.programDirectory) << (c.module ? c.module : "(null)");
        EXPECT_STREQ(c.settings, gApp.settingsFile) << (c.module ? c.module : "(null)");
    }

    char exe[4096];
    // readlink adds no terminator, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string path(exe, static_cast<size_t>(n));
    std::string folder = path.substr(0, path.rfind('/'));
    Prefs_FindSettingsFile();
    EXPECT_EQ(folder, gApp.programDirectory);
    EXPECT_EQ(folder + "/pxvorlan.ini", gApp.settingsFile);
}

TEST(Prefs, StartupRunsTheWholeSequence) {
    // The test program's folder holds no pxvorlan.ini, so the defaults stand.
    Prefs_Startup("-local -nosplash");
    EXPECT_EQ(0, gApp.network);
    EXPECT_EQ(1, gApp.noSplash);
    EXPECT_STREQ("pxinit/px-init.htm", gApp.startAddress);
    EXPECT_EQ("", shared::Differences(shared::DefaultRecord(), gPrefs));
    // A second start must carry nothing over: the network comes back on and the splash screen is
    // no longer suppressed, though the first call set both the other way.
    Prefs_Startup("http://given/");
    EXPECT_EQ(1, gApp.network);
    EXPECT_EQ(0, gApp.noSplash);
    EXPECT_STREQ("http://given/", gApp.startAddress);
}
