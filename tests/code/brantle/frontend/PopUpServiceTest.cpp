// The pop-up stack: each pop-up raises the layer, hides the one below and is shown again when the
// one above goes; killing by name, the top or all keeps the stack and the depth in step; the
// backdrop fades in whole 20 ms steps and goes when it is transparent.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/PopUpService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Notes the menu messages with their menu names ("Hide:A").
class PopUpMenuListener : public Service
{
    ZEF_DECLARE_CLASS(PopUpMenuListener, Service, "{0a7c51d2-3e49-4b8f-9d61-5c2e8f3a7b90}")
public:
    void Listen()
    {
        m_Interests.reserve(4);
        for (const char* name : {"ZNMsg.HideMenu", "ZNMsg.ShowMenu", "ZNMsg.KillMenuNamed", "FE.ChangeMenu"}) {
            m_Interests.emplace_back();
            EXPECT_EQ(ZNRegisterInterest(this, name, &m_Interests.back()), S_OK) << name;
        }
    }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        static const char* const kShort[] = {"Hide:", "Show:", "Kill:", "Change:"};
        for (size_t i = 0; i < m_Interests.size(); ++i)
            if (ZNIsInterestMessage(message, m_Interests[i]))
                m_Heard.push_back(std::string(kShort[i]) + SetUpMessageText(message));
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }

    std::vector<std::string> m_Heard;

private:
    std::vector<MessageInterestHolder> m_Interests;
};
ZEF_IMPLEMENT_CLASS(PopUpMenuListener, Service)

namespace {

class PopUpServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Listener = static_cast<PopUpMenuListener*>(PopUpMenuListener::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen();
        m_PopUps = static_cast<PopUpService*>(PopUpService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_PopUps.Get()), kNoTask);
        PopUpService::SetLayerDepthOffset(2);
    }
    void TearDown() override
    {
        FrontEndService::SetCurrentPopUpLayer(0);
        PopUpService::SetLayerDepthOffset(0);
        m_PopUps.Reset();
        m_Listener.Reset();
        FlowTest::TearDown();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> heard;
        heard.swap(m_Listener->m_Heard);
        return heard;
    }
    int32_t Depth() const { return int32_t(FrontEndService::GetCurrentPopUpLayer()); }

    ZefPtr<PopUpMenuListener> m_Listener;
    ZefPtr<PopUpService> m_PopUps;
};

using Heard = std::vector<std::string>;

TEST_F(PopUpServiceTest, EachPopUpHidesTheOneBelowUntilItGoes)
{
    // Through the action strings, as menus ask.
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.CreatePopUp$A"));
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(PopUpService::GetLayerDepthOffset(), 12);
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.CreatePopUp$B"));
    EXPECT_EQ(Take(), (Heard{"Change:A", "Hide:A", "Change:B"}));
    EXPECT_EQ(Depth(), 2);
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.CreatePopUp$B")); // already on top
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Depth(), 2);

    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.KillPopUp"));
    EXPECT_EQ(Take(), (Heard{"Hide:B", "Kill:B", "Show:A"}));
    EXPECT_EQ(Depth(), 1);
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.KillPopUpNamed$Nowhere"));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.KillPopUpNamed$A"));
    EXPECT_EQ(Take(), (Heard{"Hide:A", "Kill:A"}));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(PopUpService::GetLayerDepthOffset(), 2);
    EXPECT_EQ(m_PopUps->GetCount(), 0);
}

TEST_F(PopUpServiceTest, KillingAPopUpBelowKeepsTheTop)
{
    m_PopUps->CreatePopUp("A");
    m_PopUps->CreatePopUp("B");
    (void)Take();
    m_PopUps->KillPopUpNamed("A");
    EXPECT_EQ(Take(), (Heard{"Hide:A", "Kill:A"}));
    EXPECT_EQ(Depth(), 2);
    ASSERT_EQ(m_PopUps->GetCount(), 1);
    EXPECT_EQ(m_PopUps->GetName(1), "B");

    m_PopUps->CreatePopUp("C");
    m_PopUps->CreatePopUp("");
    EXPECT_EQ(m_PopUps->GetCount(), 3);
    EXPECT_EQ(Depth(), 4);
    (void)Take();
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.KillAllPopUp"));
    EXPECT_EQ(Take(), (Heard{"Kill:B", "Kill:C", "Kill:"}));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(m_PopUps->GetCount(), 0);
}

