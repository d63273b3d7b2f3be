// The screen wipe: a request plays the wipe's clip after five quiet updates, one
// "TransitionComplete" follows the clip's end and the mesh goes an update later; without a wipe
// to play the completion comes at once. Every request draws once from the graphics generator.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/engine/resources/MeshTestSupport.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/TransitionService.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/shaders/XSimpleShader.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;

class TransitionServiceTest : public FlowTest
{
protected:
    static constexpr float kClipSeconds = 0.3f;

    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Completions = Noter({"TransitionComplete"});
    }
    void TearDown() override
    {
        m_Service.Reset();
        FlowTest::TearDown();
    }
    // The wipe mesh in the data folder, with the clips given, and its section loaded.
    void LoadWipe(const char* closing = "Circle_In", const char* opening = "Circle_Out")
    {
        ZefPtr<XGroup> body = New<XGroup>();
        ZefPtr<XGroup> ring = MovedGroup(body.Get(), "ring", {0.0f, 0.0f, 0.0f});
        EXPECT_TRUE(ZefSucceeded(
            ring->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(kVertexColours).Get(), "wipe").Get())));
        ZefPtr<XGraphSet> set =
            MeshGraphSet(body.Get(), MoveClips("ring", kClipSeconds, closing, opening, kClipSeconds).Get());
        ASSERT_EQ(ZefSaveObject(Path("Transitions.zef").c_str(), set.Get()), S_OK);
        // The permanent section also holds the particle sprite sheet, the rain's splashes, the
        // chat's telephone, the front end's mouse pointer and busy pointer, its level picture and
        // the menus' depth-clear quad, and the language question's flag.
        WriteTga("ParticlePuff.tga", 64, 64);
        WriteTga("RainSplash.tga", 32, 32);
        WriteTga("Chat_Indicator.tga", 64, 32);
        WriteTga("FE_Mouse.tga", 32, 32);
        WriteTga("UK.tga", 32, 16);
        WriteTga("Land_Changing.tga", 128, 32);
        WriteTga("FE_TempMission.tga", 128, 64);
        WriteTga("HUD_Bar.tga", 16, 16);
        // And the landscape picker's preview models, one for each kind of piece.
        for (const char* kind : {"stone", "sand", "wood", "rock", "green", "steel"}) {
            const std::string name = std::string("preview_") + kind + ".zef";
            ASSERT_EQ(ZefSaveObject(Path(name.c_str()).c_str(), MeshGraphSet(New<XGroup>().Get()).Get()), S_OK);
        }
        ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
        ASSERT_EQ(Resources()->LoadSection(46), S_OK);
    }
    void StartService()
    {
        m_Service = static_cast<TransitionService*>(TransitionService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
    }
    // One 20 ms update of the service with the clips advanced as a frame does.
    void Tick()
    {
        if (m_Resources != nullptr) {
            EXPECT_TRUE(ZefSucceeded(m_Resources->Update(0.02f)));
        }
        EXPECT_EQ(m_Service->Update(0), TransitionService::kUpdateMs);
    }
    size_t Completions() const { return m_Completions->Count("TransitionComplete"); }

    ZefPtr<TransitionService> m_Service;
    MessageNoter* m_Completions = nullptr;
};

TEST_F(TransitionServiceTest, AFadeCompletesOnceWhenItsClipEndsAndTheWipeGoesAnUpdateLater)
{
    LoadWipe();
    StartService();
    EXPECT_FALSE(m_Service->HasMesh());
    ASSERT_TRUE(Broadcast("TransitionFadeDown"));
    ASSERT_TRUE(m_Service->HasMesh());
    EXPECT_GE(m_Service->GetClipHandle(), 0);
    EXPECT_EQ(m_Service->GetStartCountdown(), TransitionService::kStartCountdown);
    for (int i = 0; i < TransitionService::kStartCountdown; ++i)
        Tick();
    EXPECT_EQ(m_Service->GetStartCountdown(), 0);
    EXPECT_EQ(Completions(), 0u);
    int updates = 0;
    while (Completions() == 0 && updates < 100) {
        Tick();
        ++updates;
    }
    ASSERT_EQ(Completions(), 1u);
    // The closed wipe stays for the update that reported it ...
    EXPECT_TRUE(m_Service->HasMesh());
    Tick();
    // ... and goes with the next.
    EXPECT_FALSE(m_Service->HasMesh());
    EXPECT_EQ(m_Service->GetClipHandle(), 0);
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(Completions(), 1u);

    // The opening wipe the same way: one completion per clip.
    Broadcast("TransitionFadeUp");
    for (int i = 0; i < 40; ++i)
        Tick();
    EXPECT_EQ(Completions(), 2u);
    EXPECT_FALSE(m_Service->HasMesh());
}

