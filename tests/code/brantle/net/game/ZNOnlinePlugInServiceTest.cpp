// The online plug-in bridge without a plug-in: its requests are heard, logged and dropped, and
// its own confirmation box and set-up checks work on the data values and messages.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/game/ZNOnlinePlugInService.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends messages by name to the online plug-in service and checks what it posts, logs and writes
// to the data values. SetUp creates the values the checks work on, puts the service in the task
// list and sets up a noter for seven messages. Send() broadcasts and then runs a pass at a later
// time, after which Heard() gives the noted messages in order and Int() and Text() read the values
// back. Each test sends its requests through that one path, with m_Time moving forward throughout.
class ZNOnlinePlugInServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // Each value starts out holding its own name, so a later change is easy to see.
        // "xbox.txtQuitQueryTitle" is added but "xbox.txtQuitQueryText" is left out on purpose:
        // the confirmation test needs one text that is found and one that is missing.
        for (const char* name : {"ZNNETP.MessageTitleText", "ZNNETP.MessageOwnerText", "ZNNETP.MessagePromptText",
                                 "ZNNET.Display.Scheme", "ZND.Level.Copy", "xbox.txtQuitQueryTitle"})
            AddValue(name, name);
        for (const char* name : {"Host.SchemeEnabled", "Host.GameType", "Host.Scheme", "Opti.SchemeEnabled",
                                 "Opti.GameType", "Opti.Scheme", "Opti.LandscapeEnabled"})
            AddValue(name, int32_t(0));
        m_Service = ZefPtr<ZNOnlinePlugInService>(
            static_cast<ZNOnlinePlugInService*>(ZNOnlinePlugInService::sClass.CreateInstance()));
        ASSERT_EQ(ZNOnlinePlugInService::GetInstance(), m_Service.Get());
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        // Only the names listed here are noted, so an expected empty list means none of these
        // seven was sent. "xo.msgUmKill" is also one of the forwarded requests and is noted when a
        // test sends it itself.
        m_Noter = Noter({"ZNMsg.CreatePopUp", "ZNMsg.KillPopUpNamed", "xo.msgUmKill", "GameLogic.QuitGame",
                         "GameLogic.RestartGame", "GameLogic.DrawImmediately", "FE.PopulateTable"});
    }
    void TearDown() override
    {
        // The task list gives up the service before the fixture drops its own pointer, so that the
        // check below finds no instance left.
        m_Tasks->RemoveAllTasks();
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
        EXPECT_EQ(ZNOnlinePlugInService::GetInstance(), nullptr);
        FlowTest::TearDown();
    }
    // A null text means a plain broadcast. An empty text is not null and still goes out as a
    // message with text, which the refusal checks rely on.
    void Send(const char* name, const char* text = nullptr)
    {
        if (text != nullptr)
            SetUpBroadcastText(name, text);
        else
            ASSERT_TRUE(Broadcast(name)) << name;
        // The time moves on by 20 before the pass, so no two passes run at the same time value.
        Pass(m_Time += 20);
    }
    std::vector<std::string> Heard() const
    {
        std::vector<std::string> heard;
        // m_Heard and m_Texts run in parallel, one text to each message. "ZNMsg.KillPopUpNamed"
        // with the text "ZNNETP.MessageBox" becomes one string joined by a space; a message
        // without text stays a bare name.
        for (size_t k = 0; k < m_Noter->m_Heard.size(); ++k)
            heard.push_back(m_Noter->m_Heard[k] + (m_Noter->m_Texts[k].empty() ? "" : " " + m_Noter->m_Texts[k]));
        return heard;
    }
    int32_t Int(const char* name) const
    {
        // No case expects -99, so a read that fails cannot pass for a right value.
        int32_t value = -99;
        EXPECT_EQ(ZNGetDataInt(name, &value), S_OK) << name;
        return value;
    }
    std::string Text(const char* name) const
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
        return text != nullptr ? text : "";
    }

    ZefPtr<ZNOnlinePlugInService> m_Service;
    MessageNoter* m_Noter = nullptr;
    uint32_t m_Time = 0;
};

} // namespace

