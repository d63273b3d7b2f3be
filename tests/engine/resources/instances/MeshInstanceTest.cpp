// Mesh instances: sharing the resource's graph or copying only what differs, clips played by
// name with their speed and registration, clip lengths, selector groups, constant colours,
// lights, node matrices and private textures.
#include "tests/engine/resources/MeshResourceTestSupport.h"
#include "tests/engine/resources/image/TgaTestSupport.h"

#include "engine/resources/instances/XMeshInstance.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

namespace {

using namespace meshtest;

// A body with an arm moved up by 5 holding a white triangle.
ZefPtr<XGroup> Body()
{
    ZefPtr<XGroup> body = New<XGroup>();
    ZefPtr<XGroup> arm = MovedGroup(body.Get(), "arm", {0.0f, 5.0f, 0.0f});
    ZefPtr<XSimpleShader> shader = New<XSimpleShader>();
    // EXPECT is used here because gtest's ASSERT macros return from the function without a value
    // and so do not compile in one that returns a ZefPtr; a failed AddChild is reported and the
    // body is still returned.
    EXPECT_EQ(arm->AddChild(ShapeOf(shader.Get(), Triangle(kVertexColours).Get(), "hand").Get()), S_OK);
    return body;
}

// Fixture that writes a graph to a file, registers it as a mesh resource and hands out instances
// of it. Tests work with raw pointers; the references that keep those instances alive sit in
// m_Held until a test clears it or TearDown runs.
class MeshInstanceTest : public MeshResourceTest
{
protected:
    // Registers and loads a mesh of the body (with clips when asked) under the name.
    XMeshDescriptor* Load(const char* name, uint16_t flags, bool clips = false, XGroup* body = nullptr)
    {
        ZefPtr<XGroup> model = body != nullptr ? ZefPtr<XGroup>(body) : Body();
        const std::string file = std::string(name) + ".zef";
        // The clips target the node called arm, the same name that Body() gives its moved group.
        Save(file, MeshGraphSet(model.Get(), clips ? MoveClips("arm").Get() : nullptr).Get());
        XMeshDescriptor* mesh = Register(name, file.c_str(), flags);
        bool loaded = false;
        EXPECT_EQ(Grm->IsSectionLoaded(kSection, &loaded), S_OK);
        // The first call in a test loads the whole section, which brings in the mesh just
        // registered. A later call finds the section already loaded, so its mesh has to be loaded
        // by hand, Load before PostLoad. That is the path of the second mesh in tests that load
        // two, such as Lamp and then Stone.
        if (loaded) {
            EXPECT_EQ(mesh->Load(), S_OK);
            EXPECT_EQ(mesh->PostLoad(), S_OK);
        } else {
            EXPECT_EQ(Grm->LoadSection(kSection), S_OK);
        }
        return mesh;
    }
    // The returned pointer is borrowed from m_Held and is valid until that vector is cleared. The
    // cast is unchecked, so the name must belong to a mesh resource. Further calls may make the
    // vector reallocate, but that moves only the smart pointers, not the instances.
    XMeshInstance* Make(const char* name)
    {
        m_Held.push_back(Create(name));
        return static_cast<XMeshInstance*>(m_Held.back().Get());
    }
    // Searches the graph the instance shows, so for a copied mesh this is the instance's own
    // transform and for a shared one the resource's. The result of the search is used without a
    // null check: the graph must contain an arm whose core is a transform.
    static XTransform* ArmOf(XMeshInstance* instance)
    {
        auto* arm = static_cast<XGroup*>(XSearchAction::FindNode(instance->GetShownGraph(), "arm"));
        return static_cast<XTransform*>(arm->GetCore());
    }
    void TearDown() override
    {
        // Instances are released before the base teardown starts. Left to the member's destructor
        // they would outlive TearDown, since gtest destroys the fixture object only afterwards.
        m_Held.clear();
        MeshResourceTest::TearDown();
    }
    std::vector<grmtest::InstancePtr> m_Held;
};

TEST_F(MeshInstanceTest, StaticInstancesShareTheResourceGraph)
{
    XMeshDescriptor* mesh = Load("Rock", 0);
    XMeshInstance* a = Make("Rock");
    XMeshInstance* b = Make("Rock");
    EXPECT_EQ(a->GetKind(), uint32_t(kResourceKindMesh));
    EXPECT_STREQ(a->GetClassName(), "XMeshInstance");
    EXPECT_EQ(a->GetBin(), kBin);
    EXPECT_FALSE(a->IsCopy());
    EXPECT_EQ(a->GetShownGraph(), mesh->GetGeometryGraph());
    EXPECT_EQ(b->GetShownGraph(), mesh->GetGeometryGraph());
    EXPECT_STREQ(a->GetRoot()->m_Name.c_str(), "Instance-Rock");
    ASSERT_EQ(a->GetRoot()->GetChildCount(), 1u);
    // The two roots are compared through their only child: each root holds the same graph pointer,
    // so placing an instance does not need a copy of the graph.
    EXPECT_EQ(a->GetRoot()->GetChild(0), b->GetRoot()->GetChild(0));
    EXPECT_EQ(a->GetGraphSet(), mesh->GetGraphSet());
    EXPECT_EQ(a->GetClipCount(), 0u);
    // The answer is a result code, not a bool: E_FAIL means not lit and S_OK means lit. As S_OK is
    // zero, using the value directly as a condition would turn the answer round.
    EXPECT_EQ(a->IsLit(), E_FAIL);
}

TEST_F(MeshInstanceTest, ClipMeshIsCopiedSharingItsGeometry)
{
    XMeshDescriptor* mesh = Load("Walker", 0, true);
    XMeshInstance* a = Make("Walker");
    XMeshInstance* b = Make("Walker");
    ASSERT_TRUE(a->IsCopy());
    EXPECT_NE(a->GetShownGraph(), mesh->GetGeometryGraph());
    EXPECT_NE(a->GetShownGraph(), b->GetShownGraph());
    // The clips write into the arm's transform, so two walkers in different poses need one each.
    // This is the part of the graph that must not be shared.
    EXPECT_NE(ArmOf(a), ArmOf(b));
    // Shapes and geometry are not what the clips animate: they stay shared.
    XNode* handA = XSearchAction::FindNode(a->GetShownGraph(), "hand");
    EXPECT_EQ(handA, XSearchAction::FindNode(mesh->GetGeometryGraph(), "hand"));
    EXPECT_EQ(a->GetClipCount(), 2u);
    EXPECT_NE(a->GetScheduler(), nullptr);
}

// Plays two clips on one walker and lets the manager drive it, which shows that the second
// PlayAnim does not add a second registration.
TEST_F(MeshInstanceTest, PlayingRegistersOnceAndShowsTheFirstPoseAtOnce)
{
    Load("Walker", 0, true);
    XMeshInstance* walker = Make("Walker");
    EXPECT_FALSE(walker->IsRegisteredForUpdate());
    int32_t first = -1, second = -1;
    ASSERT_EQ(walker->PlayAnim("still", &first, 1.0f, 0.0f, 0.0f, true, false), S_OK);
    EXPECT_NE(first, -1);
    EXPECT_TRUE(walker->IsRegisteredForUpdate());
    EXPECT_FLOAT_EQ(ArmOf(walker)->GetTranslate().x, 0.0f);
    ASSERT_EQ(walker->PlayAnim("move", &second, 1.0f, 0.0f, 0.0f, false, false), S_OK);
    // One registration: every manager update advances the clips once.
    ASSERT_EQ(Grm->Update(0.5f), S_OK);
    // A walker registered twice would be advanced twice per manager update and stand at 1.0 here
    // instead of 0.5.
    EXPECT_FLOAT_EQ(walker->GetAnimationTime(), 0.5f);
    ASSERT_EQ(Grm->Update(0.5f), S_OK);
    EXPECT_FLOAT_EQ(walker->GetAnimationTime(), 1.0f);
    // The move clip carries the arm 10 units in 2 seconds, so 1 second of clip time gives x = 5.
    // The clip is then half done, which is why its handle is still active and not finished below.
    EXPECT_NEAR(ArmOf(walker)->GetTranslate().x, 5.0f, 1e-3);
    EXPECT_TRUE(walker->IsAnimActive(second));
    EXPECT_FALSE(walker->IsAnimFinished(second));
    // Released while registered: the manager lets go of it.
    m_Held.clear();
    // The last reference went while the walker was still on the manager's update list. This update
    // must succeed without touching the released instance.
    EXPECT_EQ(Grm->Update(0.5f), S_OK);
}

// One row of the speed test. The expected x follows from Elapsed / DurationFactor * 5, because the
// clip moves 5 units per second of its own time.
struct SpeedCase
{
    const char* Name;
    // Multiplies the clip's length of 2 seconds: 2.0 makes it last 4 seconds, 0.5 makes it last 1.
    // It is a duration, so a larger value plays slower.
    float DurationFactor;
    float Elapsed;
    float Expected; // the arm's x: 10 per 2 s of clip time
};

// gtest finds this overload by argument type and prints the case's name in failure messages
// instead of the bytes of the struct. It has to stay in the namespace of SpeedCase to be found.
void PrintTo(const SpeedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ClipSpeed : public MeshInstanceTest, public ::testing::WithParamInterface<SpeedCase>
{
};

TEST_P(ClipSpeed, DurationFactorStretchesTheClip)
{
    Load("Walker", 0, true);
    XMeshInstance* walker = Make("Walker");
    int32_t handle = -1;
    ASSERT_EQ(walker->PlayAnim("move", &handle, GetParam().DurationFactor, 0.0f, 0.0f, false, false), S_OK);
    // The instance is updated directly, not through the manager, so the elapsed time reaches this
    // walker exactly once.
    ASSERT_EQ(walker->Update(GetParam().Elapsed), S_OK);
    EXPECT_NEAR(ArmOf(walker)->GetTranslate().x, GetParam().Expected, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ClipSpeed,
                         ::testing::Values(SpeedCase{"NormalSpeed", 1.0f, 1.0f, 5.0f},
                                           SpeedCase{"FactorTwoPlaysAtHalfSpeed", 2.0f, 2.0f, 5.0f},
                                           SpeedCase{"FactorTwoHalfwayAfterTheClipsOwnLength", 2.0f, 1.0f, 2.5f},
                                           SpeedCase{"FactorHalfPlaysTwiceAsFast", 0.5f, 0.5f, 5.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MeshInstanceTest, UnknownClipNamesAreRefused)
{
    Load("Walker", 0, true);
    XMeshInstance* walker = Make("Walker");
    // The start value differs from -1 so that the check below proves the refused call wrote to the
    // handle. The 9 given to index further down serves the same end.
    int32_t handle = 7;
    EXPECT_EQ(walker->PlayAnim("jump", &handle, 1.0f, 0.0f, 0.0f, false, false), E_FAIL);
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(walker->IsRegisteredForUpdate());
    EXPECT_EQ(walker->SetAnimTimeAndWeight("jump", 1.0f, 1.0f), E_FAIL);
    uint32_t index = 9;
    EXPECT_EQ(walker->FindAnim("jump", &index), E_FAIL);
    // A failed search stores 0, which is also the index of a real clip, as this mesh has two.
    // Callers must look at the result code and not at the index.
    EXPECT_EQ(index, 0u);
    // The clip exists this time; the duration factor of 0 is what is refused, and with a different
    // code from an unknown name.
    EXPECT_EQ(walker->PlayAnim("move", &handle, 0.0f, 0.0f, 0.0f, false, false), E_INVALIDARG);
    EXPECT_EQ(handle, -1);
    // The capture starts only here, so the text compared below comes from GetAnimLength alone and
    // not from the refusals above.
    ErrorReportCapture errors;
    EXPECT_EQ(walker->GetAnimLength("jump"), 0.0f);
    EXPECT_EQ(errors.Text(), "Anim not found: jump is not part of mesh Walker\r\n");
    EXPECT_FLOAT_EQ(walker->GetAnimLength("move"), 2.0f);
    EXPECT_FLOAT_EQ(walker->GetAnimLengthByIndex(1), 1.0f);
}

TEST_F(MeshInstanceTest, PosesSetDirectlyAndTheSkipMark)
{
    Load("Walker", 0, true);
    XMeshInstance* walker = Make("Walker");
    uint32_t move = 0;
    ASSERT_EQ(walker->FindAnim("move", &move), S_OK);
    // Sets clip time 0.5 at full weight without playing the clip: 10 * 0.5 / 2 puts the arm at
    // 2.5. ApplyAnimation then writes the pose to the nodes with no update in between.
    ASSERT_EQ(walker->SetAnimTimeAndWeightByIndex(move, 0.5f, 1.0f), S_OK);
    EXPECT_TRUE(walker->IsRegisteredForUpdate());
    ASSERT_EQ(walker->ApplyAnimation(), S_OK);
    EXPECT_NEAR(ArmOf(walker)->GetTranslate().x, 2.5f, 1e-3);
    int32_t handle = -1;
    ASSERT_EQ(walker->PlayAnim("move", &handle, 1.0f, 0.0f, 0.0f, false, false), S_OK);
    XGroup* root = walker->GetRoot();
    // The mark is added to the flags already there, since SetInternalFlags takes the complete
    // value. The cast is needed because the or of two small integers yields an int.
    root->SetInternalFlags(uint8_t(root->GetInternalFlags() | XMeshInstance::kSkipAnimationMark));
    ASSERT_EQ(walker->Update(1.0f), S_OK);
    EXPECT_NEAR(ArmOf(walker)->GetTranslate().x, 2.5f, 1e-3); // held while the mark is there
    ASSERT_EQ(walker->ClearSkipAnimationFlag(), S_OK);
    // A step of zero adds no time, yet the arm jumps from 2.5 to 5. The clip therefore went on
    // running during the marked update, to 1 second, and only the writing of the pose was held
    // back.
    ASSERT_EQ(walker->Update(0.0f), S_OK);
    EXPECT_NEAR(ArmOf(walker)->GetTranslate().x, 5.0f, 1e-3);
    EXPECT_EQ(walker->StopAnim(XAnimScheduler::kStopAll), S_OK);
    EXPECT_TRUE(walker->IsAnimFinished(handle));
}

TEST_F(MeshInstanceTest, SelectorGroupsAreListedExceptDollarNames)
{
    ZefPtr<XGroup> body = Body();
    for (const char* name : {"parts", "$hidden"}) {
        ZefPtr<XGroup> group = New<XGroup>();
        group->m_Name = name;
        // The child selector as core is what makes the group a selector group; the name only
        // decides whether it is listed. Both groups get one, so the missing $hidden can be put
        // down to its name.
        group->SetCore(New<XChildSelector>().Get());
        EXPECT_EQ(body->AddChild(group.Get()), S_OK);
    }
    XMeshDescriptor* mesh = Load("Crate", 0, false, body.Get());
    XMeshInstance* crate = Make("Crate");
    ASSERT_EQ(crate->GetSelectorGroups().size(), 1u);
    EXPECT_STREQ(crate->GetSelectorGroups()[0]->m_Name.c_str(), "parts");
    // Selectors differ per instance: the instance has its own copy of the group.
    EXPECT_TRUE(crate->IsCopy());
    EXPECT_NE(crate->GetSelectorGroups()[0].Get(), XSearchAction::FindNode(mesh->GetGeometryGraph(), "parts"));
}

TEST_F(MeshInstanceTest, ConstantColourIsPerInstance)
{
    XMeshDescriptor* mesh = Load("Paint", 0x09);
    XMeshInstance* a = Make("Paint");
    XMeshInstance* b = Make("Paint");
    ASSERT_NE(a->GetConstantColourSet(), nullptr);
    // Only a is coloured. The checks below compare its shape with b's and with the resource's,
    // whose green values and colour sets must not change with it.
    ASSERT_EQ(a->SetConstantColor(1.0f, 0.5f, 0.25f, 1.0f), S_OK);
    auto* handA = static_cast<XShape*>(XSearchAction::FindNode(a->GetShownGraph(), "hand"));
    auto* handB = static_cast<XShape*>(XSearchAction::FindNode(b->GetShownGraph(), "hand"));
    auto* resourceHand = static_cast<XShape*>(XSearchAction::FindNode(mesh->GetGeometryGraph(), "hand"));
    // The colour set hangs on the geometry set, so each instance needs a geometry set of its own;
    // the coordinates inside it can still be the resource's.
    auto* setA = static_cast<XGeoSet*>(handA->m_Geometry);
    EXPECT_EQ(setA->m_ColorSet, a->GetConstantColourSet());
    EXPECT_EQ(setA->GetInternalFlags() & 1, 0);
    EXPECT_EQ(static_cast<XGeoSet*>(handB->m_Geometry)->m_ColorSet, b->GetConstantColourSet());
    EXPECT_NE(static_cast<XGeoSet*>(resourceHand->m_Geometry)->m_ColorSet, a->GetConstantColourSet());
    EXPECT_FLOAT_EQ(a->GetConstantColourSet()->m_Color.g, 0.5f);
    EXPECT_FLOAT_EQ(b->GetConstantColourSet()->m_Color.g, 1.0f);
    // Geometry data stays shared with the resource.
    EXPECT_EQ(setA->m_CoordSet, static_cast<XGeoSet*>(resourceHand->m_Geometry)->m_CoordSet);
}

TEST_F(MeshInstanceTest, TheTintCanBeKeptToOneNode)
{
    // The body holds a second shape of its own beside the arm's hand.
    ZefPtr<XGroup> body = Body();
    ZefPtr<XSimpleShader> shader = New<XSimpleShader>();
    ASSERT_EQ(body->AddChild(ShapeOf(shader.Get(), Triangle(kVertexColours).Get(), "foot").Get()), S_OK);
    XMeshDescriptor* mesh = Load("Paint", 0x09, false, body.Get());
    XMeshInstance* a = Make("Paint");
    XMeshInstance* b = Make("Paint");
    // Refused names, first one that no node has and then a null pointer. The calls come before the
    // valid one, which still succeeds after them.
    EXPECT_EQ(a->TintOnlyUnder("nowhere"), E_FAIL);
    EXPECT_EQ(a->TintOnlyUnder(nullptr), E_FAIL);
    ASSERT_EQ(a->TintOnlyUnder("arm"), S_OK);
    // Fetches the geometry set of a named shape. Neither the search nor the casts are checked, so
    // the name must belong to a shape in that graph.
    auto setOf = [](XNode* graph, const char* shape) {
        return static_cast<XGeoSet*>(static_cast<XShape*>(XSearchAction::FindNode(graph, shape))->m_Geometry);
    };
    EXPECT_EQ(setOf(a->GetShownGraph(), "hand")->m_ColorSet, a->GetConstantColourSet());
    XGeoSet* foot = setOf(a->GetShownGraph(), "foot");
    XGeoSet* ownFoot = setOf(mesh->GetGeometryGraph(), "foot");
    // The foot keeps its own geometry set, but that set refers to the resource's colours again and
    // bit 0 of its flags matches the resource's. Limiting the tint undoes the colouring outside
    // the arm without going back to sharing the geometry set.
    EXPECT_NE(foot, ownFoot);
    EXPECT_EQ(foot->m_ColorSet, ownFoot->m_ColorSet);
    EXPECT_EQ(foot->GetInternalFlags() & 1, ownFoot->GetInternalFlags() & 1);
    // The other instance and the resource are untouched.
    EXPECT_EQ(setOf(b->GetShownGraph(), "foot")->m_ColorSet, b->GetConstantColourSet());
    EXPECT_NE(ownFoot->m_ColorSet, b->GetConstantColourSet());
    // Without a colour of its own there is no tint to keep.
    Load("Plain", 0x00);
    // Plain has an arm as well, being made from the default body, so the failure is due to the
    // lack of a colour set and not to the node name.
    EXPECT_EQ(Make("Plain")->TintOnlyUnder("arm"), E_FAIL);
}

TEST_F(MeshInstanceTest, LitMeshesHoldLightsInALightScope)
{
    Load("Lamp", 0x08);
    Load("Stone", 0);
    XMeshInstance* lamp = Make("Lamp");
    XMeshInstance* other = Make("Lamp");
    XMeshInstance* stone = Make("Stone");
    EXPECT_EQ(lamp->IsLit(), S_OK);
    ASSERT_NE(lamp->GetLightScope(), nullptr);
    EXPECT_EQ(lamp->GetRoot()->GetChild(0)->GetClass(), &XGroup::sClass);
    ZefPtr<XDirectionalLight> light = New<XDirectionalLight>();
    ASSERT_EQ(lamp->AddLight(light.Get()), S_OK);
    EXPECT_EQ(lamp->GetLightScope()->m_Lights.GetCount(), 1u);
    // Sharing makes both instances refer to one light scope instead of copying its list. Lights
    // removed through lamp are therefore gone for other too, as the count of 0 below shows.
    ASSERT_EQ(other->ShareLights(lamp), S_OK);
    EXPECT_EQ(other->GetLightScope(), lamp->GetLightScope());
    ASSERT_EQ(lamp->RemoveAllLights(), S_OK);
    EXPECT_EQ(other->GetLightScope()->m_Lights.GetCount(), 0u);
    ErrorReportCapture errors;
    // The target decides: stone has no light scope to exchange, so the call fails and the message
    // names stone, not lamp.
    EXPECT_EQ(stone->ShareLights(lamp), E_FAIL);
    EXPECT_EQ(errors.Text(), "Mesh not setup for lighting: Stone\r\n");
}

TEST_F(MeshInstanceTest, NodeMatrixFollowsThePlacement)
{
    Load("Rock", 0);
    XMeshInstance* rock = Make("Rock");
    ASSERT_EQ(rock->SetPosition(1.0f, 2.0f, 3.0f, false), S_OK);
    XMatrix43 matrix = XMatrix43::Identity;
    ASSERT_EQ(rock->GetNodeMatrix("arm", &matrix), S_OK);
    EXPECT_FLOAT_EQ(matrix.T.x, 1.0f);
    // The arm's own offset of 5 plus the placement's 2. The matrix thus covers the whole chain
    // from the node up through the instance's transform, and it is up to date without an update in
    // between.
    EXPECT_FLOAT_EQ(matrix.T.y, 7.0f);
    EXPECT_FLOAT_EQ(matrix.T.z, 3.0f);
    // The shared proxy is taken out again.
    EXPECT_EQ(static_cast<XGroup*>(XSearchAction::FindNode(rock->GetRoot(), "arm"))->GetChildCount(), 1u);
    XMatrix43 untouched = XMatrix43::Identity;
    untouched.T = {9.0f, 9.0f, 9.0f};
    // The nines show that a failed lookup leaves the caller's matrix as it was.
    XMatrix43 out = untouched;
    EXPECT_EQ(rock->GetNodeMatrix("elbow", &out), E_FAIL);
    EXPECT_EQ(out.T.x, 9.0f);
    EXPECT_EQ(rock->GetNodeMatrix(nullptr, &out), E_FAIL);
}

TEST_F(MeshInstanceTest, RootTransformBoundsAndViewPlaneAlignment)
{
    Load("Sign", 0x10);
    XMeshInstance* sign = Make("Sign");
    EXPECT_TRUE(sign->GetTransform()->GetClass()->IsDerivedFrom(&XViewPlaneAlignTransform::sClass));
    EXPECT_FALSE(sign->IsCopy());
    ASSERT_EQ(sign->SetNeverCulled(), S_OK);
    EXPECT_EQ(sign->GetRoot()->m_BoundMode, uint32_t(kUpdateModeIgnore));
    // The huge radius goes together with the ignore mode: if the bounds were still updated, the
    // next update would replace the radius with one computed from the children.
    EXPECT_FLOAT_EQ(sign->GetRoot()->m_Bounds.Radius, 1e38f);
    ASSERT_EQ(sign->SetBoundsDynamic(), S_OK);
    EXPECT_EQ(sign->GetRoot()->m_BoundMode, uint32_t(kUpdateModeDynamic));
    ASSERT_EQ(sign->SetRotateOrder(kRotateOrderZXY), S_OK);
    EXPECT_EQ(sign->GetTransform()->GetRotateOrder(), uint32_t(kRotateOrderZXY));
    EXPECT_EQ(sign->TakeTransform(), sign->GetTransform());
}

TEST_F(MeshInstanceTest, PrivateShadersTakeATextureForOneInstanceOnly)
{
    tgatest::TgaHeader header;
    header.Width = header.Height = 8;
    header.Depth = 32;
    // The image data is 8 * 8 pixels of 4 bytes, 256 bytes in all, to match the width, height and
    // depth in the header.
    const tgatest::Bytes tga = tgatest::TgaFile(header, tgatest::Bytes(8 * 8 * 4, 0x40));
    WriteBytes("paint.tga", std::vector<uint8_t>(tga.begin(), tga.end()));
    // The bitmap is registered in the section after the mesh's, so the section load done by Load
    // does not ask for it.
    const ZefBitmapResourceRow row = {"Paint", kSection + 1, 3, "paint.tga", 8, 8, 0};
    ASSERT_EQ(Grm->RegisterBitmapResources(&row, 1), S_OK);
    XMeshDescriptor* mesh = Load("Private", 0x02);
    XMeshInstance* a = Make("Private");
    XMeshInstance* b = Make("Private");
    ASSERT_TRUE(a->IsCopy());
    ASSERT_EQ(a->SetTexture("Paint"), S_OK);
    auto shaderOf = [](XNode* graph) {
        return static_cast<XSimpleShader*>(static_cast<XShape*>(XSearchAction::FindNode(graph, "hand"))->m_Shader);
    };
    // The count is asserted before the first stage is read. b and the resource must still have
    // none, which shows that the stage was added to a's private shader.
    ASSERT_EQ(shaderOf(a->GetShownGraph())->m_TextureStages.GetCount(), 1u);
    EXPECT_TRUE(shaderOf(a->GetShownGraph())->m_TextureStages[0]->GetClass()->IsDerivedFrom(&XTextureStage::sClass));
    EXPECT_EQ(shaderOf(b->GetShownGraph())->m_TextureStages.GetCount(), 0u);
    EXPECT_EQ(shaderOf(mesh->GetGeometryGraph())->m_TextureStages.GetCount(), 0u);
    EXPECT_NE(a->SetTexture("NoSuchBitmap"), S_OK);
    // The bitmap instance lent its texture and went back to its pool.
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindBitmap), 4u);
}

TEST_F(MeshInstanceTest, ReleasedInstancesGoBackToThePool)
{
    Load("Rock", 0);
    // Taken after the load, so the difference seen below comes from creating the instance alone.
    const uint32_t free = Grm->GetFreeInstances(kResourceKindMesh);
    XMeshInstance* rock = Make("Rock");
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindMesh), free - 1);
    XInteriorNode* bin = BinNode(kBin);
    EXPECT_EQ(bin->GetChild(bin->GetChildCount() - 1), rock->GetRoot());
    m_Held.clear();
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindMesh), free);
    EXPECT_EQ(bin->GetChildCount(), 0u);
}

} // namespace
