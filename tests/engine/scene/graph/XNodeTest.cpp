// Scene classes: identity (names, GUIDs, parents, layout versions), field lists in index
// order with their defaults, the versioned reading of shapes, shared children and the
// transparency bits.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/display/XProjectionMatrixEntry.h"
#include "engine/scene/display/XUnfilteredDisplayList.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XD3dSpotLight.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XOglSpotLight.h"
#include "engine/scene/graph/XParameterChunk.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XQuatTransform.h"
#include "engine/scene/graph/XRenderCopy.h"
#include "engine/scene/graph/XRenderSetTarget.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkeleton.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSkinShape.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTraversalMask.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RecordingObjectStream.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Holds the scene classes to a table of what stored files rely on: name, parent, GUID, layout
// version and field order. Further tests create objects and check their defaults, then write
// objects to a recorded tape and play it back, with fields removed to act as an older layout or
// with a reference swapped for an object of the wrong class. The rest cover reference counts
// between parents and children, and the transparency bits of a shape. ClassCase is one row of the
// table, and a failing row means that the class description and the table disagree.
struct ClassCase
{
    XContainerClass* Class;
    const char* Name;
    const ZefClass* Parent;
    const char* Guid;
    uint8_t LayoutVersion;
    std::vector<std::string> Fields; // every field, in index order
};

