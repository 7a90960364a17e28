// The main of the core test executables: GoogleTest's, or a child work when the test started
// this executable again for one (support/ChildProcess.h).
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

int main(int argc, char **argv)
{
    if (const std::optional<int> code = skinwell::test::RunChildWorkIfAsked(argc, argv))
        return *code;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
