// Every test of this program keeps the collision queries apart: no query opens while another is
// open (the gun's hit scan and the melee strike end theirs before they deliver a blow). The watch
// counts nested openings around each test, whatever its fixture, and fails the run naming the
// tests that nested one; a test that nests on purpose takes the count itself.
#include "code/brantle/land/CollisionManagerService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& NestedQueryWatchOffenders()
{
    static std::vector<std::string> offenders;
    return offenders;
}

class NestedQueryWatchListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { (void)CollisionManagerService::TakeNestedQueryCount(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (CollisionManagerService::TakeNestedQueryCount() != 0)
            NestedQueryWatchOffenders().push_back(std::string(test.test_suite_name()) + "." + test.name());
    }
};

class NestedQueryWatchEnvironment : public ::testing::Environment
{
    void TearDown() override
    {
        std::string names;
        for (const std::string& name : NestedQueryWatchOffenders())
            names += " " + name;
        EXPECT_TRUE(NestedQueryWatchOffenders().empty()) << "a collision query opened inside another in:" << names;
    }
};

// Registered before main runs the tests (the listener list is the program's, never freed early).
const bool kNestedQueryWatchInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new NestedQueryWatchListener);
    ::testing::AddGlobalTestEnvironment(new NestedQueryWatchEnvironment);
    return true;
}();

} // namespace