// Fields are numbered from the base class down, so these three take indices 0 to 2 in every class
// under XNode.
const std::vector<std::string> kNode = {"Bounds", "BoundMode", "Name"};
// Both lists are taken by value, so the base list can be extended here and used again for the next
// class.
std::vector<std::string> Plus(std::vector<std::string> base, std::vector<std::string> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Builds the parents' field lists first and extends them for the derived classes. XGroup, for
// example, gets Bounds, BoundMode, Name, Children, Core, with Core at index 4. A field added to a
// base class therefore moves the indices of its descendants, and the shared list here has to
// change with it.
std::vector<ClassCase> Classes()
{
    const auto interior = Plus(kNode, {"Children"});
    const auto group = Plus(interior, {"Core"});
    const auto shape = Plus(kNode, {"Flags", "Shader", "Geometry", "SortKey", "Parameters"});
    // The matrix classes come from XCore, which has no fields, so their lists do not start with
    // the node fields.
    const std::vector<std::string> matrix = {"Matrix", "Flags"};
    const auto transform = Plus(matrix, {"Translate", "Rotate", "Scale", "RotateOrder"});
    const auto light =
        Plus(kNode, {"Enable", "Scoped", "AmbientColor", "DiffuseColor", "SpecularColor", "CapturedTransform"});
    const auto point =
        Plus(light, {"Position", "Range", "ConstantAttenuation", "LinearAttenuation", "QuadraticAttenuation"});
    const auto spot = Plus(point, {"Direction"});
    // The layout version belongs to the class itself and is not inherited: XShape is at 3, while
    // XSkinShape and XRenderCopy, which derive from it, are at 0. Classes that add no field, such
    // as XProxy, repeat the list of their parent.
    return {
        {&XNode::sClass, "XNode", &XContainer::sClass, "{bf1e8b2b-025d-4eb2-b937-05575e5771d3}", 0, kNode},
        {&XInteriorNode::sClass, "XInteriorNode", &XNode::sClass, "{8be307a9-b705-4753-9d80-55f01b2122f8}", 0,
         interior},
        {&XGroup::sClass, "XGroup", &XInteriorNode::sClass, "{ded0cdae-4db7-42e2-84a7-8bc056730ba7}", 0, group},
        {&XCore::sClass, "XCore", &XContainer::sClass, "{342a9484-87c8-4d47-b5a2-76a71267e169}", 0, {}},
        {&XParameterChunk::sClass,
         "XParameterChunk",
         &XContainer::sClass,
         "{8c883ed9-6a31-4d63-a1aa-173636ec85aa}",
         0,
         {}},
        {&XShape::sClass, "XShape", &XNode::sClass, "{f39f012e-de00-451b-9b10-cb09402f24b4}", 3, shape},
        {&XSwitch::sClass, "XSwitch", &XCore::sClass, "{6d0b4510-61b3-44f0-a283-c117e3b45abf}", 0, {"ChildMask"}},
        {&XChildSelector::sClass,
         "XChildSelector",
         &XCore::sClass,
         "{8e446eea-06d9-4573-abd0-99632618c817}",
         0,
         {"SelectedChild"}},
        {&XMatrix::sClass, "XMatrix", &XCore::sClass, "{51672d19-b40a-4e08-b836-72a4cc51a649}", 0, matrix},
        {&XQuatTransform::sClass, "XQuatTransform", &XMatrix::sClass, "{9ccaf022-4453-4b46-ba87-b5d6312941d8}", 0,
         Plus(matrix, {"Quat"})},
        {&XTransform::sClass, "XTransform", &XMatrix::sClass, "{6fbf0008-51c8-4407-9ba0-00864b1a0a8e}", 0, transform},
        {&XPivotTransform::sClass, "XPivotTransform", &XTransform::sClass, "{2e8c61cc-e742-4cff-a89d-dd043c76437c}", 0,
         Plus(transform, {"RotatePivot", "ScalePivot"})},
        {&XJointTransform::sClass, "XJointTransform", &XTransform::sClass, "{2752ea87-bad4-48ec-af92-86470a92b186}", 0,
         Plus(transform, {"RotateAxis", "JointOrientation"})},
        {&XViewPlaneAlignTransform::sClass, "XViewPlaneAlignTransform", &XTransform::sClass,
         "{87d5e0b2-bb99-47fe-ae60-30cf894ccd79}", 0, transform},
        {&XTraversalMask::sClass,
         "XTraversalMask",
         &XCore::sClass,
         "{205cef8f-1718-4ccf-9394-132c0353af8e}",
         0,
         {"Mask"}},
        {&XDetail::sClass,
         "XDetail",
         &XCore::sClass,
         "{1fccba77-c894-4fac-a5a3-a3f99d2e91c9}",
         0,
         {"Detail", "DetailMode"}},
        {&XDetailSwitch::sClass,
         "XDetailSwitch",
         &XDetail::sClass,
         "{f5e7812f-0355-4bed-abbe-84644a893305}",
         0,
         {"Detail", "DetailMode", "Center", "Range"}},
        {&XDisplayList::sClass,
         "XDisplayList",
         &XContainer::sClass,
         "{79cfc642-e57f-469b-8c47-8a7ea890a8ee}",
         0,
         {"Children"}},
        {&XUnfilteredDisplayList::sClass,
         "XUnfilteredDisplayList",
         &XContainer::sClass,
         "{1aae6d7e-3c5d-48ca-90a6-843cbe376957}",
         0,
         {"DisplayListStream"}},
        {&XMatrixEntry::sClass,
         "XMatrixEntry",
         &XContainer::sClass,
         "{cde7dff9-2195-4355-ad0d-01cd046938b9}",
         0,
         {"FrustumIntersectionMask", "Matrix"}},
        {&XProjectionMatrixEntry::sClass,
         "XProjectionMatrixEntry",
         &XMatrixEntry::sClass,
         "{6fb60c8c-6d1d-4e7f-92c2-b5eca14e48e9}",
         0,
         {"FrustumIntersectionMask", "Matrix"}},
        {&XBinSelector::sClass, "XBinSelector", &XGroup::sClass, "{d6a2e9c4-c341-496c-80b7-be5dd0f3739b}", 0,
         Plus(group, {"OpaqueBin", "TransparentBin"})},
        {&XBinModifier::sClass, "XBinModifier", &XGroup::sClass, "{e23bc99b-df77-4542-9f75-be560952b306}", 0,
         Plus(group, {"OpaqueModifier", "TransparentModifier"})},
        {&XPlatformSelector::sClass, "XPlatformSelector", &XInteriorNode::sClass,
         "{cb936d86-7c8b-4c6b-9183-be29146c0a37}", 0, Plus(interior, {"Platform"})},
        {&XSkin::sClass, "XSkin", &XInteriorNode::sClass, "{428c389d-f4f7-41bd-aa94-359ead62df6e}", 0,
         Plus(interior, {"Skeleton"})},
        {&XSkinShape::sClass, "XSkinShape", &XShape::sClass, "{c8abc4b3-92a0-4e04-b537-f7c3a403ff5a}", 0,
         Plus(shape, {"Bones"})},
        {&XBone::sClass, "XBone", &XInteriorNode::sClass, "{0d0ffe87-0bed-47a4-a5ef-72e1f7496954}", 0,
         Plus(interior, {"PoseMatrix", "Transform", "Affine"})},
        {&XSkeleton::sClass, "XSkeleton", &XNode::sClass, "{19663b3f-0e63-452c-8c44-236a541e9c70}", 0,
         Plus(kNode, {"JointTransforms", "ParentTransforms", "JointNames", "PoseMatrices", "Transforms"})},
        {&XProxy::sClass, "XProxy", &XNode::sClass, "{3f53286e-6847-46d1-a9d3-5be9e91d3a15}", 0, kNode},
        {&XRenderCopy::sClass, "XRenderCopy", &XShape::sClass, "{db38e73b-29e7-4f11-8c38-8fafea88297a}", 0,
         Plus(shape, {"Image"})},
        {&XRenderSetTarget::sClass, "XRenderSetTarget", &XShape::sClass, "{e80445e4-3879-4eec-9134-87a0103e538a}", 0,
         shape},
        {&XSceneCamera::sClass, "XSceneCamera", &XNode::sClass, "{1eb62fee-6add-4105-81fc-65f0e70542bb}", 0,
         Plus(kNode, {"FocalLength", "NearClip", "FarClip", "Aperture"})},
        {&XLight::sClass, "XLight", &XNode::sClass, "{f067d53f-c570-4ed5-ba90-70e3d9a52d6d}", 0, light},
        {&XDirectionalLight::sClass, "XDirectionalLight", &XLight::sClass, "{b55fb36a-d16d-4ca2-9ab0-04347d45ec19}", 0,
         Plus(light, {"Direction"})},
        {&XPointLight::sClass, "XPointLight", &XLight::sClass, "{6a673b1f-2756-418c-b328-d3bc7713f32f}", 0, point},
        {&XSpotLight::sClass, "XSpotLight", &XPointLight::sClass, "{9d5476fe-7b52-4f36-bc83-34af5007e3e6}", 0, spot},
        {&XOglSpotLight::sClass, "XOglSpotLight", &XSpotLight::sClass, "{bf5edc40-8751-4ac2-960a-666d9758e5fd}", 0,
         Plus(spot, {"Cutoff", "Exponent"})},
        {&XD3dSpotLight::sClass, "XD3dSpotLight", &XSpotLight::sClass, "{edb3d1d6-2054-4413-9a7f-7b8bf3fc5e64}", 0,
         Plus(spot, {"Inner", "Falloff", "Outer"})},
        {&XLightScope::sClass,
         "XLightScope",
         &XCore::sClass,
         "{e2c2ced7-c0a6-48b3-8e2f-596b71fc96e4}",
         0,
         {"Lights", "ViewMatrix"}},
    };
}

} // namespace

