// TestMain.cpp — the entry of the tests under Wine.
//
// CTest names these tests by reading the sources, so a filter can name a test that this build
// of the program does not contain (a stale build, a test compiled out): that run must fail
// rather than pass having run nothing.
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        fprintf(stderr, "No test matched the filter: this build does not contain it.\n");
        return 1;
    }
    return result;
}
