// Action strings: every form splits into the message and value it posts, broken forms post
// nothing, and a list is delivered in order, each message handled before the next is built.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Notes what each action message carried, and sets "A.Seen" on FE.KillMenu so a later message of
// the same list can read it.
class ActionRecorder : public Service
{
    // Pairs with ZEF_IMPLEMENT_CLASS below the class; the fixture creates the recorder through the
    // resulting sClass.
    ZEF_DECLARE_CLASS(ActionRecorder, Service, "{5f0c1a2e-8d47-4c1b-9a3e-2b7d6c0e4f11}")
public:
    // Must be called once the recorder has been added as a task. Until then HandleMessage finds
    // fewer than three interests and passes everything to the base class.
    void Listen()
    {
        // ZNRegisterInterest is given the address of each holder. Reserving all three keeps
        // emplace_back from moving the earlier ones as the vector grows.
        m_Interests.reserve(3);
        // HandleMessage picks its branch by index, so this order must match it: 0 changes the
        // menu, 1 kills it, 2 adds an item.
        for (const char* name : {"FE.ChangeMenu", "FE.KillMenu", "ZNMsg.AddItem"}) {
            m_Interests.emplace_back();
            EXPECT_EQ(ZNRegisterInterest(this, name, &m_Interests.back()), S_OK) << name;
        }
    }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // The task's own initialisation comes before Listen.
        if (m_Interests.size() < 3)
            return Service::HandleMessage(message);
        if (ZNIsInterestMessage(message, m_Interests[0])) {
            const auto* text = dynamic_cast<const PointerMessage*>(message);
            // The text is copied into the note at once, so m_Heard does not rely on the message's
            // pointer later.
            m_Heard.push_back(text != nullptr ? std::string("text:") + reinterpret_cast<const char*>(text->GetValue())
                                              : "change:" + std::to_string(ZNDataIntOr("A.Seen", -1)));
        } else if (ZNIsInterestMessage(message, m_Interests[1])) {
            // The payload's type shows which form was posted; a message that is neither int nor
            // float is noted as plain.
            if (const auto* number = dynamic_cast<const IntMessage*>(message))
                m_Heard.push_back("int:" + std::to_string(number->GetValue()));
            else if (const auto* real = dynamic_cast<const FloatMessage*>(message))
                m_Heard.push_back("float:" + std::to_string(real->GetValue()));
            else
                m_Heard.push_back("plain");
            (void)ZNSetDataInt("A.Seen", 1);
        } else if (ZNIsInterestMessage(message, m_Interests[2])) {
            std::string first, second;
            EXPECT_TRUE(ZNReadTwoTexts(message, &first, &second));
            m_Heard.push_back("two:" + first + "|" + second);
        }
        // Noted messages still go on to the base class, as all others do.
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }

    // One entry per message heard, in order of arrival, with a prefix naming the kind of payload.
    std::vector<std::string> m_Heard;

private:
    std::vector<MessageInterestHolder> m_Interests;
};
ZEF_IMPLEMENT_CLASS(ActionRecorder, Service)