TEST_F(TransitionServiceTest, ARequestDuringAWipeRestartsTheCountdownOnTheSameMesh)
{
    LoadWipe();
    StartService();
    Broadcast("TransitionFadeDown");
    for (int i = 0; i < TransitionService::kStartCountdown + 2; ++i)
        Tick();
    const XGraphicalInstanceCore* first = m_Service->GetMesh();
    ASSERT_NE(first, nullptr);
    Broadcast("TransitionFadeDown");
    EXPECT_EQ(m_Service->GetStartCountdown(), TransitionService::kStartCountdown);
    EXPECT_EQ(m_Service->GetMesh(), first);
    for (int i = 0; i < 40; ++i)
        Tick();
    EXPECT_EQ(Completions(), 1u);
}

TEST_F(TransitionServiceTest, TheWipeGrowsWithAShrunkHud)
{
    LoadWipe();
    struct Case
    {
        float Shrink;
        float Scale;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 1.0625f}, Case{1.0f, 1.125f}}) {
        GetAppData()->ShrinkHud = c.Shrink;
        StartService();
        Broadcast("TransitionFadeUp");
        ASSERT_NE(m_Service->GetMesh(), nullptr);
        const float* scale = m_Service->GetMesh()->GetScale();
        EXPECT_EQ(scale[0], c.Scale) << c.Shrink;
        EXPECT_EQ(scale[1], c.Scale) << c.Shrink;
        EXPECT_EQ(scale[2], 1.0f) << c.Shrink;
        EXPECT_TRUE(ZefSucceeded(m_Service->RemoveTask()));
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
    }
}

TEST_F(TransitionServiceTest, WithoutAWipeToPlayTheCompletionComesAtOnce)
{
    struct Case
    {
        const char* Name;
        bool LoadMesh;
        const char* Closing;
    };
    const Case cases[] = {
        {"no wipe mesh in the data", false, "Circle_In"},
        {"a wipe without the closing clip", true, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.LoadMesh)
            LoadWipe(c.Closing, "Circle_Out");
        StartService();
        const size_t before = Completions();
        ZefGraphicsRandomSeed(99);
        ZefGraphicsRandom();
        const uint32_t second = ZefGraphicsRandom();
        ZefGraphicsRandomSeed(99);
        ErrorReportCapture errors;
        Broadcast("TransitionFadeDown");
        EXPECT_EQ(Completions(), before + 1); // during the request
        // The request drew once from the graphics generator.
        EXPECT_EQ(ZefGraphicsRandom(), second);
        for (int i = 0; i < 20; ++i)
            Tick();
        EXPECT_EQ(Completions(), before + 1);
        EXPECT_FALSE(m_Service->HasMesh());
        EXPECT_TRUE(ZefSucceeded(m_Service->RemoveTask()));
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
    }
}

TEST_F(TransitionServiceTest, KillRemovesTheService)
{
    StartService();
    const TaskId id = m_Service->GetTaskId();
    ASSERT_NE(m_Tasks->GetTask(id), nullptr);
    Broadcast("TransitionKill");
    EXPECT_EQ(m_Tasks->GetTask(id), nullptr);
    // Requests reach no one now.
    Broadcast("TransitionFadeDown");
    EXPECT_EQ(Completions(), 0u);
}

TEST_F(TransitionServiceTest, TheWipeDrawsOverWhateverTheDepthBufferHolds)
{
    LoadWipe();
    auto* descriptor = static_cast<XMeshDescriptor*>(
        static_cast<XBaseResourceDescriptor*>(Resources()->FindResource("TransitionMesh")));
    ASSERT_NE(descriptor, nullptr);
    auto* shape = static_cast<XShape*>(XSearchAction::FindNode(descriptor->GetGeometryGraph(), "wipe"));
    ASSERT_NE(shape, nullptr);
    auto* shader = static_cast<XSimpleShader*>(shape->m_Shader);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_Attributes.GetCount(), 1u);
    auto* depth = static_cast<XDepthTest*>(shader->m_Attributes[0]);
    ASSERT_TRUE(depth->GetClass()->IsDerivedFrom(&XDepthTest::sClass));
    EXPECT_TRUE(depth->m_Enable);
    EXPECT_EQ(depth->m_CompareFunction, uint32_t(kCompareFunctionAlways));
    EXPECT_EQ(TransitionService::OnMeshLoaded(nullptr), S_OK);
}

} // namespace
