// TestMain.cpp — the entry of the tests under Wine.
//
// CTest names these tests by reading the sources, so a filter can name a test that this build
// of the program does not contain (a stale build, a test compiled out): that run must fail
// rather than pass having run nothing. Like every program, it registers its front-end table
// before anything else runs; the tests change it for their fakes (TestFrontEnd.h).
#include <gtest/gtest.h>

#include "../common/TestFrontEnd.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestFrontEnd_reset();  // the test program's front-end table, before the first test
    int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        fprintf(stderr, "No test matched the filter: this build does not contain it.\n");
        return 1;
    }
    return result;
}
