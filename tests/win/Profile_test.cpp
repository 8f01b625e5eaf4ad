// The platform's private-profile calls, through our seam, against the shared fixtures and the
// same table of answers the native reader and writer are held to.
#include "Profile.h"

#include <gtest/gtest.h>

#include "../common/ProfileCases.h"

TEST(WinProfile, ReadsStringsAsTheNativeReaderDoes) { shared::CheckStringCases(); }

TEST(WinProfile, ReadsIntegersAsTheNativeReaderDoes) { shared::CheckIntCases(); }

TEST(WinProfile, RewritesFilesAsTheNativeWriterDoes) { shared::CheckWriteCases(); }

TEST(WinProfile, CreatesFilesAndLeavesUnchangedOnesAlone) { shared::CheckNewAndUnchangedFiles(); }
