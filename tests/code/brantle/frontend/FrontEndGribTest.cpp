// The front-end Grib's accessories: references resolve through one text value and an offset set
// number, a hat can forbid glasses and moustache, a mesh is made again only when what is worn
// changes, wrong kinds are logged and leave the slot alone, a gloves change makes the Grib look
// at its hands, and every Grib gets its own actor name.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/frontend/ZNFE_GribEntity.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

template <class Record> ZefPtr<Record> GribTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class FrontEndGribTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        for (const char* name : {"ZNFE.HatName", "ZNFE.GlassesName", "ZNFE.GlovesName", "ZNFE.TashName", "ZND.TempHat"})
            AddValue(name, "");
        AddValue("FETXT.None", "None");
        AddValue("FETXT.TopHat", "Top hat");
        AddAccessory("Hat.Top", kAttachmentHat, "M.TopHat", 4, true, true, true, "FETXT.TopHat");
        AddAccessory("Hat.Helmet", kAttachmentPartialHat, "M.Helmet", 1, false, false, false, "");
        AddAccessory("Glasses.Round", kAttachmentGlasses, "M.Round", 1, true, true, true, "");
        AddAccessory("Tash.Walrus", kAttachmentMustache, "M.Walrus", 1, true, true, true, "");
        AddAccessory("Gloves.Red", kAttachmentGloves, "M.RedGloves", 0, true, true, true, "");
        AddAccessory("Gloves.Blue", kAttachmentGloves, "M.BlueGloves", 0, true, true, true, "");
        m_Grib = GribTestRecord<ZNFE_GribDesc>();
    }
    void AddAccessory(const char* name, AttachmentTypeEnum type, const char* mesh, uint32_t sets, bool glasses,
                      bool tash, bool eyebrow, const char* text)
    {
        ZefPtr<ZNFE_GribAttachments> record = GribTestRecord<ZNFE_GribAttachments>();
        record->m_Type = type;
        record->m_MeshID = XString(mesh);
        record->m_MeshTextNameID = XString(text);
        record->m_Glasses = glasses;
        record->m_Tash = tash;
        record->m_Eyebrow = eyebrow;
        for (uint32_t i = 0; i < sets; ++i) {
            ZefPtr<ZNFE_AttachmentOffsets> offsets = GribTestRecord<ZNFE_AttachmentOffsets>();
            offsets->m_PositionOffset = XVector3{float(i), 0.0f, 0.0f};
            (void)record->m_Offsets.Append(offsets.Get());
        }
        m_Records.push_back(record);
        AddValue<XContainer*>(name, record.Get());
    }
    ZNFE_GribEntity& Make()
    {
        m_Entities.push_back(std::make_unique<ZNFE_GribEntity>());
        m_Entities.back()->SetDescription(m_Grib.Get());
        m_Entities.back()->Initialise();
        return *m_Entities.back();
    }
    std::string Text(const char* name)
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK);
        return text != nullptr ? text : "";
    }

    ZefPtr<ZNFE_GribDesc> m_Grib;
    std::vector<ZefPtr<ZNFE_GribAttachments>> m_Records;
    std::vector<std::unique_ptr<ZNFE_GribEntity>> m_Entities;
};