TEST_F(ZNOnlinePlugInServiceTest, EveryRequestIsHeardLoggedAndDropped)
{
    // The fixture's own lists do not add the two values read next; they must be readable once the
    // first pass is over.
    Pass(m_Time += 20);
    EXPECT_EQ(Int("Xbox.MissionHack"), 0);
    EXPECT_EQ(Text("xo.txtMessageBox"), "");
    InfoLogCapture log;
    for (int32_t k = 0; k < ZNOnlinePlugInService::kForwardedCount; ++k) {
        const char* name = ZNOnlinePlugInService::ForwardedName(k);
        ASSERT_NE(name, nullptr);
        // Name and index must be each other's inverse over the whole table.
        EXPECT_EQ(ZNOnlinePlugInService::ForwardedIndex(name), k);
        Send(name);
    }
    EXPECT_EQ(m_Service->GetForwardedCount(), ZNOnlinePlugInService::kForwardedCount);
    EXPECT_NE(log.Text().find("XOnlinePlugInService::ProxyHandleMessage xo.msgSignIn\n"), std::string::npos);
    EXPECT_NE(log.Text().find("XOnlinePlugInService::ProxyHandleMessage xo.msgFbmFeedbackPoor\n"), std::string::npos);
    // Without a plug-in nothing answers: no pop-up, no message (xo.msgUmKill was only heard).
    EXPECT_EQ(Heard(), std::vector<std::string>{"xo.msgUmKill"});
    EXPECT_EQ(m_Service->GetCurrentPopUp(), ZNOnlinePlugInService::kPopUpNone);
    // An unknown or null name gives kForwardedCount, one past the last valid index, so callers
    // must compare against it before using the result.
    EXPECT_EQ(ZNOnlinePlugInService::ForwardedIndex("xo.msgStartGame"), ZNOnlinePlugInService::kForwardedCount);
    EXPECT_EQ(ZNOnlinePlugInService::ForwardedIndex(nullptr), ZNOnlinePlugInService::kForwardedCount);
    EXPECT_EQ(ZNOnlinePlugInService::ForwardedName(45), nullptr);
    EXPECT_EQ(ZNOnlinePlugInService::ForwardedName(-1), nullptr);
    EXPECT_STREQ(ZNOnlinePlugInService::MainMenuName(), "ZNFE.MainMenu");
    // The players check has no online game to count.
    Send("ZNNET.CheckPlayers");
    EXPECT_NE(log.Text().find("no online game"), std::string::npos);
}

TEST_F(ZNOnlinePlugInServiceTest, TheConfirmationBoxAsksAndCarriesOutTheAnswer)
{
    struct Case
    {
        const char* What;
        bool Yes;
        std::vector<std::string> Answer;
    };
    // The lists are compared in order. Yes closes the box, sends "xo.msgUmKill" and only then the
    // action; No just closes the box, and the game goes on.
    const Case cases[] = {
        {"Quit", true, {"ZNMsg.KillPopUpNamed ZNNETP.MessageBox", "xo.msgUmKill", "GameLogic.QuitGame"}},
        {"Restart", true, {"ZNMsg.KillPopUpNamed ZNNETP.MessageBox", "xo.msgUmKill", "GameLogic.RestartGame"}},
        {"Draw", true, {"ZNMsg.KillPopUpNamed ZNNETP.MessageBox", "xo.msgUmKill", "GameLogic.DrawImmediately"}},
        {"Quit", false, {"ZNMsg.KillPopUpNamed ZNNETP.MessageBox"}},
    };
    Pass(m_Time += 20);
    for (const Case& c : cases) {
        // Emptied before the question and again before the answer, so each comparison covers one
        // step alone.
        m_Noter->m_Heard.clear();
        m_Noter->m_Texts.clear();
        Send("Xbox.msgCustomUserMenu", c.What);
        EXPECT_EQ(Heard(), std::vector<std::string>{"ZNMsg.CreatePopUp ZNNETP.MessageBox"}) << c.What;
        EXPECT_NE(m_Service->GetPendingConfirmation(), ZNOnlinePlugInService::kConfirmNone);
        EXPECT_EQ(Text("ZNNETP.MessageOwnerText"), "x");
        m_Noter->m_Heard.clear();
        m_Noter->m_Texts.clear();
        Send(c.Yes ? "xo.msgOption1" : "xo.msgOption2");
        EXPECT_EQ(Heard(), c.Answer) << c.What;
        // Either answer uses up the question, so the next case starts with nothing pending.
        EXPECT_EQ(m_Service->GetPendingConfirmation(), ZNOnlinePlugInService::kConfirmNone);
    }
    // The texts come from their text values; a missing one shows its own name.
    EXPECT_EQ(Text("ZNNETP.MessageTitleText"), "xbox.txtQuitQueryTitle");
    EXPECT_EQ(Text("ZNNETP.MessagePromptText"), ">xbox.txtQuitQueryText<");
    // An answer with nothing asked, or a question the box does not know, changes nothing.
    m_Noter->m_Heard.clear();
    Send("xo.msgOption1");
    Send("Xbox.msgCustomUserMenu", "Format the disk");
    Send("Xbox.msgCustomUserMenu", "");
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(m_Service->GetPendingConfirmation(), ZNOnlinePlugInService::kConfirmNone);
}

