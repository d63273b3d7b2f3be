// Animation instances: binding a map to a model, blending clips into the bound fields, the end
// pose of a clip, and attaches that fail.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/animation/AnimationTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTexturePlacement2D.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <string>
#include <vector>

namespace {

// root > arm (group, XTransform core) > hand (camera); root > body (shape with a colour set and
// a texture placement).
struct Model
{
    // Built by its initialiser, so it exists before the constructor body runs; Arm, Hand and Body
    // stay null until the constructor adds them.
    ZefPtr<XGroup> Root = NewScene<XGroup>();
    ZefPtr<XGroup> Arm;
    ZefPtr<XTransform> ArmCore = NewScene<XTransform>();
    ZefPtr<XSceneCamera> Hand;
    ZefPtr<XShape> Body;
    ZefPtr<XConstColorSet> Colors = NewScene<XConstColorSet>();
    ZefPtr<XTexturePlacement2D> Placement = NewScene<XTexturePlacement2D>();

    // Parents are added before their children, because AddNode takes the live parent. The
    // geometry, shader and stage are held only by local pointers here, so after the constructor
    // returns they are reached through the body alone.
    Model()
    {
        Root->m_Name = "root";
        Arm = AddNode<XGroup>(Root.Get(), "arm");
        Arm->SetCore(ArmCore.Get());
        Hand = AddNode<XSceneCamera>(Arm.Get(), "hand");
        Body = AddNode<XShape>(Root.Get(), "body");
        ZefPtr<XTriangleSet> geometry = NewScene<XTriangleSet>();
        geometry->SetColorSet(Colors.Get());
        Body->SetGeometry(geometry.Get());
        ZefPtr<XSimpleShader> shader = NewScene<XSimpleShader>();
        ZefPtr<XTextureStage> stage = NewScene<XTextureStage>();
        // The placement hangs off the shape through its shader and first texture stage. That chain
        // is what lets an entry with the path "body" and kAnimTargetTextureGen end at Placement.
        stage->SetTextureGen(Placement.Get());
        shader->SetFirstTextureStage(stage.Get());
        Body->SetShader(shader.Get());
    }
};

// Field indices, looked up once the classes are set up.
uint8_t TranslateField()
{
    return FieldIndex<XTransform>("Translate");
}
uint8_t FocalLengthField()
{
    return FieldIndex<XSceneCamera>("FocalLength");
}
uint8_t ColorField()
{
    return FieldIndex<XConstColorSet>("Color");
}
uint8_t RotateUVField()
{
    return FieldIndex<XTexturePlacement2D>("RotateUV");
}

// The library has to be set before Attach, which returns E_FAIL without one. The checks are EXPECT
// rather than ASSERT because a googletest ASSERT cannot be used in a function that returns a
// value.
ZefPtr<XAnimInstance> Attached(XAnimClipLibrary* library, XNode* root)
{
    ZefPtr<XAnimInstance> instance = NewScene<XAnimInstance>();
    EXPECT_EQ(instance->SetClipLibrary(library), S_OK);
    EXPECT_EQ(instance->Attach(root), S_OK);
    return instance;
}

// One row of the blend table: clip 0 and clip 1 each hold a constant value and a weight, and
// Written is the focal length expected after one Update.
struct BlendCase
{
    const char* Name;
    uint16_t Flags;
    float Weights[2];
    float Values[2];
    float Written;
};

class Blending : public ::testing::TestWithParam<BlendCase>
{
};

// Both clips drive the same entry with constant channels, so the result depends on flags, weights
// and values but not on the time, which is never set here.
TEST_P(Blending, WritesTheBlendedValue)
{
    const BlendCase& c = GetParam();
    Model model;
    // The map has one entry, so each clip supplies exactly one channel. The blend mode belongs to
    // that entry, not to the clips.
    ZefPtr<XAnimClipLibrary> library =
        BuildLibrary({{"arm|hand", FocalLengthField(), 0, c.Flags}},
                     {{"a", 1.0f, {Constant(c.Values[0])}}, {"b", 1.0f, {Constant(c.Values[1])}}});
    ZefPtr<XAnimInstance> instance = Attached(library.Get(), model.Root.Get());
    EXPECT_EQ(instance->SetClipWeight(0, c.Weights[0]), S_OK);
    EXPECT_EQ(instance->SetClipWeight(1, c.Weights[1]), S_OK);
    ASSERT_EQ(instance->Update(), S_OK);
    EXPECT_FLOAT_EQ(model.Hand->m_FocalLength, c.Written);
}

// Without a flag the weighted values are summed: 0.1 x 4 + 0.1 x 8 = 1.2. Normalising divides by
// the total weight: 1.2 / 0.2 = 6. When the weights already add up to 1, both modes agree, as in
// 0.25 x 4 + 0.75 x 8 = 7. The maximum starts from 0, so -3 and -5 give 0. The names become part
// of the test names and so must be unique.
INSTANTIATE_TEST_SUITE_P(Table, Blending,
                         ::testing::Values(BlendCase{"Normalised", kAnimBlendNormalise, {0.25f, 0.75f}, {4, 8}, 7},
                                           BlendCase{"Summed", 0, {0.25f, 0.75f}, {4, 8}, 7},
                                           BlendCase{"SummedHalves", 0, {0.5f, 0.5f}, {4, 8}, 6},
                                           BlendCase{"NormalisedHalves", kAnimBlendNormalise, {0.5f, 0.5f}, {4, 8}, 6},
                                           BlendCase{"NormalisedLight", kAnimBlendNormalise, {0.1f, 0.1f}, {4, 8}, 6},
                                           BlendCase{"SummedLight", 0, {0.1f, 0.1f}, {4, 8}, 1.2f},
                                           BlendCase{"MaximumStartsFromZero", kAnimBlendMaximum, {1, 1}, {-3, -5}, 0},
                                           BlendCase{"MaximumTakesTheLargest", kAnimBlendMaximum, {0.2f, 1}, {3, 5}, 5},
                                           BlendCase{"OnlyWeightedClipsCount", 0, {0, 1}, {4, 8}, 8}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The flags choose which object behind a path is animated: the core of "arm", or the colour set or
// texture placement of "body". Four entries therefore reach three objects, two of them sharing the
// arm's core.
TEST(XAnimInstance, AnimatesCoresColourSetsAndTexturePlacements)
{
    Model model;
    // Each clip lists its channels in the order of these entries. The checks below expect each
    // value to reach its own entry, even where sorting puts RotateUV before Color.
    ZefPtr<XAnimClipLibrary> library = BuildLibrary(
        {{"arm", TranslateField(), 0, kAnimTargetCore},
         {"arm", TranslateField(), 2, kAnimTargetCore},
         {"body", ColorField(), 1, kAnimTargetColorSet},
         {"body", RotateUVField(), 0, kAnimTargetTextureGen}},
        {{"wave",
          2.0f,
          {Channel({Key(0, 0, 1, 1, 1, 1), Key(2, 2, 1, 1, 1, 1)}), Constant(-4), Constant(0.25f), Constant(1.5f)}}});
    ZefPtr<XAnimInstance> instance = Attached(library.Get(), model.Root.Get());
    // The binding count must hold before single bindings are looked at, so a mismatch ends the
    // test here.
    ASSERT_EQ(instance->GetBindingCount(), 4u);
    EXPECT_EQ(instance->GetBindingTarget(0), model.ArmCore.Get());
    // The map is sorted by path and field index.
    const bool colorFirst = ColorField() < RotateUVField();
    EXPECT_EQ(instance->GetBindingTarget(colorFirst ? 2 : 3), model.Colors.Get());
    EXPECT_EQ(instance->GetBindingTarget(colorFirst ? 3 : 2), model.Placement.Get());
    EXPECT_EQ(instance->GetRoot(), model.Root.Get());
    // Animated targets are never swapped for shared copies.
    EXPECT_EQ(model.ArmCore->GetInternalFlags() & 0x09, 0x08);

    ZefClearModified(model.ArmCore.Get());
    ZefClearModified(model.Placement.Get());
    // Gives y and z known values that the clip can be seen to keep or replace. The modified mark
    // is cleared again afterwards, so that a mark found at the end can only come from the update.
    model.ArmCore->SetTranslate({7.0f, 8.0f, 9.0f});
    ZefClearModified(model.ArmCore.Get());
    EXPECT_EQ(instance->SetClipWeight(0, 1.0f), S_OK);
    // Halfway through the 2 s clip, whose x channel runs from 0 to 2, so x is expected to be 1.
    // The other channels are constant and can be compared exactly.
    EXPECT_EQ(instance->SetTime(1.0f), S_OK);
    ASSERT_EQ(instance->Update(), S_OK);
    // Unanimated components keep their values; the write marks what derives from the field.
    EXPECT_NEAR(model.ArmCore->GetTranslate().x, 1.0f, 1e-6f);
    EXPECT_EQ(model.ArmCore->GetTranslate().y, 8.0f);
    EXPECT_EQ(model.ArmCore->GetTranslate().z, -4.0f);
    EXPECT_EQ(model.Colors->m_Color.g, 0.25f);
    // Red has no entry in the map, so only green changes.
    EXPECT_EQ(model.Colors->m_Color.r, 1.0f);
    EXPECT_EQ(model.Placement->m_RotateUV, 1.5f);
    EXPECT_TRUE(ZefIsModified(model.ArmCore.Get()));
    EXPECT_TRUE(ZefIsModified(model.Placement.Get()));
}

// The ramp's value equals its time in seconds, so the focal length reads back the clip's local
// time directly.
TEST(XAnimInstance, ClipsPlayAtTheirOwnRateAndOffset)
{
    Model model;
    ZefPtr<XAnimClipLibrary> library =
        BuildLibrary({{"arm|hand", FocalLengthField(), 0, 0}},
                     {{"ramp", 4.0f, {Channel({Key(0, 0, 1, 1, 1, 1), Key(4, 4, 1, 1, 1, 1)})}}});
    ZefPtr<XAnimInstance> instance = Attached(library.Get(), model.Root.Get());
    EXPECT_EQ(instance->SetClipWeight(0, 1.0f), S_OK);
    // The offset comes first and the rate second: local time is rate x instance time + offset.
    EXPECT_EQ(instance->SetClipTime(0, 1.0f, 0.5f), S_OK);
    EXPECT_EQ(instance->SetTime(4.0f), S_OK); // 0.5 x 4 + 1
    ASSERT_EQ(instance->Update(), S_OK);
    EXPECT_NEAR(model.Hand->m_FocalLength, 3.0f, 1e-5f);
    // The clip's own rate and offset leave the instance's time alone.
    EXPECT_EQ(instance->GetTime(), 4.0f);
}

// The flag follows the stored bits of the weight, not its size: going from 0 to 0.5 sets it, while
// 0.5 to 0.7 does not. Update clears it, so an Update has to come between the steps for each check
// to speak of the last change alone.
TEST(XAnimInstance, ContributionGoesStaleOnlyWhenAWeightTurnsZeroOrNonZero)
{
    Model model;
    ZefPtr<XAnimClipLibrary> library =
        BuildLibrary({{"arm|hand", FocalLengthField(), 0, 0}}, {{"a", 1.0f, {Constant(2)}}});
    ZefPtr<XAnimInstance> instance = Attached(library.Get(), model.Root.Get());
    EXPECT_EQ(instance->Update(), S_OK);
    EXPECT_FALSE(instance->IsContributionStale());
    EXPECT_EQ(instance->SetClipWeight(0, 0.5f), S_OK);
    EXPECT_TRUE(instance->IsContributionStale());
    EXPECT_EQ(instance->Update(), S_OK);
    EXPECT_EQ(instance->SetClipWeight(0, 0.7f), S_OK);
    EXPECT_FALSE(instance->IsContributionStale());
    // -0.0f compares equal to 0.0f as a float, yet it counts as non-zero here. The change from 0.7
    // is therefore not a crossing, but the next step to 0.0f is.
    EXPECT_EQ(instance->SetClipWeight(0, -0.0f), S_OK); // a non-zero bit pattern
    EXPECT_FALSE(instance->IsContributionStale());
    EXPECT_EQ(instance->SetClipWeight(0, 0.0f), S_OK);
    EXPECT_TRUE(instance->IsContributionStale());
    // A clip of weight 0 writes nothing.
    model.Hand->m_FocalLength = 50.0f;
    EXPECT_EQ(instance->Update(), S_OK);
    EXPECT_EQ(model.Hand->m_FocalLength, 50.0f);
}

// ApplyClip needs neither a weight nor a time: it writes the values at the clip's end, here 5 at 2
// s, and leaves the stored weight at 0.
TEST(XAnimInstance, ApplyClipWritesTheEndPoseOfOneClip)
{
    Model model;
    // An empty channel record means that the clip does not animate that entry. Clip a leaves the
    // lens alone, while clip b would drive both entries.
    ZefPtr<XAnimClipLibrary> library =
        BuildLibrary({{"arm", TranslateField(), 0, kAnimTargetCore}, {"arm|hand", FocalLengthField(), 0, 0}},
                     {{"a", 2.0f, {Channel({Key(0, 1), Key(2, 5)}), XAnimChannelRecord()}},
                      {"b", 1.0f, {Constant(3), Constant(9)}}});
    ZefPtr<XAnimInstance> instance = Attached(library.Get(), model.Root.Get());
    model.Hand->m_FocalLength = 35.0f;
    ASSERT_EQ(instance->ApplyClip(0), S_OK);
    EXPECT_EQ(model.ArmCore->GetTranslate().x, 5.0f);
    EXPECT_EQ(model.Hand->m_FocalLength, 35.0f); // not animated by clip a
    EXPECT_EQ(instance->GetClipState(0)->Weight, 0.0f);
    // The library has two clips, so index 2 is the first one out of range.
    EXPECT_EQ(instance->ApplyClip(2), E_INVALIDARG);
}

XNode* CountingSearch(XNode* root, const char* path);
// The search action is a plain function pointer and cannot carry state, so the log is global and
// has to be cleared before each use.
std::vector<std::string> gSearches;
XNode* CountingSearch(XNode* root, const char* path)
{
    // Notes the path, then passes the call to the normal search so that the bindings are still
    // made.
    gSearches.push_back(path);
    return ZefFindAnimNode(root, path);
}

// Counts the node searches of one attach through a replaced search function.
TEST(XAnimInstance, SearchesOncePerRunOfEqualPaths)
{
    Model model;
    ZefPtr<XAnimClipLibrary> library = BuildLibrary({{"arm", TranslateField(), 0, kAnimTargetCore},
                                                     {"arm", TranslateField(), 1, kAnimTargetCore},
                                                     {"arm|hand", FocalLengthField(), 0, 0}},
                                                    {{"a", 1.0f, {Constant(1), Constant(2), Constant(3)}}});
    ZefPtr<XAnimInstance> instance = NewScene<XAnimInstance>();
    EXPECT_EQ(instance->SetClipLibrary(library.Get()), S_OK);
    gSearches.clear();
    // Has to be set before Attach, and again before any later attach that should use it.
    EXPECT_EQ(instance->SetSearchAction(&CountingSearch), S_OK);
    ASSERT_EQ(instance->Attach(model.Root.Get()), S_OK);
    // The three entries lead to three calls in map order: "arm" twice, then "arm|hand".
    EXPECT_EQ(gSearches, (std::vector<std::string>{"arm", "arm", "arm|hand"}));
    // The attach let go of the search it was given.
    gSearches.clear();
    // A second attach on the same instance succeeds, and its empty log shows that the normal
    // search is back in use.
    ASSERT_EQ(instance->Attach(model.Root.Get()), S_OK);
    EXPECT_TRUE(gSearches.empty());
}

// A path names nodes that lie below one another, though not necessarily directly, and it need not
// begin at the root it is searched from.
TEST(XAnimNodeSearch, PathsMatchNamesInOrderAnywhereBelow)
{
    Model model;
    ZefPtr<XGroup> other = AddNode<XGroup>(model.Root.Get(), "other");
    // A second node called "hand" makes the paths ambiguous. It sits under "other", which was
    // added after "arm".
    ZefPtr<XSceneCamera> strayHand = AddNode<XSceneCamera>(other.Get(), "hand");
    EXPECT_EQ(ZefFindAnimNode(model.Root.Get(), "root|arm|hand"), model.Hand.Get());
    // Skips the arm between the two names. Both hands lie below the root, and the one under "arm"
    // is met first.
    EXPECT_EQ(ZefFindAnimNode(model.Root.Get(), "root|hand"), model.Hand.Get()); // first in depth-first order
    EXPECT_EQ(ZefFindAnimNode(model.Root.Get(), "other|hand"), strayHand.Get());
    // Both names exist in the tree, but no hand lies below the body, so the path as a whole fails.
    EXPECT_EQ(ZefFindAnimNode(model.Root.Get(), "body|hand"), nullptr);
    EXPECT_EQ(ZefFindAnimNode(model.Root.Get(), "body"), model.Body.Get());
}

// One entry that cannot be bound, with the exact report expected for it.
struct AttachFailure
{
    const char* Name;
    // A function rather than a finished entry, because the table is built before the tests run and
    // FieldIndex needs the classes to be set up.
    EntrySpec (*Entry)();
    // Compared as a whole, so the number in brackets and the line ending count too.
    const char* Report;
};

class FailedAttach : public ::testing::TestWithParam<AttachFailure>
{
};

// An attach that fails part of the way keeps what it has bound, and the instance can still be
// updated afterwards.
TEST_P(FailedAttach, IsReportedAndLeavesTheInstanceUsable)
{
    Model model;
    // "arm|hand" sorts before each of the failing paths in the table, so the good entry is binding
    // 0 and the failing one is binding 1.
    ZefPtr<XAnimClipLibrary> library = BuildLibrary({{"arm|hand", FocalLengthField(), 0, 0}, GetParam().Entry()},
                                                    {{"a", 1.0f, {Constant(1), Constant(2)}}});
    ZefPtr<XAnimInstance> instance = NewScene<XAnimInstance>();
    EXPECT_EQ(instance->SetClipLibrary(library.Get()), S_OK);
    // Starts capturing only now, so that the count covers the attach alone.
    ErrorReportCapture errors;
    EXPECT_EQ(instance->Attach(model.Root.Get()), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Text(), GetParam().Report);
    // The bindings made so far stay.
    EXPECT_EQ(instance->GetBindingTarget(0), model.Hand.Get());
    EXPECT_EQ(instance->GetBindingTarget(1), nullptr);
    EXPECT_EQ(instance->SetClipWeight(0, 1.0f), S_OK);
    // Update has to pass over the empty binding 1 and still write clip a's 1 to the lens.
    EXPECT_EQ(instance->Update(), S_OK);
    EXPECT_EQ(model.Hand->m_FocalLength, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedAttach,
    ::testing::Values(AttachFailure{"MissingNode",
                                    [] {
                                        // The arm exists and only the last name is missing, which
                                        // is reported with a different number from a path whose
                                        // first name is missing.
                                        return EntrySpec{"arm|toe", 0, 0, 0};
                                    },
                                    ".\\AnimInstanceImpl (166): Failed to find node: arm|toe\r\n"},
                      AttachFailure{"MissingFirstNode",
                                    [] {
                                        return EntrySpec{"leg|foot", 0, 0, 0};
                                    },
                                    ".\\AnimInstanceImpl (151): Failed to find node: leg|foot\r\n"},
                      AttachFailure{"MissingField",
                                    [] {
                                        return EntrySpec{"body", 200, 0, 0};
                                    },
                                    ".\\AnimInstanceImpl (209): Failed to find field 200 on node: body\n"},
                      AttachFailure{
                          "ArrayField",
                          [] {
                              // Runs inside the test, where the lookup by name works. The field is
                              // found but refused, since it holds several values.
                              return EntrySpec{"body", FieldIndex<XShape>("Parameters"), 0, 0};
                          },
                          ".\\AnimInstanceImpl (215): Cannot animate multi-value field: Parameters <- body\r\n"},
                      AttachFailure{"CoreOfANodeWithout",
                                    [] {
                                        // The body is found but was given no core, and this is
                                        // reported in the same words as a missing node.
                                        return EntrySpec{"body", 0, 0, kAnimTargetCore};
                                    },
                                    ".\\AnimInstanceImpl (151): Failed to find node: body\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(XAnimInstance, NeedsALibraryAndBindings)
{
    Model model;
    ZefPtr<XAnimInstance> instance = NewScene<XAnimInstance>();
    ErrorReportCapture errors;
    EXPECT_EQ(instance->Attach(model.Root.Get()), E_FAIL);
    EXPECT_EQ(instance->AttachToNode(model.Hand.Get()), E_FAIL);
    // The library is missing here too, yet the report names the node, so the node is checked
    // first.
    EXPECT_EQ(instance->AttachToNode(nullptr), E_FAIL);
    EXPECT_EQ(errors.Text(), "XAnimInstance::Attach failed - no clip library!\n"
                             "XAnimInstance::AttachToNode failed - no clip library!\n"
                             "XAnimInstance::AttachToNode failed - invalid node specified!\n");
    // Called after the text is compared, so the comparison covers the three attaches alone.
    EXPECT_EQ(instance->Update(), E_FAIL);
    EXPECT_EQ(instance->ApplyClip(0), E_FAIL);
}

// AttachToNode does not look at the paths: neither "anything" nor "else" names a node of the
// model, and both entries still end at the hand.
TEST(XAnimInstance, AttachToNodeBindsEveryEntryToOneNode)
{
    Model model;
    // The second entry shares the lens with the first but has empty channels in both clips, so it
    // does not disturb the result.
    ZefPtr<XAnimClipLibrary> library = BuildLibrary(
        {{"anything", FocalLengthField(), 0, kAnimBlendNormalise}, {"else", FocalLengthField(), 0, 0}},
        {{"a", 1.0f, {Constant(2), XAnimChannelRecord()}}, {"b", 1.0f, {Constant(6), XAnimChannelRecord()}}});
    ZefPtr<XAnimInstance> instance = NewScene<XAnimInstance>();
    EXPECT_EQ(instance->SetClipLibrary(library.Get()), S_OK);
    ASSERT_EQ(instance->AttachToNode(model.Hand.Get()), S_OK);
    EXPECT_EQ(instance->GetBindingTarget(1), model.Hand.Get());
    EXPECT_EQ(model.Hand->GetInternalFlags() & 0x08, 0);
    EXPECT_EQ(instance->SetClipWeight(0, 0.25f), S_OK);
    EXPECT_EQ(instance->SetClipWeight(1, 0.25f), S_OK);
    EXPECT_EQ(instance->Update(), S_OK);
    // No normalisation after AttachToNode: 0.25 x 2 + 0.25 x 6.
    EXPECT_FLOAT_EQ(model.Hand->m_FocalLength, 2.0f);
}

} // namespace