TEST(XSceneClasses, IdentityFieldsAndDefaultsOfEveryClass)
{
    for (const ClassCase& c : Classes()) {
        SCOPED_TRACE(c.Name);
        XContainerClass* cls = c.Class;
        // A failed ASSERT leaves the whole test, so the classes after this one in the table go
        // unchecked in that run.
        ASSERT_EQ(cls->Initialise(), S_OK);
        EXPECT_STREQ(cls->GetName(), c.Name);
        EXPECT_EQ(cls->GetParent(), c.Parent);
        EXPECT_EQ(cls->GetKind(), kZefKindContainer);
        ASSERT_NE(cls->GetGuid(), nullptr);
        EXPECT_EQ(*cls->GetGuid(), ZefMakeGuid(c.Guid));
        EXPECT_EQ(cls->GetLayoutVersion(), c.LayoutVersion);
        // Looking the GUID up has to give this very class object, not merely one with an equal
        // description.
        EXPECT_EQ(ZefGetCore()->FindClass(ZefMakeGuid(c.Guid)), cls);
        // Must stop the test on a difference, because the loop below reads c.Fields up to the
        // count of the class and would run past the end of a shorter list.
        ASSERT_EQ(cls->GetAllFieldCount(), c.Fields.size());
        for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
            EXPECT_EQ(cls->GetField(i)->GetName(), c.Fields[i]);
            EXPECT_EQ(cls->GetField(i)->GetIndex(), i);
        }

        // A new object: every field at its declared default, the class id as class number,
        // the modified mark set.
        ZefPtr<XContainer> object(static_cast<XContainer*>(ZefCreateInstance(ZefMakeGuid(c.Guid))));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->GetClassNumber(), cls->GetContainerId());
        EXPECT_TRUE(ZefIsModified(object.Get()));
        for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
            const XField* f = cls->GetField(i);
            if (f->IsArray()) {
                // Starts at a value no new array should have, so a call that leaves the count
                // alone fails the check. The default of an array field is to be empty.
                uint32_t count = 99;
                f->GetConstPointer(object.Get(), &count);
                EXPECT_EQ(count, 0u) << f->GetName();
            } else {
                EXPECT_TRUE(f->IsDefault(object.Get())) << f->GetName();
            }
        }
    }
}