TEST_F(PopUpServiceTest, TheStackIsBounded)
{
    ErrorReportCapture errors;
    for (int i = 0; i < PopUpService::kMaxPopUps + 3; ++i)
        m_PopUps->CreatePopUp(("P" + std::to_string(i)).c_str());
    EXPECT_EQ(m_PopUps->GetCount(), PopUpService::kMaxPopUps);
    EXPECT_EQ(Depth(), PopUpService::kMaxPopUps);
    EXPECT_EQ(errors.Occurrences("pop-ups;"), 3) << errors.Text();
    m_PopUps->KillTopPopUp();
    EXPECT_EQ(Depth(), PopUpService::kMaxPopUps - 1);
    EXPECT_EQ(m_PopUps->GetName(m_PopUps->GetCount()), "P18");
}

TEST_F(PopUpServiceTest, TheBackdropFadesInWholeSteps)
{
    m_PopUps->Advance(1000);
    m_PopUps->StartFade(0xC8000000u | 100u); // red 100, alpha 200
    struct FadeCase
    {
        uint32_t Now;
        float Alpha; // after the steps this frame ran
    };
    // 250 ms runs five steps (the frame is cut to 100 ms); 30 ms one, carrying 10; 10 more ms
    // make the carried 20 another step; 5 ms none.
    const FadeCase cases[] = {{1250, 100.0f}, {1280, 120.0f}, {1290, 140.0f}, {1295, 140.0f}};
    for (const FadeCase& c : cases) {
        m_PopUps->Advance(c.Now);
        EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[3], c.Alpha) << c.Now;
    }
    EXPECT_TRUE(m_PopUps->HasBackdrop());
    EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[0], 70.0f);
    m_PopUps->Advance(1500);
    EXPECT_TRUE(m_PopUps->IsFadeDone());
    EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[3], 200.0f);
    m_PopUps->StartFade(0);
    m_PopUps->Advance(1600);
    EXPECT_TRUE(m_PopUps->HasBackdrop());
    m_PopUps->Advance(1700);
    EXPECT_FALSE(m_PopUps->HasBackdrop());
    EXPECT_TRUE(m_PopUps->IsFadeDone());
    EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[0], 0.0f);
}

// A pop-up menu fades the backdrop towards its own FullScreenColour as it opens and each time it
// shows again; an ordinary menu (layer 0) leaves the backdrop as it is.
TEST_F(PopUpServiceTest, APopUpMenuFadesTheBackdropTowardsItsColour)
{
    ZefPtr<ZNFE_MenuDescription> description(
        static_cast<ZNFE_MenuDescription*>(ZNFE_MenuDescription::sClass.CreateInstance()));
    description->m_FullScreenColour = Color4ub{0, 0, 40, 160};
    uint32_t now = 1000;
    m_PopUps->Advance(now);
    // A frame runs at most five of the fade's ten steps: three frames finish it.
    const auto settle = [&] {
        for (int frame = 0; frame < 3; ++frame)
            m_PopUps->Advance(now += 100);
    };
    for (const int32_t layer : {0, 1}) {
        ZNFE_BaseMenu menu;
        menu.SetLayer(layer);
        menu.SetDescription(description.Get());
        menu.Initialise();
        settle();
        EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[3], layer == 0 ? 0.0f : 160.0f) << layer;
        EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[2], layer == 0 ? 0.0f : 40.0f) << layer;
        if (layer == 0)
            continue;
        // Faded away under another pop-up, it comes back when the menu shows again.
        m_PopUps->StartFade(0);
        settle();
        EXPECT_FALSE(m_PopUps->HasBackdrop());
        menu.SetShown(false);
        menu.SetShown(true);
        settle();
        EXPECT_FLOAT_EQ(m_PopUps->GetBackdropColour()[3], 160.0f);
    }
}

} // namespace