TEST_F(ZNOnlinePlugInServiceTest, TheSchemeCheckFollowsTheGameType)
{
    struct Case
    {
        const char* Prefix;
        int32_t GameType;
        int32_t Enabled;
        int32_t WantEnabled;
        int32_t WantScheme;
        int32_t WantLandscape; // Opti only; -1 not looked at
        std::vector<std::string> Posted;
    };
    // Type 5 turns the scheme off and sets it to -1. Types 1 and 2 turn it on and choose scheme 1,
    // but only if it was off: the third row starts enabled and keeps its 0. For "Opti" the type
    // also decides the landscape: 2 and 5 enable it and fill a table, while 0 disables it and
    // posts nothing.
    const Case cases[] = {
        {"Host", 5, 1, 0, -1, -1, {}},
        {"Host", 1, 0, 1, 1, -1, {}},
        {"Host", 2, 1, 1, 0, -1, {}}, // already on: left alone
        {"Opti", 2, 0, 1, 1, 1, {"FE.PopulateTable ZNLandscapesSurvivorMatch"}},
        {"Opti", 5, 1, 0, -1, 1, {"FE.PopulateTable ZNLandscapesDestructionMatch"}},
        {"Opti", 0, 1, 1, 0, 0, {}},
    };
    Pass(m_Time += 20);
    for (const Case& c : cases) {
        const std::string p = c.Prefix;
        ASSERT_EQ(ZNSetDataInt((p + ".GameType").c_str(), c.GameType), S_OK);
        ASSERT_EQ(ZNSetDataInt((p + ".SchemeEnabled").c_str(), c.Enabled), S_OK);
        // The scheme starts at 0 in every case, so a 0 afterwards means it was left alone.
        ASSERT_EQ(ZNSetDataInt((p + ".Scheme").c_str(), 0), S_OK);
        // "Castle" marks the level as untouched. Only the "Opti" case of type 0 is expected to
        // empty it.
        ASSERT_EQ(ZNSetDataString("ZND.Level.Copy", "Castle"), S_OK);
        m_Noter->m_Heard.clear();
        m_Noter->m_Texts.clear();
        Send("ZNNET.CheckScheme", c.Prefix);
        EXPECT_EQ(Int((p + ".SchemeEnabled").c_str()), c.WantEnabled) << p << c.GameType;
        EXPECT_EQ(Int((p + ".Scheme").c_str()), c.WantScheme) << p << c.GameType;
        if (c.WantLandscape >= 0)
            EXPECT_EQ(Int("Opti.LandscapeEnabled"), c.WantLandscape) << c.GameType;
        EXPECT_EQ(Text("ZND.Level.Copy"), c.Prefix == p && p == "Opti" && c.GameType == 0 ? "" : "Castle");
        EXPECT_EQ(Heard(), c.Posted) << p << c.GameType;
    }
    // This value began as its own name, so the bracketed text shows that the check wrote it, in
    // the form used for a text that is missing.
    EXPECT_EQ(Text("ZNNET.Display.Scheme"), ">FETXT.Scheme.MultiDestruction<");
    // Any other prefix is refused before a value is touched.
    InfoLogCapture log;
    // A valid prefix on the second line does not help: the text has to match as a whole.
    Send("ZNNET.CheckScheme", "Host.GameType\nOpti");
    Send("ZNNET.CheckScheme", "");
    EXPECT_NE(log.Text().find("the scheme check takes"), std::string::npos);
}
