// Reading and writing the settings through the platform's private-profile calls: the same
// records and the same file as natively, and the settings file found beside the program.
#include "Prefs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../common/PrefsCases.h"

TEST(WinPrefs, ReadsTheSharedSettingsFixturesAsNatively) { shared::CheckReadFixtures(); }

TEST(WinPrefs, WritesExactlyItsFourKeysAsNatively) { shared::CheckWriteFourKeys(); }

// Calls Prefs_SetProgramPath with fixed paths first, then has Prefs_FindSettingsFile work from the
// real executable; both leave their results in gApp.
TEST(WinPrefs, FindsTheSettingsFileBesideTheProgram) {
    struct Case {
        const char *module, *directory, *settings;
    };
    // The directory is what precedes the last backslash, so "C:\\pxvorlan.exe" gives "C:". With no
    // backslash, or a null path, it is empty and the settings file gets a ".\\" prefix.
    const Case cases[] = {
        {"C:\\Program Files\\Vorlan\\pxvorlan.exe", "C:\\Program Files\\Vorlan",
         "C:\\Program Files\\Vorlan\\pxvorlan.ini"},
        {"C:\\pxvorlan.exe", "C:", "C:\\pxvorlan.ini"},
        {"pxvorlan.exe", "", ".\\pxvorlan.ini"},
        {nullptr, "", ".\\pxvorlan.ini"},
    };
    for (const Case &c : cases) {
        Prefs_SetProgramPath(c.module);
        EXPECT_STREQ(c.directory, gApp.programDirectory) << (c.module ? c.module : "(null)");
        EXPECT_STREQ(c.settings, gApp.settingsFile) << (c.module ? c.module : "(null)");
    }

    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    ASSERT_GT(n, 0u);
    // On success n leaves out the terminating null, so the string holds exactly the path.
    std::string path(exe, n);
    std::string folder = path.substr(0, path.rfind('\\'));
    Prefs_FindSettingsFile();
    EXPECT_EQ(folder, gApp.programDirectory);
    EXPECT_EQ(folder + "\\pxvorlan.ini", gApp.settingsFile);
}

// The private-profile calls look for a bare file name in the Windows folder, so the ".\\" prefix
// matters here.
TEST(WinPrefs, AnUnknownFolderMeansTheCurrentOneNotTheWindowsFolder) {
    shared::TempFolder temp;
    ASSERT_TRUE(temp.ok());
    ASSERT_TRUE(shared::WriteAll(temp.File("pxvorlan.ini"), "[Main]\r\nHome Page=http://here/\r\n"));
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(temp.path().c_str()));
    // A null path selects ".\\pxvorlan.ini", which now means the file in the temporary folder.
    Prefs_SetProgramPath(nullptr);
    Prefs_SetDefaults();
    Prefs_Read();
    // The current directory belongs to the whole process, so it is put back before the check.
    SetCurrentDirectoryA(previous);
    EXPECT_STREQ("http://here/", gPrefs.homePage);
}
