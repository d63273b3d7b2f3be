#pragma once
// Brings up what a scene-graph test program needs: the library's classes registered, the method
// tables filed and the action system started; at the end the action system lets go of its
// tables and the core of its services, so no instance outlives its class.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"

#include <gtest/gtest.h>

class SceneTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        ASSERT_EQ(ZefFileStaticRegistrations(), S_OK);
        ASSERT_EQ(ZefStartActionSystem(), S_OK);
    }
    void TearDown() override
    {
        ZefStopActionSystem();
        EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
    }
};

inline ::testing::Environment* const gSceneTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneTestEnvironment);

// A new scene object, held.
template <class T> ZefPtr<T> MakeScene()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}