namespace {

TEST(ActionParseTest, EachFormSplitsAtTheFirstSeparator)
{
    struct ActionParseCase
    {
        const char* Action;
        bool Posts;
        ZNFE_ActionForm Form;
        const char* Name;
        int32_t Int;
        float Float;
        const char* First;
        const char* Second;
    };
    // The first separator decides the form and the rest is its value: "A#5$x" is an int whose
    // reading stops at "$", and "A$ two words#^" keeps its space and both later signs. Ints out of
    // range stop at the 32-bit limits, while floats that overflow or are not numbers become 0. Two
    // texts need a second "^": "A^^" gives two empty ones, "A^a" is broken. An empty name before a
    // separator is still accepted.
    const ActionParseCase cases[] = {
        {"FE.KillMenu", true, ZNFE_ActionForm::Plain, "FE.KillMenu", 0, 0.0f, "", ""},
        {"A#5$x", true, ZNFE_ActionForm::Int, "A", 5, 0.0f, "", ""},
        {"A#  -12xyz", true, ZNFE_ActionForm::Int, "A", -12, 0.0f, "", ""},
        {"A#", true, ZNFE_ActionForm::Int, "A", 0, 0.0f, "", ""},
        {"A#99999999999999999999", true, ZNFE_ActionForm::Int, "A", 2147483647, 0.0f, "", ""},
        {"A#-99999999999999999999", true, ZNFE_ActionForm::Int, "A", -2147483647 - 1, 0.0f, "", ""},
        {"A$", true, ZNFE_ActionForm::Text, "A", 0, 0.0f, "", ""},
        {"A$ two words#^", true, ZNFE_ActionForm::Text, "A", 0, 0.0f, " two words#^", ""},
        {"A%0.5", true, ZNFE_ActionForm::Float, "A", 0, 0.5f, "", ""},
        {"A%abc", true, ZNFE_ActionForm::Float, "A", 0, 0.0f, "", ""},
        {"A%1e999", true, ZNFE_ActionForm::Float, "A", 0, 0.0f, "", ""},
        {"A%nan", true, ZNFE_ActionForm::Float, "A", 0, 0.0f, "", ""},
        {"A^a^b^c", true, ZNFE_ActionForm::TwoTexts, "A", 0, 0.0f, "a", "b^c"},
        {"A^^", true, ZNFE_ActionForm::TwoTexts, "A", 0, 0.0f, "", ""},
        {"A^a", false, ZNFE_ActionForm::Plain, "", 0, 0.0f, "", ""},
        {"#7", true, ZNFE_ActionForm::Int, "", 7, 0.0f, "", ""},
        {"", false, ZNFE_ActionForm::Plain, "", 0, 0.0f, "", ""},
    };
    for (const ActionParseCase& c : cases) {
        // Made anew for each case, so nothing parsed earlier can satisfy a check.
        ZNFE_ParsedAction parsed;
        EXPECT_EQ(ZNFE_ParseAction(c.Action, &parsed), c.Posts) << c.Action;
        // For a broken action only the result is checked, not what the parser left in parsed.
        if (!c.Posts)
            continue;
        EXPECT_EQ(parsed.Form, c.Form) << c.Action;
        EXPECT_EQ(parsed.Name, c.Name) << c.Action;
        EXPECT_EQ(parsed.Int, c.Int) << c.Action;
        EXPECT_FLOAT_EQ(parsed.Float, c.Float) << c.Action;
        EXPECT_EQ(parsed.First, c.First) << c.Action;
        EXPECT_EQ(parsed.Second, c.Second) << c.Action;
    }
    ZNFE_ParsedAction parsed;
    EXPECT_FALSE(ZNFE_ParseAction(nullptr, &parsed));
}

class ActionPostTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // The recorder turns this to 1 on the first FE.KillMenu, so a later FE.ChangeMenu without
        // text would note 1.
        AddValue("A.Seen", int32_t(0));
        m_Recorder = static_cast<ActionRecorder*>(ActionRecorder::sClass.CreateInstance());
        // Adding comes before Listen because the task needs to be initialised first.
        ASSERT_NE(m_Tasks->AddTask(m_Recorder.Get()), kNoTask);
        m_Recorder->Listen();
    }
    void TearDown() override
    {
        // Drops the fixture's reference while the flow is still up.
        m_Recorder.Reset();
        FlowTest::TearDown();
    }
    ZefPtr<ActionRecorder> m_Recorder;
};

TEST_F(ActionPostTest, AListIsDeliveredInOrderWithEachPayload)
{
    // Nine actions, six notes. The last three leave none: one lacks its second text, one is empty
    // and one names a message the recorder does not listen for. They do not stop the list or turn
    // its result false.
    const XString actions[] = {XString("FE.ChangeMenu"),      XString("FE.KillMenu#-4"),
                               XString("FE.KillMenu%2.5"),    XString("FE.KillMenu"),
                               XString("FE.ChangeMenu$Menu"), XString("ZNMsg.AddItem^It^M^x"),
                               XString("ZNMsg.AddItem^one"),  XString(""),
                               XString("No.Such.Message#1")};
    EXPECT_TRUE(ZNFE_PostActionMessages(actions, sizeof(actions) / sizeof(actions[0]), nullptr));
    // The first entry reads 0 because no FE.KillMenu has been handled yet. std::to_string writes
    // six decimals, hence "2.500000", and the second text keeps its own "^".
    const std::vector<std::string> expected = {"change:0", "int:-4",    "float:2.500000",
                                               "plain",    "text:Menu", "two:It|M^x"};
    EXPECT_EQ(m_Recorder->m_Heard, expected);
    EXPECT_FALSE(ZNFE_PostActionMessage("", nullptr));
    EXPECT_FALSE(ZNFE_PostActionMessage(nullptr, nullptr));
    // The result is true although this form lacks its second text and posts nothing, so true does
    // not prove that a message went out. Null, an empty string and a list of only empty strings
    // give false.
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.AddItem^only", nullptr));
    const XString empty[] = {XString("")};
    EXPECT_FALSE(ZNFE_PostActionMessages(empty, 1, nullptr));
}

TEST_F(ActionPostTest, AnOverlongListPostsItsFirstTwenty)
{
    // Five more than the limit, so an uncut list would show up in the count.
    std::vector<XString> actions(kZNFE_MaxActionsPerList + 5, XString("FE.KillMenu"));
    ErrorReportCapture errors;
    // Cutting the list short still counts as success.
    EXPECT_TRUE(ZNFE_PostActionMessages(actions.data(), actions.size(), nullptr));
    EXPECT_EQ(m_Recorder->m_Heard.size(), kZNFE_MaxActionsPerList);
}

} // namespace
