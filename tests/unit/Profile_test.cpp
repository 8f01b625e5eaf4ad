// The native INI reader and writer against the shared fixtures and the table of answers that
// the Wine tests check against the platform's own calls.
#include "Profile.h"

#include <gtest/gtest.h>

#include "../common/ProfileCases.h"

TEST(Profile, ReadsStringsAsThePlatformDoes) { shared::CheckStringCases(); }

TEST(Profile, ReadsIntegersAsThePlatformDoes) { shared::CheckIntCases(); }

TEST(Profile, RewritesFilesInThePlatformsLayout) { shared::CheckWriteCases(); }

TEST(Profile, CreatesFilesAndLeavesUnchangedOnesAlone) { shared::CheckNewAndUnchangedFiles(); }

TEST(Profile, DefaultMayShareTheOutputBuffer) {
    // Callers pass a field as both its own default and the destination.
    char field[16] = "current";
    PL_GetProfileString("Main", "Missing", field, field, sizeof field, shared::Fixture("profile.ini").c_str());
    EXPECT_STREQ("current", field);
    PL_GetProfileString("Main", "Dup", field, field, sizeof field, shared::Fixture("profile.ini").c_str());
    EXPECT_STREQ("first", field);
}

TEST(Profile, UnreadableFilesGiveTheDefaultAndRefuseWrites) {
    shared::TempFolder temp;
    ASSERT_TRUE(temp.ok());
    // A folder where the file should be: it exists but cannot be read as a file.
    char buf[32];
    EXPECT_EQ(3, PL_GetProfileString("Main", "k", "'d'", buf, sizeof buf, temp.path().c_str()));
    EXPECT_STREQ("'d'", buf);
    EXPECT_EQ(-1, PL_WriteProfileString("Main", "k", "v", temp.path().c_str()));
    EXPECT_EQ(0, PL_GetProfileString(nullptr, "k", "d", buf, sizeof buf, temp.path().c_str()));
    EXPECT_STREQ("", buf);
}
