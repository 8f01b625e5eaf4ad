// The unit-test program registers its front-end table (TestFrontEnd.h) before the first test,
// as every program does at its start.
#include <gtest/gtest.h>

#include "../common/TestFrontEnd.h"

namespace {

class FrontEndEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { TestFrontEnd_reset(); }
};

::testing::Environment *const g_environment = ::testing::AddGlobalTestEnvironment(new FrontEndEnvironment);

}  // namespace