TEST_F(FrontEndGribTest, ReferencesResolveThroughOneTextValue)
{
    AddValue("Ref.Plain", "Hat.Top");
    AddValue("Ref.Numbered", "Hat.Top:2");
    AddValue("Ref.Twice", "Ref.Plain");
    struct RefCase
    {
        const char* Reference;
        bool Accepted;
        const char* Name;
        int32_t Set;
    };
    const RefCase cases[] = {
        {"", true, "", 0},
        {"Hat.Top", true, "Hat.Top", 0},
        {"Hat.Top:3", true, "Hat.Top", 3},
        {"Ref.Plain", true, "Hat.Top", 0},
        {"Ref.Plain:1", true, "Hat.Top", 1},    // the value has no number: the reference's stays
        {"Ref.Numbered:1", true, "Hat.Top", 2}, // the number found last wins
        {"Ref.Twice", false, "Ref.Plain", 0},   // one level of indirection only
        {"Hat.Top:-4", true, "Hat.Top", 0},
        {"FETXT.None", false, "None", 0},
        {"No.Such", false, "No.Such", 0},
    };
    for (const RefCase& c : cases) {
        std::string name;
        int32_t set = -1;
        EXPECT_EQ(ZNFE_GribEntity::ResolveAttachment(c.Reference, &name, &set), c.Accepted) << c.Reference;
        EXPECT_EQ(name, c.Name) << c.Reference;
        EXPECT_EQ(set, c.Set) << c.Reference;
    }
}

TEST_F(FrontEndGribTest, AHatDecidesWhatElseIsWornAndMeshesAreMadeOnlyOnChange)
{
    m_Grib->m_Hat = XString("ZND.TempHat");
    m_Grib->m_Glasses = XString("Glasses.Round");
    m_Grib->m_Tash = XString("Tash.Walrus");
    ASSERT_EQ(ZNSetDataString("ZND.TempHat", "Hat.Top:2"), S_OK);
    ZNFE_GribEntity& grib = Make();
    EXPECT_EQ(grib.GetHat().Mesh, "M.TopHat");
    EXPECT_FLOAT_EQ(grib.GetHat().Position.x, 2.0f);
    EXPECT_EQ(grib.GetGlasses().Mesh, "M.Round");
    EXPECT_EQ(grib.GetTash().Mesh, "M.Walrus");
    EXPECT_EQ(Text("ZNFE.HatName"), "Top hat");
    EXPECT_EQ(Text("ZNFE.GlassesName"), "None");
    EXPECT_FLOAT_EQ(grib.GetEyebrowWeight(), 0.0f);
    // Ready twice with nothing changed: nothing is made again.
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetHat().Made, 1u);
    EXPECT_EQ(grib.GetGlasses().Made, 1u);
    // Only the offset set changes: the hat is made again.
    ASSERT_EQ(ZNSetDataString("ZND.TempHat", "Hat.Top:3"), S_OK);
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetHat().Made, 2u);
    EXPECT_FLOAT_EQ(grib.GetHat().Position.x, 3.0f);
    // A set the record lacks falls back to no offsets.
    ASSERT_EQ(ZNSetDataString("ZND.TempHat", "Hat.Top:9"), S_OK);
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetHat().Made, 3u);
    EXPECT_FLOAT_EQ(grib.GetHat().Position.x, 0.0f);
    // A helmet forbids glasses, moustache and eyebrows; a hat that allows them puts them back.
    ASSERT_EQ(ZNSetDataString("ZND.TempHat", "Hat.Helmet"), S_OK);
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetGlasses().Mesh, "");
    EXPECT_EQ(grib.GetTash().Mesh, "");
    EXPECT_FLOAT_EQ(grib.GetEyebrowWeight(), 1.0f);
    ASSERT_EQ(ZNSetDataString("ZND.TempHat", "Hat.Top"), S_OK);
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetGlasses().Mesh, "M.Round");
    EXPECT_EQ(grib.GetTash().Mesh, "M.Walrus");
    // Other texts change nothing; nothing resolved takes the hat off.
    ASSERT_EQ(ZNSetDataString("ZND.TempHat", ""), S_OK);
    grib.OnGribControl("SomethingElse");
    EXPECT_EQ(grib.GetHat().Mesh, "M.TopHat");
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetHat().Mesh, "");
    EXPECT_EQ(Text("ZNFE.HatName"), "None");
}

