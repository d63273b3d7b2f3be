#pragma once
// Lets the core release the services a test program made (converter, dynamic-field manager),
// so nothing is left alive when the classes are torn down.
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

class ReleaseServicesAtExit : public ::testing::Environment
{
public:
    void TearDown() override { EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK); }
};

inline ::testing::Environment* const gReleaseServicesAtExit =
    ::testing::AddGlobalTestEnvironment(new ReleaseServicesAtExit);
