/*
 * Runs every test with BrowseSite's data sources registered once beforehand.
 */
#include <gtest/gtest.h>

#include "BrowseSite.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new tessel::testing::BrowseSite());
    return RUN_ALL_TESTS();
}