TEST_F(FrontEndGribTest, AccessoriesOfTheWrongKindAreLoggedAndLeaveTheSlotAlone)
{
    m_Grib->m_Hat = XString("Hat.Top");
    m_Grib->m_Glasses = XString("Glasses.Round");
    ZNFE_GribEntity& grib = Make();
    struct KindCase
    {
        const char* Slot;
        const char* Reference;
        const char* Log;
    };
    const KindCase cases[] = {{"Hat", "Glasses.Round", "Error: 'Glasses.Round' is not a hat\n"},
                              {"Glasses", "Tash.Walrus", "Error: 'Tash.Walrus' is not glasses \n"},
                              {"Tash", "Hat.Top", "Error: 'Hat.Top' is not a Tash \n"},
                              {"Gloves", "Hat.Top", "Error: 'Hat.Top' is not Gloves \n"}};
    for (const KindCase& c : cases) {
        std::string slot = c.Slot;
        XString* field = slot == "Hat" ? &m_Grib->m_Hat
                                       : (slot == "Glasses" ? &m_Grib->m_Glasses
                                                            : (slot == "Tash" ? &m_Grib->m_Tash : &m_Grib->m_Gloves));
        const XString kept = *field;
        *field = XString(c.Reference);
        InfoLogCapture errors(kZefLogError);
        grib.OnGribControl("AttachmentsReady");
        EXPECT_EQ(errors.Text(), c.Log) << c.Slot;
        *field = kept;
    }
    EXPECT_EQ(grib.GetHat().Mesh, "M.TopHat");
    EXPECT_EQ(grib.GetHat().Made, 1u);
    EXPECT_EQ(grib.GetGlasses().Made, 1u);
}

TEST_F(FrontEndGribTest, AGlovesChangeMakesTheGribLookAtItsHandsWhenIdle)
{
    m_Grib->m_Gloves = XString("Gloves.Red");
    ZNFE_GribEntity& grib = Make();
    EXPECT_EQ(grib.GetGloves(), "M.RedGloves");
    EXPECT_EQ(grib.GetActorAnim(), "InspectHands");
    EXPECT_EQ(grib.GetHandInspections(), 1u);
    // Unchanged gloves: no look.
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetHandInspections(), 1u);
    // While an animation plays the change is made without the look.
    m_Grib->m_Gloves = XString("Gloves.Blue");
    grib.SetAnimPlaying(true);
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetGloves(), "M.BlueGloves");
    EXPECT_EQ(grib.GetHandInspections(), 1u);
    // Bare hands again, idle: a look.
    m_Grib->m_Gloves = XString("");
    grib.SetAnimPlaying(false);
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetGloves(), "");
    EXPECT_EQ(grib.GetHandInspections(), 2u);
}

TEST_F(FrontEndGribTest, TwoGribsGetDistinctActorNamesAndOnlyAModelIsHit)
{
    ZNFE_GribEntity& first = Make();
    ZNFE_GribEntity& second = Make();
    EXPECT_NE(first.GetActorName(), second.GetActorName());
    EXPECT_EQ(first.GetActorName().rfind("FrontendGrib", 0), 0u);
    m_Grib->m_Scale = XVector3{5.0f, 40.0f, 1.0f};
    EXPECT_TRUE(first.HitTest(19.0f, 39.0f)); // at least 20 wide
    EXPECT_FALSE(first.HitTest(21.0f, 0.0f));
    first.Shutdown();
    EXPECT_FALSE(first.HitTest(0.0f, 0.0f));
    EXPECT_TRUE(first.IsA("ZNFE_GribEntity"));
    TaskMessage message{uint16_t(0)};
    EXPECT_EQ(second.HandleInput(&message), 1);
}

