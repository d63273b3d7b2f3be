/*
 * Gives tests of the graphical resource manager a fixture and a small scene graph to build custom
 * resources from. SetUp fetches the manager, and TearDown shuts it down and releases its service,
 * so the next test starts with a new one. In between, tests create instances by name with Create
 * and look at the bins through BinNode. BuildArm fills a custom descriptor whenever such a
 * resource needs a body.
 */
#pragma once
// A fresh graphical resource manager per test, and small resources to register with it.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/descriptors/ZefGraphicalSections.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/instances/XNullInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"

#include <gtest/gtest.h>

namespace grmtest {

using InstancePtr = ZefPtr<XGraphicalInstanceCore>;

// Custom resources build this: a group "Body" holding a group "Arm" moved by (0, 5, 0).
inline ZefResult BuildArm(XCustomDescriptor* descriptor)
{
    ZefPtr<XGroup> body = MakeScene<XGroup>();
    body->m_Name = "Body";
    ZefPtr<XGroup> arm = MakeScene<XGroup>();
    arm->m_Name = "Arm";
    ZefPtr<XTransform> move = MakeScene<XTransform>();
    move->SetTranslate({0.0f, 5.0f, 0.0f});
    // The transform is the arm's core, so it moves the arm and what lies below it but not the
    // body.
    arm->SetCore(move.Get());
    EXPECT_EQ(body->AddChild(arm.Get()), S_OK);
    // The local pointers let go on return, so from here on the tree lives only through the
    // descriptor's hold on the body.
    return descriptor->SetRootNode(body.Get());
}

class GrmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(Grm, nullptr);
    }
    void TearDown() override
    {
        // Shutdown comes first because it needs the manager that the next line releases. The last
        // check makes sure that no manager is left for the next test to inherit.
        EXPECT_EQ(Grm->Shutdown(), S_OK);
        EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        EXPECT_EQ(ZefGetExistingGraphicalResourceManager(), nullptr);
    }
    XInteriorNode* BinNode(uint8_t bin)
    {
        // The bin is passed by address. The casts are not checked, so the bin must exist and have
        // at least one child.
        auto* selector = static_cast<XBinSelector*>(Grm->GetSceneBin(&bin));
        return static_cast<XInteriorNode*>(selector->GetChild(0));
    }
    InstancePtr Create(const char* name, SceneBinIndex bin = kDefaultSceneBin)
    {
        InstancePtr instance;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one. After a failure the test therefore goes on with whatever the pointer
        // holds.
        EXPECT_EQ(Grm->CreateInstance(name, instance.Put(), bin, false), S_OK) << name;
        return instance;
    }
    static XGraphicalInstance* Graphical(const InstancePtr& instance)
    {
        // The cast is not checked, so use it only for an instance known to be an
        // XGraphicalInstance.
        return static_cast<XGraphicalInstance*>(instance.Get());
    }

    // Not to be used after TearDown, which releases the service behind it.
    XGraphicalResourceManager* Grm = nullptr;
};

} // namespace grmtest
