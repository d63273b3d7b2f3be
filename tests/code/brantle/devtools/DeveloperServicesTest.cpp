/*
 * Checks how the developer services are reached through their static accessors: null before
 * creation, the live object while it exists, and null again once it is gone. Neither test needs a
 * task manager, as creating a service is enough to make it reachable. Frame invalidation goes
 * through a static call that does nothing without an editor service.
 */
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/devtools/EditorInterfaceReach.h"
#include "code/brantle/devtools/SelfTestService.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FakeEditorService final : public EditorInterfaceReach
{
public:
    std::vector<uint32_t> m_Forgotten;

private:
    // Records the indices in call order, so the test can compare the whole sequence.
    void ForgetFrameVersion(uint32_t frameIndex) override { m_Forgotten.push_back(frameIndex); }
};

TEST(DeveloperServicesTest, NoneRunsUntilOneIsMadeAndNoneAfterItGoes)
{
    EXPECT_EQ(DebugService::GetInstance(), nullptr);
    EXPECT_EQ(SelfTestService::GetInstance(), nullptr);
    EXPECT_EQ(EditorInterfaceReach::GetInstance(), nullptr);
    {
        ZefPtr<DebugService> debug(static_cast<DebugService*>(DebugService::sClass.CreateInstance()));
        ZefPtr<SelfTestService> selfTest(static_cast<SelfTestService*>(SelfTestService::sClass.CreateInstance()));
        EXPECT_EQ(DebugService::GetInstance(), debug.Get());
        EXPECT_EQ(SelfTestService::GetInstance(), selfTest.Get());
        // Counted even though the service was never added as a task.
        DebugService::GetInstance()->AddDot(XVector3{1, 2, 3}, 3.0f, 3.0f);
        EXPECT_EQ(debug->GetNextDot(), 1u);
        EXPECT_EQ(SelfTestService::GetInstance()->GetWeaponWeight(1), 1.0f) << "no weapon used yet";
    }
    EXPECT_EQ(DebugService::GetInstance(), nullptr);
    EXPECT_EQ(SelfTestService::GetInstance(), nullptr);
}

TEST(DeveloperServicesTest, FrameInvalidationReachesTheEditorServiceOnlyWhileItRuns)
{
    EditorInterfaceReach::InvalidateFrame(5); // no service: nothing happens
    // Construction alone makes it the receiver; the 5 sent before it is not delivered later.
    FakeEditorService editor;
    EditorInterfaceReach::InvalidateFrame(5);
    EditorInterfaceReach::InvalidateFrame(EditorInterfaceReach::kHeightmapFrame);
    EXPECT_EQ(editor.m_Forgotten, (std::vector<uint32_t>{5, 0xFFFF}));
}

} // namespace