// With the scene manager's actors the Grib behaves: moods, animations and looks asked through
// its values, the mouse, the idle actions.
class FrontEndGribBehaviourTest : public FrontEndGribTest
{
protected:
    void SetUp() override
    {
        FrontEndGribTest::SetUp();
        m_Scenes = ZefPtr<ZNSceneManagerService>(
            static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Scenes.Get()), kNoTask);
        AddValue("ZND.GribMood", "");
        AddValue("ZND.GribAnim", "");
        static const float origin[3] = {0.0f, 0.0f, 0.0f};
        AddValue<const float*>("ZND.GribLook", origin);
        m_Grib->m_Position = XVector3{100.0f, 50.0f, 0.0f};
        m_Grib->m_Scale = XVector3{60.0f, 60.0f, 1.0f};
    }
    void TearDown() override
    {
        m_Entities.clear();
        m_Scenes.Reset();
        FrontEndGribTest::TearDown();
    }
    GribActor& ActorOf(uint8_t slot)
    {
        GribActor* actor = m_Scenes->GetActor(slot);
        EXPECT_NE(actor, nullptr);
        static GribActor none;
        return actor != nullptr ? *actor : none;
    }
    // Frames of 100 ms from the given time; the time after them.
    uint32_t Run(ZNFE_GribEntity& grib, uint32_t time, uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i, time += 100)
            grib.Update(time);
        return time;
    }

    ZefPtr<ZNSceneManagerService> m_Scenes;
};

TEST_F(FrontEndGribBehaviourTest, ValuesAskForMoodsAnimationsAndLooks)
{
    m_Grib->m_Mood = XString("ZND.GribMood");
    m_Grib->m_Anim = XString("ZND.GribAnim");
    m_Grib->m_Interest = XString("ZND.GribLook");
    ZNFE_GribEntity& grib = Make();
    GribActor& actor = ActorOf(grib.GetMainActor());
    EXPECT_EQ(std::string(grib.GetMood().c_str()), "Happy");
    EXPECT_EQ(std::string(actor.Face.c_str()), "Happy");
    EXPECT_FLOAT_EQ(grib.GetMoodHold(), 0.3f * 1100.0f);
    struct HookCase
    {
        const char* Value;
        const char* Written;
        const char* Mood; // what the Grib shows after the write
        const char* Anim;
    };
    const HookCase cases[] = {
        {"ZND.GribMood", "Sad", "Happy", ""},      // the mood hold refuses it
        {"ZND.GribAnim", "Wave", "Happy", "Wave"}, // animations need no hold
        {"ZND.GribMood", "Sad", "Sad", "Wave"},    // the hold ran out below
        {"ZND.GribMood", "", "Sad", "Wave"},       // an empty request asks nothing
    };
    uint32_t time = 1000;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const HookCase& c = cases[i];
        if (i == 2)
            time = Run(grib, time, 5); // 400 ms: the hold is over
        ASSERT_EQ(ZNSetDataString(c.Value, c.Written), S_OK);
        EXPECT_EQ(std::string(grib.GetMood().c_str()), c.Mood) << i;
        EXPECT_EQ(std::string(grib.GetAnim().c_str()), c.Anim) << i;
        EXPECT_EQ(Text(c.Value), "") << i; // a request is taken once
    }
    EXPECT_EQ(std::string(actor.Face.c_str()), "Sad");
    EXPECT_EQ(std::string(actor.Expression.c_str()), "Wave");

    // A look target that moved more than 50 units is looked at through the other look actor.
    const int32_t toggle = grib.GetLookToggle();
    ASSERT_EQ(ZNSetDataVector("ZND.GribLook", XVector3{80.0f, 10.0f, 5.0f}), S_OK);
    const uint8_t look = grib.GetLookActor(toggle ^ 1);
    EXPECT_EQ(grib.GetLookToggle(), toggle ^ 1);
    EXPECT_EQ(ActorOf(look).Position, (XVector3{80.0f, 10.0f, ZNFE_GribEntity::kLookDepth}));
    EXPECT_EQ(actor.LookAtTarget, int8_t(look));
    EXPECT_EQ(actor.GestureTarget, int8_t(look));
    EXPECT_GE(grib.GetIdleTimer(), 5000);
    EXPECT_LT(grib.GetIdleTimer(), 10000);
    // A small move only moves the look actor.
    ASSERT_EQ(ZNSetDataVector("ZND.GribLook", XVector3{90.0f, 10.0f, 5.0f}), S_OK);
    EXPECT_EQ(grib.GetLookToggle(), toggle ^ 1);
    EXPECT_EQ(ActorOf(look).Position, (XVector3{90.0f, 10.0f, ZNFE_GribEntity::kLookDepth}));
}