TEST(XSceneClasses, DefaultsThatFilesDependOn)
{
    ZefPtr<XNode> node = MakeScene<XNode>();
    // A negative radius cannot be mistaken for a real sphere, not even for one of radius 0 around
    // a point.
    EXPECT_EQ(node->m_Bounds.Radius, -1.0f);
    EXPECT_EQ(node->m_Bounds.Centre, (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(node->m_BoundMode, kUpdateModeDynamic);
    EXPECT_TRUE(node->m_Name.IsEmpty());
    // The description texts the class pages and tools show.
    EXPECT_STREQ(static_cast<const char*>(XNode::sClass.FindField("Bounds")->FindMetadata("Description")),
                 "Bounding volume for this node (including children)");
    EXPECT_STREQ(static_cast<const char*>(XNode::sClass.FindField("BoundMode")->FindMetadata("Description")),
                 "Bounding volume update mode");
    // The low 31 bits are set and the top bit is clear.
    EXPECT_EQ(MakeScene<XTraversalMask>()->m_Mask, 0x7FFFFFFFu);
    EXPECT_EQ(MakeScene<XPlatformSelector>()->m_Platform, kPlatformAll);
    ZefPtr<XBinSelector> bins = MakeScene<XBinSelector>();
    EXPECT_EQ(bins->m_OpaqueBin, 1);
    EXPECT_EQ(bins->m_TransparentBin, 2);
    ZefPtr<XOglSpotLight> spot = MakeScene<XOglSpotLight>();
    EXPECT_TRUE(spot->m_Enable);
    EXPECT_EQ(spot->m_DiffuseColor, (XVector3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(spot->m_Direction, (XVector3{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(spot->m_ConstantAttenuation, 1.0f);
    EXPECT_EQ(spot->m_Cutoff, 90.0f);
    EXPECT_EQ(spot->m_Exponent, 1.0f);
    // Not in the field list of the class, so the table test above cannot see it and its starting
    // value is checked here.
    EXPECT_EQ(spot->m_RendererState, -1);
    ZefPtr<XD3dSpotLight> d3d = MakeScene<XD3dSpotLight>();
    EXPECT_EQ(d3d->m_Falloff, 1.0f);
    EXPECT_EQ(d3d->m_Outer, 90.0f);
    ZefPtr<XQuatTransform> quat = MakeScene<XQuatTransform>();
    // With w at 0 this is a half turn, not the identity, whose w would be 1. Code that wants no
    // rotation has to set the quaternion.
    EXPECT_EQ(quat->GetQuat().z, 1.0f);
    EXPECT_EQ(quat->GetQuat().w, 0.0f);
    EXPECT_TRUE(quat->IsQuatChanged());
    // The field is listed and numbered like the others; only its transient mark sets it apart.
    EXPECT_TRUE(XLight::sClass.FindField("CapturedTransform")->IsTransient());
}

TEST(XSceneClasses, ClassesWithoutFieldsOfTheirOwn)
{
    // The camera is a plain class; every class the program holds is registered at start.
    EXPECT_EQ(XCamera::sClass.GetKind(), kZefKindGeneric);
    uint32_t count = 0;
    // The callback captures nothing and gets the counter through the user pointer, which has to
    // point to a uint32_t.
    ZefForEachClass(
        [](ZefClass* cls, void* user) {
            ++*static_cast<uint32_t*>(user);
            // Either state will do. The table test calls Initialise on its classes, so which state
            // is found here can depend on the tests that ran before.
            EXPECT_TRUE(cls->IsRegistered() || cls->IsInitialised()) << cls->GetName();
        },
        &count);
    // A lower bound, so that new classes do not break the test. The table above has 39 rows, and
    // classes such as XCamera are not among them.
    EXPECT_GT(count, 40u);
}

namespace {
// The stored record of a shape as a tape, written at the current layout.
std::vector<TapeEntry> WriteShape(XShape* shape)
{
    RecordingOutputStream out;
    EXPECT_EQ(shape->Write(&out), S_OK);
    return out.Tape;
}
// Gives the tape without the named entries, the rest in their old order, as playback reads them in
// sequence. The tape comes in by value, so entries can be moved out while the caller's tape stays
// whole for the next case.
std::vector<TapeEntry> Without(std::vector<TapeEntry> tape, std::initializer_list<const char*> names)
{
    std::vector<TapeEntry> kept;
    for (TapeEntry& e : tape) {
        bool drop = false;
        for (const char* n : names)
            drop = drop || e.Name == n;
        if (!drop)
            kept.push_back(std::move(e));
    }
    return kept;
}
} // namespace

// Older records are made from a current one by removing what a layout lacked: SortKey arrives with
// layout 2 and Parameters with layout 3. Reading must succeed and leave the missing fields at
// their defaults.
TEST(XSceneClasses, ShapesFromOlderLayoutsKeepTheFieldsTheyDidNotHave)
{
    ZefPtr<XShape> written = MakeScene<XShape>();
    ZefPtr<XParameterChunk> chunk = MakeScene<XParameterChunk>();
    // The values differ from those of a new shape, so a field that was really read can be told
    // from one left at its default.
    written->m_Flags = 0x2;
    written->m_SortKey = 77;
    EXPECT_EQ(written->m_Parameters.Append(chunk.Get()), S_OK);
    written->m_Name = "shape";
    const std::vector<TapeEntry> tape = WriteShape(written.Get());

    struct Case
    {
        const char* Name;
        uint8_t Version;
        std::vector<TapeEntry> Tape;
        uint32_t SortKey;
        uint32_t Parameters;
    };
    // SortKey and Parameters are the values expected after reading. Layout 2 has the sort key but
    // no parameters, so it gives 77 and 0; layout 1 has neither and gives 0 and 0.
    const Case cases[] = {
        {"layout 1", 1, Without(tape, {"SortKey", "Parameters"}), 0, 0},
        {"layout 2", 2, Without(tape, {"Parameters"}), 77, 0},
        {"layout 3", 3, tape, 77, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XShape> read = MakeScene<XShape>();
        // The version is handed over beside the tape and tells the reader which fields to ask for,
        // so it must fit the entries left on the tape.
        PlaybackInputStream in(c.Tape, c.Version);
        EXPECT_EQ(read->Read(&in), S_OK);
        EXPECT_TRUE(in.Mismatches.empty()) << (in.Mismatches.empty() ? "" : in.Mismatches[0]);
        // Together with the empty mismatch list this shows that the reader asked for exactly the
        // stored entries: none missing and none left over.
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(read->m_Flags, 0x2u);
        EXPECT_EQ(read->m_SortKey, c.SortKey);
        EXPECT_EQ(read->m_Parameters.GetCount(), c.Parameters);
        EXPECT_STREQ(read->m_Name.GetText(), "shape");
    }
}

// Each case writes a good object, reads it back as a control, then puts an object of another class
// into the recorded array and reads again. The second read must fail, report once and leave a null
// in place of the refused object.
TEST(XSceneClasses, StoredArraysRefuseObjectsOfTheWrongClass)
{
    constexpr uint8_t kNewestLayout = 3; // XShape's, under the skin shape
    struct Case
    {
        const char* Field;
        ZefPtr<XContainer> Written; // holds one good element in Field
        ZefPtr<XContainer> Intruder;
        // Counts the null elements in the array under test. Each case has its array in a different
        // class, so each brings its own cast.
        std::function<uint32_t(XContainer*)> NullElements;
    };
    ZefPtr<XInteriorNode> interior = MakeScene<XInteriorNode>();
    // The temporary pointer gives up its reference at the end of the statement; the one taken by
    // the array keeps the shape alive.
    EXPECT_EQ(interior->AddChild(MakeScene<XShape>().Get()), S_OK);
    ZefPtr<XLightScope> scope = MakeScene<XLightScope>();
    EXPECT_EQ(scope->m_Lights.Append(MakeScene<XPointLight>().Get()), S_OK);
    ZefPtr<XSkinShape> skin = MakeScene<XSkinShape>();
    EXPECT_EQ(skin->m_Bones.Append(MakeScene<XBone>().Get()), S_OK);
    // Views the elements of the slot as object pointers and counts the nulls. With a count of 0
    // the loop does not run and the block is not touched.
    auto nulls = [](const MFieldSlot& slot) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < slot.GetCount(); ++i)
            n += reinterpret_cast<ZefObjectBase* const*>(slot.GetBlock()->Elements())[i] == nullptr;
        return n;
    };
    // The intruders are wrong in different ways: an XCore is no node at all, an XShape is a node
    // but no light, and an XNode is the base class of XBone, which is still not enough.
    Case cases[] = {
        {"Children", ZefPtr<XContainer>(interior.Get()), ZefPtr<XContainer>(MakeScene<XCore>().Get()),
         [&](XContainer* o) { return nulls(static_cast<XInteriorNode*>(o)->m_Children); }},
        {"Lights", ZefPtr<XContainer>(scope.Get()), ZefPtr<XContainer>(MakeScene<XShape>().Get()),
         [&](XContainer* o) { return nulls(static_cast<XLightScope*>(o)->m_Lights); }},
        {"Bones", ZefPtr<XContainer>(skin.Get()), ZefPtr<XContainer>(MakeScene<XNode>().Get()),
         [&](XContainer* o) { return nulls(static_cast<XSkinShape*>(o)->m_Bones); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Field);
        RecordingOutputStream out;
        ASSERT_EQ(c.Written->Write(&out), S_OK);
        // The good stored record reads back whole (stored under the newest layout, which holds
        // every field the writer wrote).
        {
            ZefPtr<XContainer> copy(static_cast<XContainer*>(c.Written->GetClass()->CreateInstance()));
            PlaybackInputStream in(out.Tape, kNewestLayout);
            EXPECT_EQ(copy->Read(&in), S_OK);
            EXPECT_EQ(c.NullElements(copy.Get()), 0u);
        }
        // A record whose array names an object of another class.
        bool replaced = false;
        // Changes the recorded tape in place, so the good read has to come before this. The
        // intruder is held by the case and outlives the read.
        for (TapeEntry& e : out.Tape) {
            if (e.Name == c.Field && !e.Refs.empty()) {
                e.Refs[0] = c.Intruder.Get();
                replaced = true;
            }
        }
        // Without a swapped reference the record would still be good, and the read below would say
        // nothing about refusal.
        ASSERT_TRUE(replaced);
        ZefPtr<XContainer> read(static_cast<XContainer*>(c.Written->GetClass()->CreateInstance()));
        PlaybackInputStream in(out.Tape, kNewestLayout);
        ErrorReportCapture errors;
        EXPECT_EQ(read->Read(&in), E_NOINTERFACE);
        EXPECT_EQ(errors.Occurrences("refuses an object of class"), 1);
        // The refused element keeps its place in the array as a null, so code that walks such an
        // array after a failed read has to expect one.
        EXPECT_EQ(c.NullElements(read.Get()), 1u);
    }
}

TEST(XSceneClasses, ASharedChildLivesUntilEveryParentDropsIt)
{
    ZefPtr<XGroup> a = MakeScene<XGroup>();
    ZefPtr<XGroup> b = MakeScene<XGroup>();
    // A raw pointer that holds no reference: after two parents take the shape its count is 2, not
    // 3.
    XShape* shared = ZefNewSceneObject<XShape>();
    // Taken after the shape was made, so this number includes it.
    const int before = XShape::sClass.GetLiveCount();
    EXPECT_EQ(a->AddChild(shared), S_OK);
    EXPECT_EQ(b->AddChild(shared), S_OK);
    EXPECT_EQ(shared->GetRefCount(), 2);
    // The group goes away with its last pointer and releases its child, which takes the count from
    // 2 to 1 and leaves the shape alive.
    a.Reset();
    EXPECT_EQ(XShape::sClass.GetLiveCount(), before);
    EXPECT_EQ(shared->GetRefCount(), 1);
    // Drops the last reference and destroys the shape. The raw pointer must not be used from here
    // on, so only the live count of the class is asked.
    EXPECT_EQ(b->m_Children.Remove(0), S_OK);
    EXPECT_EQ(XShape::sClass.GetLiveCount(), before - 1);
}

TEST(XSceneClasses, ReferencesAreReleasedWithTheirHolder)
{
    ZefPtr<XCore> core = MakeScene<XCore>();
    // A plain node is enough here, since SetSkeleton accepts it and the test looks only at
    // reference counts.
    ZefPtr<XNode> skeleton = MakeScene<XNode>();
    {
        // The inner block ends the life of the group and the skin, while the core and the skeleton
        // stay held by the outer pointers.
        ZefPtr<XGroup> group = MakeScene<XGroup>();
        group->SetCore(core.Get());
        group->SetCore(core.Get()); // the same core again keeps one reference
        ZefPtr<XSkin> skin = MakeScene<XSkin>();
        skin->SetSkeleton(skeleton.Get());
        // One reference from the local pointer and one from the holder.
        EXPECT_EQ(core->GetRefCount(), 2);
        EXPECT_EQ(skeleton->GetRefCount(), 2);
    }
    EXPECT_EQ(core->GetRefCount(), 1);
    EXPECT_EQ(skeleton->GetRefCount(), 1);
}

TEST(XSceneClasses, TransparencyClassBits)
{
    struct Case
    {
        uint32_t Flags;
        uint32_t Class;
        bool Transparent;
    };
    // Bit 0x2 means blended and bit 0x4 cut-out; the other bits play no part. 0xF9 has neither and
    // stays opaque, while 0xFB is the same value with 0x2 added and becomes blended. Cut-out
    // shapes do not go to the transparent bin.
    const Case cases[] = {{0x0, kTransparencyOpaque, false},
                          {0x2, kTransparencyBlended, true},
                          {0x4, kTransparencyCutOut, false},
                          {0xF9, kTransparencyOpaque, false},
                          {0xFB, kTransparencyBlended, true}};
    ZefPtr<XShape> shape = MakeScene<XShape>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        // One shape serves all rows, so the class has to follow the flags as they are now, not as
        // they were at an earlier call.
        shape->m_Flags = c.Flags;
        EXPECT_EQ(shape->GetTransparencyClass(), c.Class);
        EXPECT_EQ(shape->GoesToTransparentBin(), c.Transparent);
    }
    shape->m_Flags = 0xF1;
    shape->SetTransparencyClass(kTransparencyCutOut);
    // Only the class bits change: 0xF1 has neither of them, and setting 0x4 gives 0xF5 with the
    // other bits kept.
    EXPECT_EQ(shape->m_Flags, 0xF5u);
}
