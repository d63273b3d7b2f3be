// Scene graphs through the two stored encodings: a graph of every node and core class saves
// to the binary object file and the XML archive and loads back with its values; damaged
// files are refused without harm.
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XD3dSpotLight.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XOglSpotLight.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XQuatTransform.h"
#include "engine/scene/graph/XRenderCopy.h"
#include "engine/scene/graph/XRenderSetTarget.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XSkeleton.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSkinShape.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTraversalMask.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"
#include "tests/support/ErrorReportCapture.h"

#include <random>
#include <string>

namespace {

// The loaded root, held; result receives the reader's status.
template <class Reader> ZefPtr<XGroup> Load(const std::string& bytes, ZefResult* result, const char* name)
{
    // The pointer can be null although result is a success, when the root is no XGroup or the
    // reader delivered none. Callers have to look at both.
    return LoadRoot<XGroup, Reader>(bytes, result, name);
}

// The returned pointer may be dropped at once, as several calls in BuildGraph do; the parent then
// has to keep the node alive. The name is what Child searches for after loading, so it must be
// unique among its siblings.
template <class T> ZefPtr<T> Add(XInteriorNode* parent, const char* name)
{
    ZefPtr<T> node = MakeScene<T>();
    node->m_Name = name;
    EXPECT_EQ(parent->AddChild(node.Get()), S_OK);
    return node;
}

// Returns the core, not the group, so a caller can set the core's values in the same statement.
// The name goes to the group, and CoreOf later takes the same route: group by name, then its core.
template <class Core> ZefPtr<Core> AddGroupWith(XInteriorNode* parent, const char* name)
{
    ZefPtr<XGroup> group = Add<XGroup>(parent, name);
    ZefPtr<Core> core = MakeScene<Core>();
    group->SetCore(core.Get());
    return core;
}

// One node or core of every stored class, with values away from the defaults.
ZefPtr<XGroup> BuildGraph()
{
    // ExpectValues repeats these numbers, so changing a value that is checked there means changing
    // both functions.
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    root->m_Name = "root";
    root->m_BoundMode = kUpdateModeStatic;
    root->m_Bounds = {{1.0f, 2.0f, 3.0f}, 4.0f};
    ZefPtr<XTransform> transform = MakeScene<XTransform>();
    transform->SetTranslate({1.0f, -2.0f, 3.0f});
    transform->SetRotateOrder(kRotateOrderZXY);
    root->SetCore(transform.Get());

    ZefPtr<XBinSelector> bins = Add<XBinSelector>(root.Get(), "bins");
    bins->m_OpaqueBin = 5;
    ZefPtr<XShape> shape = Add<XShape>(bins.Get(), "shape");
    shape->m_Flags = 0x2;
    shape->m_SortKey = 99;
    // The chunk's temporary pointer is gone after this statement, and from then on only the
    // shape's list can keep the chunk alive.
    EXPECT_EQ(shape->m_Parameters.Append(MakeScene<XParameterChunk>().Get()), S_OK);
    ZefPtr<XBinModifier> modifier = Add<XBinModifier>(root.Get(), "modifier");
    modifier->m_OpaqueModifier = -1;
    modifier->m_TransparentModifier = 3;
    ZefPtr<XPlatformSelector> platform = Add<XPlatformSelector>(root.Get(), "platform");
    platform->m_Platform = kPlatformPS2_Xbox;
    Add<XProxy>(platform.Get(), "proxy");

    ZefPtr<XSkin> skin = Add<XSkin>(root.Get(), "skin");
    ZefPtr<XSkeleton> skeleton = MakeScene<XSkeleton>();
    // Edit(2) makes the array two elements long and returns its storage for writing, so only
    // indexes 0 and 1 are valid. The pose matrices below get just one element, so each array has
    // to be stored with its own length.
    XString* names = skeleton->m_JointNames.Edit(2);
    names[0] = "hip";
    names[1] = "knee";
    skeleton->m_ParentTransforms.Edit(2)[1] = 0;
    skeleton->m_PoseMatrices.Edit(1)[0] = XMatrix4::Identity;
    skin->SetSkeleton(skeleton.Get());
    // The bone must be added before the skinned shape: ExpectValues fetches them from the skin by
    // position, as children 0 and 1.
    ZefPtr<XBone> bone = Add<XBone>(skin.Get(), "bone");
    bone->m_PoseMatrix.m[12] = 7.0f;
    bone->m_Affine = true;
    ZefPtr<XSkinShape> skinned = Add<XSkinShape>(skin.Get(), "skinned");
    // Makes the bone reachable in two ways, as a child of the skin and through this list. The
    // files must store it as one object with two references, not as two copies.
    EXPECT_EQ(skinned->m_Bones.Append(bone.Get()), S_OK);

    AddGroupWith<XPivotTransform>(root.Get(), "pivot")->SetRotatePivot({0.5f, 0.5f, 0.5f});
    AddGroupWith<XJointTransform>(root.Get(), "joint")->SetJointOrientation({0.0f, 0.1f, 0.0f});
    AddGroupWith<XViewPlaneAlignTransform>(root.Get(), "facing")->SetScale({2.0f, 2.0f, 2.0f});
    AddGroupWith<XQuatTransform>(root.Get(), "quat")->SetQuat({0.0f, 0.0f, 0.0f, 1.0f});
    // Sets bits 0, 32 and 34. A mask cut to 32 bits on the way would come back as 1, which the
    // check would notice.
    AddGroupWith<XSwitch>(root.Get(), "switch")->m_ChildMask = 0x500000001ull;
    AddGroupWith<XChildSelector>(root.Get(), "selector")->m_SelectedChild = 2;
    AddGroupWith<XTraversalMask>(root.Get(), "mask")->m_Mask = 0x10;
    ZefPtr<XDetailSwitch> lod = AddGroupWith<XDetailSwitch>(root.Get(), "lod");
    lod->m_Detail = 1.5f;
    lod->m_DetailMode = kDetailModeStatic;
    lod->m_Center = {0.0f, 1.0f, 0.0f};
    float* range = lod->m_Range.Edit(2);
    range[0] = 10.0f;
    range[1] = 50.0f;

    ZefPtr<XSceneCamera> camera = Add<XSceneCamera>(root.Get(), "camera");
    camera->m_FocalLength = 35.0f;
    camera->m_Aperture[0] = 1.0f;
    camera->m_Aperture[1] = 0.75f;
    Add<XDirectionalLight>(root.Get(), "sun")->m_Direction = {0.0f, -1.0f, 0.0f};
    ZefPtr<XPointLight> lamp = Add<XPointLight>(root.Get(), "lamp");
    lamp->m_Scoped = true;
    lamp->m_QuadraticAttenuation = 0.25f;
    lamp->m_CapturedTransform.m[0] = 3.0f; // transient: not stored
    Add<XSpotLight>(root.Get(), "spot")->m_Direction = {1.0f, 0.0f, 0.0f};
    Add<XOglSpotLight>(root.Get(), "ogl")->m_Cutoff = 30.0f;
    Add<XD3dSpotLight>(root.Get(), "d3d")->m_Inner = 12.0f;
    ZefPtr<XLightScope> scope = AddGroupWith<XLightScope>(root.Get(), "scope");
    // A second shared object, this time across branches: the lamp is a child of the root and is
    // also listed by a core inside another group.
    EXPECT_EQ(scope->m_Lights.Append(lamp.Get()), S_OK);
    scope->m_ViewMatrix.m[14] = -5.0f;
    Add<XRenderCopy>(root.Get(), "copy");
    Add<XRenderSetTarget>(root.Get(), "target");
    // The local pointers let go here, so everything below the root lives on only through the
    // references its owners hold.
    return root;
}

// Looks at direct children only and stops at the first one with the name. Null means either that
// no child has the name or that the one found is of another class.
template <class T> T* Child(XGroup* root, const char* name)
{
    for (uint32_t i = 0; i < root->GetChildCount(); ++i)
        if (std::string(root->GetChild(i)->m_Name.GetText()) == name)
            return dynamic_cast<T*>(root->GetChild(i));
    return nullptr;
}

// Null has three causes: no child of that name, a child that is no XGroup, or a core of a
// different class.
template <class Core> Core* CoreOf(XGroup* root, const char* name)
{
    XGroup* group = Child<XGroup>(root, name);
    return group != nullptr ? dynamic_cast<Core*>(group->GetCore()) : nullptr;
}

void ExpectValues(XGroup* root)
{
    // A failed ASSERT leaves only this function, so the calling test still goes on to its byte
    // comparison.
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->m_Name.GetText(), "root");
    EXPECT_EQ(root->m_BoundMode, kUpdateModeStatic);
    EXPECT_EQ(root->m_Bounds.Radius, 4.0f);
    auto* transform = dynamic_cast<XTransform*>(root->GetCore());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetTranslate(), (XVector3{1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(transform->GetRotateOrder(), kRotateOrderZXY);
    XBinSelector* bins = Child<XBinSelector>(root, "bins");
    ASSERT_NE(bins, nullptr);
    // Fetched by position, as the shape is the only child of the bins node. The cast also checks
    // that the class survived, not just the data.
    auto* shape = dynamic_cast<XShape*>(bins->GetChild(0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->m_SortKey, 99u);
    EXPECT_EQ(shape->m_Parameters.GetCount(), 1u);
    EXPECT_EQ(bins->m_OpaqueBin, 5);
    EXPECT_EQ(Child<XBinModifier>(root, "modifier")->m_OpaqueModifier, -1);
    EXPECT_EQ(Child<XPlatformSelector>(root, "platform")->m_Platform, kPlatformPS2_Xbox);
    XSkin* skin = Child<XSkin>(root, "skin");
    ASSERT_NE(skin, nullptr);
    auto* skeleton = dynamic_cast<XSkeleton*>(skin->m_Skeleton);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->m_JointNames.GetCount(), 2u);
    EXPECT_STREQ(skeleton->m_JointNames[1].GetText(), "knee");
    auto* skinned = dynamic_cast<XSkinShape*>(skin->GetChild(1));
    ASSERT_NE(skinned, nullptr);
    ASSERT_EQ(skinned->m_Bones.GetCount(), 1u);
    EXPECT_EQ(skinned->m_Bones[0], skin->GetChild(0)); // the same bone object, shared
    EXPECT_EQ(skinned->m_Bones[0]->m_PoseMatrix.m[12], 7.0f);
    EXPECT_TRUE(skinned->m_Bones[0]->m_Affine);
    EXPECT_EQ(CoreOf<XPivotTransform>(root, "pivot")->GetRotatePivot(), (XVector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(CoreOf<XJointTransform>(root, "joint")->GetJointOrientation(), (XVector3{0.0f, 0.1f, 0.0f}));
    EXPECT_EQ(CoreOf<XViewPlaneAlignTransform>(root, "facing")->GetScale(), (XVector3{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(CoreOf<XQuatTransform>(root, "quat")->GetQuat().w, 1.0f);
    EXPECT_EQ(CoreOf<XSwitch>(root, "switch")->m_ChildMask, 0x500000001ull);
    EXPECT_EQ(CoreOf<XChildSelector>(root, "selector")->m_SelectedChild, 2u);
    EXPECT_EQ(CoreOf<XTraversalMask>(root, "mask")->m_Mask, 0x10u);
    XDetailSwitch* lod = CoreOf<XDetailSwitch>(root, "lod");
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->m_DetailMode, kDetailModeStatic);
    ASSERT_EQ(lod->m_Range.GetCount(), 2u);
    EXPECT_EQ(lod->m_Range[1], 50.0f);
    EXPECT_EQ(Child<XSceneCamera>(root, "camera")->m_Aperture[1], 0.75f);
    EXPECT_EQ(Child<XDirectionalLight>(root, "sun")->m_Direction, (XVector3{0.0f, -1.0f, 0.0f}));
    XPointLight* lamp = Child<XPointLight>(root, "lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->m_Scoped);
    EXPECT_EQ(lamp->m_QuadraticAttenuation, 0.25f);
    // BuildGraph set 3.0 before saving. The field isn't stored, so the loaded lamp shows the value
    // a new one starts with.
    EXPECT_EQ(lamp->m_CapturedTransform.m[0], 1.0f);
    EXPECT_EQ(Child<XOglSpotLight>(root, "ogl")->m_Cutoff, 30.0f);
    EXPECT_EQ(Child<XD3dSpotLight>(root, "d3d")->m_Inner, 12.0f);
    XLightScope* scope = CoreOf<XLightScope>(root, "scope");
    ASSERT_NE(scope, nullptr);
    ASSERT_EQ(scope->m_Lights.GetCount(), 1u);
    // Compares addresses: the scope must list the very lamp found under the root, not an equal
    // copy.
    EXPECT_EQ(scope->m_Lights[0], lamp);
    EXPECT_EQ(scope->m_ViewMatrix.m[14], -5.0f);
    EXPECT_NE(Child<XRenderCopy>(root, "copy"), nullptr);
    EXPECT_NE(Child<XRenderSetTarget>(root, "target"), nullptr);
}

} // namespace

TEST(XSceneFiles, AGraphOfEveryClassRoundTripsThroughBothEncodings)
{
    ZefPtr<XGroup> graph = BuildGraph();
    const std::string binary = SaveBinary(graph.Get());
    ASSERT_FALSE(binary.empty());

    ZefResult result = E_FAIL;
    // The root's name has to match the one used in saving: SaveBinary writes it with a null name,
    // SaveXml as "Root".
    ZefPtr<XGroup> fromBinary = Load<XBinaryObjectIn>(binary, &result, nullptr);
    ASSERT_EQ(result, S_OK);
    ExpectValues(fromBinary.Get());
    // Saving the loaded graph must give the same bytes, so the output can't depend on memory
    // addresses. The lamp's captured transform now differs from the original's, 1.0 against 3.0,
    // so equal bytes also show that it leaves no trace in the file.
    EXPECT_EQ(SaveBinary(fromBinary.Get()), binary);

    // Saved from the loaded graph, not from the original, so the steps form a chain: binary,
    // objects, XML, objects, binary. A loss in any of them shows up at the end.
    const std::string xml = SaveXml(fromBinary.Get());
    ZefPtr<XGroup> fromXml = Load<XXmlObjectIn>(xml, &result, "Root");
    ASSERT_EQ(result, S_OK);
    ExpectValues(fromXml.Get());
    // Stricter than ExpectValues, since it also covers stored values not checked there, such as
    // the camera's focal length. Floats like 0.1 have no exact binary form, so the XML must carry
    // them precisely enough to give back the same bits.
    EXPECT_EQ(SaveBinary(fromXml.Get()), binary);
}

TEST(XSceneFiles, DamagedFilesAreRefusedWithoutHarm)
{
    ZefPtr<XGroup> graph = BuildGraph();
    const std::string binary = SaveBinary(graph.Get());
    const std::string xml = SaveXml(graph.Get());
    ErrorReportCapture errors;
    // The seed is fixed and the standard defines this generator's sequence, so a round that fails
    // can be repeated with the same damage.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string damaged = round % 2 == 0 ? binary : xml;
        // Together with the choice above, this gives four cases of 50 rounds each: round % 4 is 0
        // for a cut binary, 1 for a cut XML, 2 for a binary with changed bytes and 3 for such an
        // XML.
        if (round % 4 < 2)
            damaged.resize(random() % damaged.size());
        else
            for (int flips = 0; flips < 4; ++flips)
                damaged[random() % damaged.size()] = char(random());
        // Refusal isn't demanded, because a changed byte may only alter a stored number and leave
        // a file that still loads.
        ZefResult result = S_OK;
        ZefPtr<XGroup> loaded = round % 2 == 0 ? Load<XBinaryObjectIn>(damaged, &result, nullptr)
                                               : Load<XXmlObjectIn>(damaged, &result, "Root");
        // Whatever was accepted is a graph the default traversal can walk.
        if (ZefSucceeded(result) && loaded) {
            ZefPtr<XAction> walk(static_cast<XAction*>(XAction::CreateObject()));
            // Reaches the objects of a graph that was accepted despite the damage, so a bad link
            // left behind by a reader would come to light here and not in later use.
            EXPECT_TRUE(ZefSucceeded(walk->Apply(loaded.Get())));
        }
    }
}