TEST_F(FrontEndGribBehaviourTest, TheMouseIsFollowedAndAnnoysNearTheMiddle)
{
    ZNFE_GribEntity& grib = Make();
    ASSERT_NE(grib.GetMouseActor(), kNoActorSlot);
    GribActor& actor = ActorOf(grib.GetMainActor());
    EXPECT_EQ(actor.LookAtTarget, kActorTargetNone);
    uint32_t time = Run(grib, 1000, 5); // the first mood's hold runs out
    struct MouseCase
    {
        float X, Y;
        bool Follows;
        const char* Mood;
    };
    const MouseCase cases[] = {
        {300.7f, 200.2f, true, "Happy"},
        {300.2f, 200.9f, false, "Happy"}, // the same whole position
        {110.0f, 60.0f, true, "Angry"},   // within half the Grib's width of its middle
        {131.0f, 50.0f, true, "Angry"},   // the hold keeps the mood a while
    };
    for (const MouseCase& c : cases) {
        EXPECT_EQ(grib.FollowMouseTo(c.X, c.Y), c.Follows) << c.X;
        EXPECT_EQ(std::string(grib.GetMood().c_str()), c.Mood) << c.X;
    }
    EXPECT_EQ(ActorOf(grib.GetMouseActor()).Position, (XVector3{131.0f, 50.0f, ZNFE_GribEntity::kLookDepth}));
    EXPECT_EQ(actor.LookAtTarget, int8_t(grib.GetMouseActor()));
    EXPECT_GE(grib.GetMouseHold(), 3000.0f);
    EXPECT_LT(grib.GetMouseHold(), 6000.0f);
    // The mouse rests: once the hold is over the Grib looks away again, happy.
    time = Run(grib, time, 61);
    EXPECT_EQ(grib.GetMouseHold(), 0.0f);
    EXPECT_EQ(actor.LookAtTarget, int8_t(grib.GetLookActor(grib.GetLookToggle())));
    EXPECT_EQ(std::string(grib.GetMood().c_str()), "Happy");
    // A long frame counts as 100 ms.
    ASSERT_TRUE(grib.FollowMouseTo(0.0f, 0.0f));
    const float hold = grib.GetMouseHold();
    grib.Update(time + 5000);
    EXPECT_FLOAT_EQ(grib.GetMouseHold(), hold - 100.0f);

    // Every actor goes back at shut-down.
    const uint8_t slots[] = {grib.GetMainActor(), grib.GetLookActor(0), grib.GetLookActor(1), grib.GetMouseActor()};
    grib.Shutdown();
    for (uint8_t slot : slots)
        EXPECT_FALSE(m_Scenes->IsUsed(slot)) << int(slot);
}

TEST_F(FrontEndGribBehaviourTest, WithoutInterestNoMouseIsFollowed)
{
    m_Grib->m_Interest = XString("NONE");
    ZNFE_GribEntity& grib = Make();
    EXPECT_TRUE(grib.IsMouseOff());
    EXPECT_EQ(grib.GetMouseActor(), kNoActorSlot);
    EXPECT_FALSE(grib.FollowMouseTo(10.0f, 10.0f));
    EXPECT_EQ(grib.GetMouseHold(), 0.0f);
}

