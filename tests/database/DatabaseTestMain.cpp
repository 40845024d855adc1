/*
 * Runs the database tests under gtest, with DatabaseSite as the global environment.
 */
#include <gtest/gtest.h>

#include "DatabaseSite.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new tessel::testing::DatabaseSite());
    // RUN_ALL_TESTS calls the environment's SetUp before the first test and its TearDown after the
    // last.
    return RUN_ALL_TESTS();
}