TEST_F(FrontEndGribBehaviourTest, IdleTheGribLooksAheadThenPlaysAnotherAnimationEachTime)
{
    m_Grib->m_Interest = XString("NONE");
    XString* anims = m_Grib->m_RandomAnims.Edit(3);
    ASSERT_NE(anims, nullptr);
    anims[0] = "Yawn";
    anims[1] = "Stretch";
    anims[2] = "Scratch";
    ZNFE_GribEntity& grib = Make();
    GribActor& actor = ActorOf(grib.GetMainActor());
    uint32_t time = Run(grib, 1000, 5); // the first mood's hold runs out: a look ahead
    EXPECT_TRUE(grib.IsLookingAhead());
    const uint8_t ahead = grib.GetLookActor(grib.GetLookToggle());
    EXPECT_EQ(ActorOf(ahead).Position, (XVector3{100.0f, 50.0f, ZNFE_GribEntity::kAheadDepth}));
    EXPECT_EQ(actor.LookAtTarget, int8_t(ahead));
    const int32_t timer = grib.GetIdleTimer();
    EXPECT_GT(timer, 4000);
    EXPECT_LE(timer, 9000);
    // Nothing happens before the timer runs out.
    time = Run(grib, time, uint32_t(timer / 100) - 1);
    EXPECT_TRUE(grib.IsLookingAhead());
    EXPECT_EQ(std::string(grib.GetAnim().c_str()), "");
    int32_t last = -1;
    for (int round = 0; round < 6; ++round) {
        // Run out the timer: an animation, never the one before; then the next look ahead.
        for (int i = 0; i < 200 && grib.IsLookingAhead(); ++i)
            time = Run(grib, time, 1);
        ASSERT_FALSE(grib.IsLookingAhead()) << round;
        EXPECT_NE(grib.GetLastRandomAnim(), last) << round;
        last = grib.GetLastRandomAnim();
        ASSERT_GE(last, 0);
        EXPECT_EQ(std::string(grib.GetAnim().c_str()), anims[last].c_str());
        for (int i = 0; i < 200 && !grib.IsLookingAhead(); ++i)
            time = Run(grib, time, 1);
        ASSERT_TRUE(grib.IsLookingAhead()) << round;
    }
}

TEST_F(FrontEndGribBehaviourTest, WithItsModelMoodsAndGlovesWaitForTheRigsAnimation)
{
    GribModelResources models({{"M.RedGloves", "kqgrib.zef", 47, 8}});
    m_Grib->m_Interest = XString("NONE");
    m_Grib->m_Gloves = XString("");
    ZNFE_GribEntity& grib = Make();
    ASSERT_NE(grib.GetModel(), nullptr);
    EXPECT_FLOAT_EQ(grib.GetModel()->GetScale()[0], m_Grib->m_Scale.x * 0.07f);
    uint32_t time = 1000;
    auto frame = [&] {
        (void)models.Get()->Update(0.1f);
        grib.Update(time);
        time += 100;
    };
    for (int i = 0; i < 5; ++i)
        frame();
    // "Jump" lasts 0.8 s: while the rig plays it no mood, animation or hand inspection starts.
    ASSERT_TRUE(grib.PlayAnim("Jump"));
    frame();
    EXPECT_FALSE(grib.SetMood("Sad"));
    EXPECT_FALSE(grib.PlayAnim("Walk"));
    m_Grib->m_Gloves = XString("Gloves.Red");
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetGloves(), "M.RedGloves");
    EXPECT_EQ(grib.GetHandInspections(), 0u);
    for (int i = 0; i < 12; ++i)
        frame();
    EXPECT_FALSE(grib.IsAnimPlaying());
    EXPECT_TRUE(grib.SetMood("Sad"));
    // Bare hands again once it is idle: the Grib looks at them.
    m_Grib->m_Gloves = XString("");
    grib.OnGribControl("AttachmentsReady");
    EXPECT_EQ(grib.GetHandInspections(), 1u);
    grib.Shutdown();
    EXPECT_EQ(grib.GetModel(), nullptr);
}

} // namespace
