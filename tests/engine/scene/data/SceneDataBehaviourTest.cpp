// What the scene data classes do beyond holding fields: attribute equality and the modified
// mark, packed vertex decoding, texture placement, images (serials, mip layout, alpha classes,
// colour keys, refused layouts), geometry transparency and the checks of loaded sets, shader
// attribute replacement, graph-set lookups, external references that never keep their target
// alive, and the default traversal of shaders, stages, geo-sets, selectors and references.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XLineStipple.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XStencilTest.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/game/XLightGrid.h"
#include "engine/scene/data/game/XPathFinderData.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XPointSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/refs/XContainerSelector.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTexturePlacement2D.h"
#include "engine/scene/data/textures/XTexturePlacement2DParameters.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3psSet.h"
#include "engine/scene/data/vertex/XCoord3sSet_1uScale.h"
#include "engine/scene/data/vertex/XCoord3sSet_4fScale.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XNormal3sSet_1uScale.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"
#include "engine/scene/graph/XProxy.h"
#include "tests/support/ErrorReportCapture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Notes the class of every leaf it reaches.
class TDataVisitAction : public XAction
{
    ZEF_DECLARE_CLASS(TDataVisitAction, XAction, "{5a0e49a4-5e8b-4d7c-9a55-2f6bb3d1c0e1}")
public:
    // Kept in the order of the visits, which the traversal tests compare along with the names.
    std::vector<std::string> Visited;

    static ZefResult Note(XAction* action, XContainer* container)
    {
        // The cast holds because this method is entered only in the table of TDataVisitAction. The
        // name comes from the object's own class, so a row for a base class still records XFog or
        // XIndexSet.
        static_cast<TDataVisitAction*>(action)->Visited.push_back(container->GetClass()->GetName());
        return S_OK;
    }
};
ZEF_IMPLEMENT_CLASS(TDataVisitAction, XAction)

namespace {
// The rows name base classes and also serve what derives from them, as the XAttribute row does for
// XMaterial. Geo-sets, shaders, texture stages, selectors and external references have no row
// here, so a visit passes through them by their default traversal and their own names do not
// appear in the result. The row of nulls closes the table.
const XActionMethodRow kDataVisitRows[] = {
    {&XVertexDataSet::kClassGuid, &TDataVisitAction::Note, kActionModeExact, 0},
    {&XIndexArray::kClassGuid, &TDataVisitAction::Note, kActionModeExact, 0},
    {&XAttribute::kClassGuid, &TDataVisitAction::Note, kActionModeExact, 0},
    {&XImage::kClassGuid, &TDataVisitAction::Note, kActionModeExact, 0},
    {&XTextureGen::kClassGuid, &TDataVisitAction::Note, kActionModeExact, 0},
    {&XProxy::kClassGuid, &TDataVisitAction::Note, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(TDataVisitAction, kDataVisitRows)

namespace {

// Uses a new action for each call, so the list starts empty and two visits in one test do not mix.
// The check on Apply means that a root with nothing to visit must still succeed.
std::vector<std::string> Visit(XContainer* root)
{
    ZefPtr<TDataVisitAction> action(static_cast<TDataVisitAction*>(TDataVisitAction::CreateObject()));
    EXPECT_EQ(action->Apply(root), S_OK);
    return action->Visited;
}

// ---------------------------------------------------------------- attributes

struct EqualityCase
{
    const char* Name;
    std::function<ZefPtr<XAttribute>()> MakeA;
    std::function<ZefPtr<XAttribute>()> MakeB;
    // Expected for both directions, a against b and b against a.
    bool Equal;
};

// Builds an attribute whose fields are written directly by edit, and returns it as the base type.
// The returned pointer takes its own reference before the local one lets go, so the object
// survives the return.
template <class T> ZefPtr<XAttribute> Attr(std::function<void(T*)> edit = nullptr, bool defaultMark = false)
{
    ZefPtr<T> a = MakeScene<T>();
    if (edit)
        edit(a.Get());
    a->SetDefaultMark(defaultMark);
    return ZefPtr<XAttribute>(a.Get());
}

// The list is a local static: it is built at the first call and lives until the program ends, so
// the reference stays valid for the registered tests.
const std::vector<EqualityCase>& EqualityCases()
{
    // Two attributes that are both disabled and both carry the default mark count as equal
    // whatever their other fields say, since Less and Greater then compare equal. Take the mark
    // from one of them, or enable both, and the fields decide. Attributes of different classes are
    // unequal.
    static const std::vector<EqualityCase> cases = {
        {"DisabledAlphaTestsWithDefaultMarkAreEqual",
         [] { return Attr<XAlphaTest>([](XAlphaTest* a) { a->m_CompareFunction = kCompareFunctionLess; }, true); },
         [] { return Attr<XAlphaTest>([](XAlphaTest* a) { a->m_CompareFunction = kCompareFunctionGreater; }, true); },
         true},
        {"DisabledAlphaTestsOneWithoutMarkDiffer",
         [] { return Attr<XAlphaTest>([](XAlphaTest* a) { a->m_CompareFunction = kCompareFunctionLess; }, true); },
         [] { return Attr<XAlphaTest>([](XAlphaTest* a) { a->m_CompareFunction = kCompareFunctionGreater; }); }, false},
        {"EnabledAlphaTestsWithMarkCompareFields",
         [] { return Attr<XAlphaTest>([](XAlphaTest* a) { a->m_Enable = true; }, true); },
         [] {
             return Attr<XAlphaTest>(
                 [](XAlphaTest* a) {
                     a->m_Enable = true;
                     // Both tests are enabled here, so this value counts although both carry the
                     // default mark.
                     a->m_RefValue = 0.5f;
                 },
                 true);
         },
         false},
        {"DisabledDepthTestsWithMarkIgnoreRange",
         [] { return Attr<XDepthTest>([](XDepthTest* a) { a->m_Enable = false; }, true); },
         [] {
             return Attr<XDepthTest>(
                 [](XDepthTest* a) {
                     a->m_Enable = false;
                     // Differs from the other test's far value, but is ignored because both are
                     // disabled and marked.
                     a->m_FarZ = 0.5f;
                 },
                 true);
         },
         true},
        {"DisabledStencilTestsWithMark",
         [] { return Attr<XStencilTest>([](XStencilTest* a) { a->m_TestMask = 1; }, true); },
         [] { return Attr<XStencilTest>(nullptr, true); }, true},
        {"DisabledLightingWithMark",
         [] { return Attr<XLightingEnable>([](XLightingEnable* a) { a->m_TwoSided = true; }, true); },
         [] { return Attr<XLightingEnable>(nullptr, true); }, true},
        {"DisabledFogWithoutMarkComparesFields", [] { return Attr<XFog>([](XFog* a) { a->m_Density = 2.0f; }); },
         [] { return Attr<XFog>(); }, false},
        {"EqualMaterials", [] { return Attr<XMaterial>([](XMaterial* a) { a->m_Power = 8.0f; }); },
         [] { return Attr<XMaterial>([](XMaterial* a) { a->m_Power = 8.0f; }); }, true},
        {"MaterialsWithOtherDiffuse", [] { return Attr<XMaterial>(); },
         [] { return Attr<XMaterial>([](XMaterial* a) { a->m_Diffuse.g = 0.3f; }); }, false},
        {"MaterialAndFog", [] { return Attr<XMaterial>(); }, [] { return Attr<XFog>(); }, false},
        {"BlendModesWithOtherFactor", [] { return Attr<XBlendModeGL>(); },
         [] { return Attr<XBlendModeGL>([](XBlendModeGL* a) { a->m_SourceFactor = kBlendFactorSrcAlpha; }); }, false},
        {"LineStipplesAlike", [] { return Attr<XLineStipple>(); }, [] { return Attr<XLineStipple>(); }, true},
    };
    return cases;
}

class AttributeEqualityTest : public ::testing::TestWithParam<EqualityCase>
{
};

TEST_P(AttributeEqualityTest, DecidesTheSameRenderState)
{
    ZefPtr<XAttribute> a = GetParam().MakeA();
    ZefPtr<XAttribute> b = GetParam().MakeB();
    // Equality has to be symmetric, so both orders are asked. Each attribute must also equal
    // itself, and comparing with null is answered with false rather than being an error.
    EXPECT_EQ(a->IsEqual(b.Get()), GetParam().Equal);
    EXPECT_EQ(b->IsEqual(a.Get()), GetParam().Equal);
    EXPECT_TRUE(a->IsEqual(a.Get()));
    EXPECT_FALSE(a->IsEqual(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, AttributeEqualityTest, ::testing::ValuesIn(EqualityCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Attribute, EverySetterMarksModified)
{
    ZefPtr<XStencilTest> stencil = MakeScene<XStencilTest>();
    const std::vector<std::function<void()>> setters = {
        [&] { stencil->SetEnable(true); },   [&] { stencil->SetCompareFunction(kCompareFunctionLess); },
        [&] { stencil->SetFailOp(1); },      [&] { stencil->SetDepthPassOp(2); },
        [&] { stencil->SetDepthFailOp(3); }, [&] { stencil->SetRefValue(4); },
        [&] { stencil->SetTestMask(5); },
    };
    EXPECT_TRUE(ZefIsModified(stencil.Get())) << "new objects start modified";
    for (const auto& set : setters) {
        // Cleared before each setter; otherwise the mark left by the previous one, or by
        // construction, would hide a setter that does not mark.
        ZefClearModified(stencil.Get());
        set();
        EXPECT_TRUE(ZefIsModified(stencil.Get()));
    }
    ZefPtr<XMaterial> material = MakeScene<XMaterial>();
    ZefClearModified(material.Get());
    material->SetAmbient({0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_TRUE(ZefIsModified(material.Get()));
}

TEST(Attribute, TakesTheSlotOfItsClass)
{
    ASSERT_EQ(XFog::sClass.Initialise(), S_OK);
    // The slot is recorded per class, under its container id, and an object made afterwards
    // reports it. The class is initialised first so that the id is there to be used.
    XAttribute::SetClassSlot(XFog::sClass.GetContainerId(), 7);
    EXPECT_EQ(MakeScene<XFog>()->GetSlot(), 7);
    // The slot belongs to the class and outlives this test, so it is set to 0 again for whatever
    // runs later in the same process.
    XAttribute::SetClassSlot(XFog::sClass.GetContainerId(), 0);
    EXPECT_EQ(MakeScene<XFog>()->GetSlot(), 0);
}

TEST(Attribute, DepthRangeFieldsDeclareTheirDomain)
{
    ASSERT_EQ(XDepthTest::sClass.Initialise(), S_OK);
    for (const char* name : {"NearZ", "FarZ"}) {
        const XField* field = XDepthTest::sClass.FindField(name);
        ASSERT_NE(field, nullptr) << name;
        // The metadata comes back untyped. For "Domain" it points to an array of key and value
        // pairs that ends with an entry whose Value is null, which is what stops the loop below.
        const auto* domain = static_cast<const XFieldVersionEntry*>(field->FindMetadata("Domain"));
        ASSERT_NE(domain, nullptr) << name;
        std::vector<std::string> pairs;
        for (; domain->Value != nullptr; ++domain)
            pairs.push_back(std::string(domain->Key) + "=" + domain->Value);
        EXPECT_EQ(pairs, (std::vector<std::string>{"min=0", "max=1"})) << name;
    }
}

// ---------------------------------------------------------------- packed vertices

TEST(PackedVertices, DecodeAsTheirScalesSay)
{
    ZefPtr<XCoord3sSet_1uScale> fixed = MakeScene<XCoord3sSet_1uScale>();
    // With 8 fractional bits a stored step is 1/256: 384 / 256 = 1.5 and -256 / 256 = -1.
    fixed->m_FractionalBits = 8;
    ZefVec3s* s = fixed->m_Coord.Edit(1);
    *s = {384, -256, 0};
    XVector3 v = fixed->Decode(0);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);

    ZefPtr<XCoord3sSet_4fScale> scaled = MakeScene<XCoord3sSet_4fScale>();
    // Here the stored value is a fraction of 32768 times the scale of its axis: 16384 / 32768 * 2
    // = 1 and -32768 / 32768 * 4 = -4. The most negative short therefore reaches exactly minus the
    // scale.
    scaled->m_Scale = {2.0f, 4.0f, 8.0f, 1.0f};
    *scaled->m_Coord.Edit(1) = {16384, -32768, 0};
    v = scaled->Decode(0);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -4.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);

    ZefPtr<XCoord3psSet> placed = MakeScene<XCoord3psSet>();
    // Decoding scales first and then adds the origin: 10 + 2 * 0.5 = 11. Adding before scaling
    // would give 6.
    placed->m_Origin = {10.0f, 0.0f, 0.0f};
    placed->m_Scale = {0.5f, 1.0f, 1.0f};
    *placed->m_Coord.Edit(1) = {2, 0, 0};
    v = placed->Decode(0);
    EXPECT_FLOAT_EQ(v.x, 11.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);

    ZefPtr<XCoord3sSet> plain = MakeScene<XCoord3sSet>();
    *plain->m_Coord.Edit(1) = {-7, 3, 32767};
    // Without a scale the shorts are the coordinates themselves, up to the largest one.
    v = plain->Decode(0);
    EXPECT_FLOAT_EQ(v.x, -7.0f);
    EXPECT_FLOAT_EQ(v.z, 32767.0f);

    // Normals are quantised with 7 fractional bits: s = normal * 128.
    ZefPtr<XNormal3sSet_1uScale> normals = MakeScene<XNormal3sSet_1uScale>();
    normals->m_FractionalBits = 7;
    *normals->m_Normal.Edit(1) = {128, -64, 0};
    v = normals->Decode(0);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
}

TEST(PackedVertices, NewConstantColourIsOpaqueWhite)
{
    ZefPtr<XConstColorSet> set = MakeScene<XConstColorSet>();
    EXPECT_FLOAT_EQ(set->m_Color.r, 1.0f);
    EXPECT_FLOAT_EQ(set->m_Color.g, 1.0f);
    EXPECT_FLOAT_EQ(set->m_Color.b, 1.0f);
    EXPECT_FLOAT_EQ(set->m_Color.a, 1.0f);
}

// ---------------------------------------------------------------- texture placement

struct PlacementCase
{
    const char* Name;
    ZefVec2f Offset, Repeat;
    float Rotate;
    // The coordinate that goes in and the one expected to come out.
    float U, V, ExpectU, ExpectV;
};

class TexturePlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(TexturePlacementTest, MapsCoordinates)
{
    const PlacementCase& c = GetParam();
    ZefPtr<XTexturePlacement2D> placement = MakeScene<XTexturePlacement2D>();
    placement->SetOffset(c.Offset);
    placement->SetRepeatUV(c.Repeat);
    placement->SetRotateUV(c.Rotate);
    // UpdateMatrix returns 0 when it rebuilt the matrix and 1 when there was nothing to do, so
    // this also checks that the setters marked the placement.
    EXPECT_EQ(placement->UpdateMatrix(), 0);
    const XMatrix4& m = placement->m_Matrix;
    // The coordinate is a row vector multiplied from the left, which puts the translation in row 3
    // of the matrix. Reading the matrix transposed would lose the offset and turn the rotation the
    // other way.
    const float u = c.U * m.At(0, 0) + c.V * m.At(1, 0) + m.At(3, 0);
    const float v = c.U * m.At(0, 1) + c.V * m.At(1, 1) + m.At(3, 1);
    EXPECT_NEAR(u, c.ExpectU, 1e-5f);
    EXPECT_NEAR(v, c.ExpectV, 1e-5f);
}

const float kQuarter = float(M_PI / 2);
// Repeating scales about the origin: (0.5, 0.5) goes to (1, 1) and (0, 0) stays. Rotation turns
// about the centre (0.5, 0.5) instead: (1, 0.5) lies 0.5 to the side of it along u, and a quarter
// turn moves that to 0.5 along v, giving (0.5, 1). The centre itself stays put, here tried with an
// angle of 1 radian.
INSTANTIATE_TEST_SUITE_P(Cases, TexturePlacementTest,
                         ::testing::Values(PlacementCase{"RepeatCentre", {0, 0}, {2, 2}, 0, 0.5f, 0.5f, 1.0f, 1.0f},
                                           PlacementCase{"RepeatOrigin", {0, 0}, {2, 2}, 0, 0, 0, 0, 0},
                                           PlacementCase{"Offset", {0.25f, -0.5f}, {1, 1}, 0, 0, 0, 0.25f, -0.5f},
                                           PlacementCase{"QuarterTurn", {0, 0}, {1, 1}, kQuarter, 1, 0.5f, 0.5f, 1},
                                           PlacementCase{"CentreStays", {0, 0}, {1, 1}, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TexturePlacement, RebuildsOnlyWhenMarked)
{
    ZefPtr<XTexturePlacement2D> placement = MakeScene<XTexturePlacement2D>();
    // A new placement starts out marked, so the first call builds the matrix and the second finds
    // nothing to do.
    EXPECT_EQ(placement->UpdateMatrix(), 0);
    EXPECT_EQ(placement->UpdateMatrix(), 1);
    // Writing the member leaves the matrix alone until a setter marks the placement.
    placement->m_RepeatUV = {3.0f, 3.0f};
    EXPECT_EQ(placement->UpdateMatrix(), 1);
    EXPECT_FLOAT_EQ(placement->m_Matrix.At(0, 0), 1.0f);
    // Setting a rotation of 0 changes nothing visible but still marks the placement. The rebuild
    // then reads all the members, which is how the repeat of 3 written directly above finally
    // reaches the matrix.
    placement->SetRotateUV(0.0f);
    EXPECT_EQ(placement->UpdateMatrix(), 0);
    EXPECT_FLOAT_EQ(placement->m_Matrix.At(0, 0), 3.0f);
}

TEST(TexturePlacement, OnlyThePlacementSettersMarkModified)
{
    ZefPtr<XTexturePlacement2DParameters> parameters = MakeScene<XTexturePlacement2DParameters>();
    const std::vector<std::function<void()>> setters = {
        [&] {
            parameters->SetOffset({0.5f, 0.5f});
        },
        [&] {
            parameters->SetRepeatUV({2.0f, 2.0f});
        },
        [&] { parameters->SetRotateUV(1.0f); },
    };
    for (const auto& set : setters) {
        // Cleared for each setter in turn, so that one setter's mark cannot stand in for the next
        // one's.
        ZefClearModified(parameters.Get());
        set();
        EXPECT_TRUE(ZefIsModified(parameters.Get()));
    }
    // Setting an image or a stage's generator leaves the mark as it was.
    ZefPtr<XOglTextureMap> map = MakeScene<XOglTextureMap>();
    // Cleared once for both calls below: neither may set the mark.
    ZefClearModified(map.Get());
    map->SetTexture(MakeScene<XImage>().Get());
    map->SetTextureGen(MakeScene<XTexturePlacement2D>().Get());
    EXPECT_FALSE(ZefIsModified(map.Get()));
    ZefPtr<XImage> image = MakeScene<XImage>();
    ZefClearModified(image.Get());
    image->SetPalette(MakeScene<XPalette>().Get());
    EXPECT_FALSE(ZefIsModified(image.Get()));
}

// ---------------------------------------------------------------- images

TEST(Image, NewImagesHaveDefaultsAndConsecutiveSerials)
{
    ZefPtr<XImage> a = MakeScene<XImage>();
    ZefPtr<XImage> b = MakeScene<XImage>();
    // The sum is cut to 16 bits because serials are that wide: after 65535 comes 0, and the test
    // must also hold there.
    EXPECT_EQ(uint16_t(a->GetSerial() + 1), b->GetSerial());
    EXPECT_EQ(a->m_MipLevels, 1);
    EXPECT_EQ(a->m_Format, kImageFormat_R8G8B8);
    EXPECT_TRUE(ZefIsModified(a.Get()));
    EXPECT_EQ(a->m_ApiHandle, 0u);
}

struct LayoutCase
{
    const char* Name;
    uint32_t Format;
    uint16_t Width, Height, Levels;
    // One entry per mip level: the bytes in a row, or in a row of blocks, and the place where the
    // level starts in the shared data.
    std::vector<uint32_t> Strides, Offsets;
    uint32_t Total;
};

class ImageLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(ImageLayoutTest, LaysOutEveryLevel)
{
    const LayoutCase& c = GetParam();
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Format = c.Format;
    image->m_Width = c.Width;
    image->m_Height = c.Height;
    image->m_MipLevels = c.Levels;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    // Only the first Levels entries are compared.
    EXPECT_EQ(std::vector<uint32_t>(image->m_Strides.GetData(), image->m_Strides.GetData() + c.Levels), c.Strides);
    EXPECT_EQ(std::vector<uint32_t>(image->m_Offsets.GetData(), image->m_Offsets.GetData() + c.Levels), c.Offsets);
    EXPECT_EQ(image->m_Data.GetCount(), c.Total);
    EXPECT_EQ(image->CheckLayout(), S_OK);
    uint32_t size = 0;
    EXPECT_NE(image->GetData(c.Levels - 1, 0, &size), nullptr);
    // The size handed back is that of the asked level. The last level runs to the end of the data,
    // so it must be the total less its offset: 33 - 30 = 3 bytes in the Rgb case.
    EXPECT_EQ(size, c.Total - c.Offsets.back());
    // The level count itself is already one past the last level, and asking for it gives null.
    EXPECT_EQ(image->GetData(c.Levels, 0, &size), nullptr);
}

// Each level halves both sides, but not below 1. Rgb, 4x2 at 3 bytes: 12 * 2 = 24, then 6 for 2x1,
// then 3 for 1x1, 33 in total. Dxt1Chain, 8x8: two rows of two 8-byte blocks make 32, and the
// three smaller levels take a whole block each, 56 in total. Three P4 texels need 1.5 bytes,
// rounded up to 2. The Ngc cases round up to whole tiles: 3x3 I8 texels take 4 rows of 8 bytes,
// 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLayoutTest,
    ::testing::Values(LayoutCase{"Rgb", kImageFormat_R8G8B8, 4, 2, 3, {12, 6, 3}, {0, 24, 30}, 33},
                      LayoutCase{"Argb", kImageFormat_A8R8G8B8, 2, 2, 2, {8, 4}, {0, 16}, 20},
                      // Block formats are sized in whole 4x4 blocks: a 2x2 DXT1 level is one 8-byte block.
                      LayoutCase{"Dxt1Small", kImageFormat_DXT1, 2, 2, 1, {8}, {0}, 8},
                      LayoutCase{"Dxt1Chain", kImageFormat_DXT1, 8, 8, 4, {16, 8, 8, 8}, {0, 32, 40, 48}, 56},
                      LayoutCase{"Dxt3", kImageFormat_DXT3, 4, 4, 1, {16}, {0}, 16},
                      LayoutCase{"P4OddWidth", kImageFormat_P4, 3, 1, 1, {2}, {0}, 2},
                      LayoutCase{"NgcI8Rounded", kImageFormat_NgcI8, 3, 3, 1, {8}, {0}, 32},
                      LayoutCase{"NgcRgba8Rounded", kImageFormat_NgcRGBA8, 2, 1, 1, {16}, {0}, 64}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Image, RefusesFormatsWithoutLayout)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Format = kImageFormat_NgcCMPR;
    EXPECT_EQ(image->AllocateMipLevels(), E_INVALIDARG);
    image->m_Format = kImageFormat_R8G8B8;
    // The format has a layout again, so the refusal now comes from the level count of 0 alone.
    image->m_MipLevels = 0;
    EXPECT_EQ(image->AllocateMipLevels(), E_INVALIDARG);
}

struct AlphaCase
{
    const char* Name;
    uint32_t Format;
    std::vector<uint8_t> Texels; // 2x1 level 0
    // 0 is opaque, 2 is cut out, where alphas are either fully clear or fully opaque, and 1 is
    // graded, with something in between.
    uint32_t Class;
};

class ImageAlphaTest : public ::testing::TestWithParam<AlphaCase>
{
};

TEST_P(ImageAlphaTest, ClassifiesLevelZero)
{
    const AlphaCase& c = GetParam();
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Format = c.Format;
    // A DXT image needs a whole 4x4 block to hold the texels of its case; the other formats use
    // two texels in one row.
    image->m_Width = c.Format == kImageFormat_DXT1 || c.Format == kImageFormat_DXT3 ? 4 : 2;
    image->m_Height = c.Format == kImageFormat_DXT1 || c.Format == kImageFormat_DXT3 ? 4 : 1;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    // Stops the test before the copy if the case's bytes do not match the layout exactly.
    ASSERT_EQ(image->m_Data.GetCount(), c.Texels.size());
    std::copy(c.Texels.begin(), c.Texels.end(), image->m_Data.Edit(uint32_t(c.Texels.size())));
    // Set beforehand to show that classifying rewrites just its own bits in the flags.
    image->m_Flags = 0x1;
    ASSERT_EQ(image->ClassifyAlpha(), S_OK);
    EXPECT_EQ(image->GetAlphaClass(), c.Class);
    EXPECT_EQ(image->m_Flags & 1, 1) << "other flag bits stay";
}

// The first 8 bytes of a DXT3 block hold sixteen 4-bit alphas, two to a byte. 0xF0 therefore gives
// a mix of 0 and 15, a cut-out, while 0x8F gives 15 and 8, which is graded. The colour half stays
// zero.
std::vector<uint8_t> Dxt3(uint8_t alphaByte)
{
    std::vector<uint8_t> block(16, 0);
    for (int i = 0; i < 8; ++i)
        block[i] = alphaByte;
    return block;
}

// A8 is graded even when its texels are all 255: the format decides, not the values. In A1R5G5B5
// the low byte comes first, so {0xFF, 0x7F} is 0x7FFF with the alpha bit clear. For DXT1 the order
// of the two end colours selects the mode: 2 above 1 means four colours, and index 3 is opaque; 1
// below 2 means three colours plus a clear one, and the first texel's index 3 uses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageAlphaTest,
    ::testing::Values(AlphaCase{"RgbIsOpaque", kImageFormat_R8G8B8, {1, 2, 3, 4, 5, 6}, 0},
                      AlphaCase{"ArgbOpaque", kImageFormat_A8R8G8B8, {1, 2, 3, 255, 4, 5, 6, 255}, 0},
                      AlphaCase{"ArgbCutOut", kImageFormat_A8R8G8B8, {1, 2, 3, 0, 4, 5, 6, 255}, 2},
                      AlphaCase{"ArgbGraded", kImageFormat_A8R8G8B8, {1, 2, 3, 0, 4, 5, 6, 128}, 1},
                      AlphaCase{"A8IsGraded", kImageFormat_A8, {255, 255}, 1},
                      AlphaCase{"A1R5G5B5CutOut", kImageFormat_A1R5G5B5, {0xFF, 0x7F, 0xFF, 0xFF}, 2},
                      AlphaCase{"A1R5G5B5Opaque", kImageFormat_A1R5G5B5, {0xFF, 0xFF, 0x00, 0x80}, 0},
                      AlphaCase{"Dxt3Opaque", kImageFormat_DXT3, Dxt3(0xFF), 0},
                      AlphaCase{"Dxt3CutOut", kImageFormat_DXT3, Dxt3(0xF0), 2},
                      AlphaCase{"Dxt3Graded", kImageFormat_DXT3, Dxt3(0x8F), 1},
                      AlphaCase{"Dxt1FourColours", kImageFormat_DXT1, {2, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
                      AlphaCase{"Dxt1PunchThrough", kImageFormat_DXT1, {1, 0, 2, 0, 0x03, 0, 0, 0}, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// The answer does not depend on the row that settles it: a graded texel wins over a clear one
// before or after it, in the same row or another.
TEST(Image, ArgbAlphaClassDoesNotDependOnWhereTheTexelsLie)
{
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Alphas; // 2x3, row by row
        uint32_t Class;
    };
    // The graded alphas include 1 and 254, next to clear and opaque: a single step away from
    // either end is enough for class 1. An image that is clear throughout counts as cut out.
    const Case cases[] = {
        {"AllOpaque", {255, 255, 255, 255, 255, 255}, 0},
        {"ClearInTheLastRow", {255, 255, 255, 255, 255, 0}, 2},
        {"AllClear", {0, 0, 0, 0, 0, 0}, 2},
        {"GradedInTheFirstRowThenClear", {128, 255, 0, 0, 255, 255}, 1},
        {"ClearThenGradedInTheLastRow", {0, 255, 255, 255, 255, 1}, 1},
        {"GradedInTheMiddleRowOnly", {255, 255, 255, 254, 255, 255}, 1},
    };
    for (const Case& c : cases) {
        ZefPtr<XImage> image = MakeScene<XImage>();
        image->m_Format = kImageFormat_A8R8G8B8;
        image->m_Width = 2;
        image->m_Height = 3;
        ASSERT_EQ(image->AllocateMipLevels(), S_OK) << c.Name;
        ASSERT_EQ(image->m_Data.GetCount(), 24u) << c.Name;
        uint8_t* texels = image->m_Data.Edit(24);
        for (size_t i = 0; i < c.Alphas.size(); ++i) {
            texels[i * 4] = uint8_t(i);
            texels[i * 4 + 1] = 7;
            texels[i * 4 + 2] = 9;
            // The alpha is the fourth byte of a texel; the first three vary or stay small and must
            // have no effect on the class.
            texels[i * 4 + 3] = c.Alphas[i];
        }
        ASSERT_EQ(image->ClassifyAlpha(), S_OK) << c.Name;
        EXPECT_EQ(image->GetAlphaClass(), c.Class) << c.Name;
    }
}

TEST(Image, PalettedImagesTakeTheAlphaOfTheEntriesTheyUse)
{
    ZefPtr<XPalette> palette = MakeScene<XPalette>();
    // Three entries of four bytes with the alpha last: entry 0 is clear, entry 1 opaque, entry 2
    // graded with 100.
    const uint8_t entries[] = {0, 0, 0, 0, 9, 9, 9, 255, 9, 9, 9, 100};
    std::copy(entries, entries + 12, palette->m_Data.Edit(12));
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Format = kImageFormat_P8;
    image->m_Width = 2;
    image->m_Height = 1;
    image->SetPalette(palette.Get());
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    uint8_t* texels = image->m_Data.Edit(2);
    texels[0] = 1;
    texels[1] = 1;
    ASSERT_EQ(image->ClassifyAlpha(), S_OK);
    EXPECT_EQ(image->GetAlphaClass(), 0u) << "entry 2 is graded but unused";
    texels = image->m_Data.Edit(2);
    // The texels now use entries 1 and 0, opaque and clear, which makes a cut-out.
    texels[1] = 0;
    ASSERT_EQ(image->ClassifyAlpha(), S_OK);
    EXPECT_EQ(image->GetAlphaClass(), 2u);
    texels = image->m_Data.Edit(2);
    // Entries 1 and 2 are in use, so the alpha of 100 finally counts.
    texels[1] = 2;
    ASSERT_EQ(image->ClassifyAlpha(), S_OK);
    EXPECT_EQ(image->GetAlphaClass(), 1u);
    // An index past the palette is bad data, not a read past the entries.
    texels = image->m_Data.Edit(2);
    // The palette has entries 0 to 2, so 3 is the first index outside it.
    texels[1] = 3;
    EXPECT_EQ(image->ClassifyAlpha(), E_FAIL);
}

TEST(Image, ColourKeyTurnsKeyedTexelsClear)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Width = 2;
    image->m_Height = 1;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    const uint8_t texels[] = {10, 20, 30, 1, 2, 3}; // red, green, blue
    std::copy(texels, texels + 6, image->m_Data.Edit(6));
    // S_FALSE reports that nothing was done, and the image keeps its three-byte format.
    EXPECT_EQ(image->ApplyColorKey({1, 1, 1, 0}), S_FALSE) << "no texel matches";
    EXPECT_EQ(image->m_Format, kImageFormat_R8G8B8);
    ASSERT_EQ(image->ApplyColorKey({10, 20, 30, 0}), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_A8R8G8B8);
    // No call to ClassifyAlpha comes before this: applying the key has to bring the alpha class up
    // to date itself.
    EXPECT_EQ(image->GetAlphaClass(), 2u);
    // The keyed texel loses its colour as well as its alpha, and the other one gains an alpha of
    // 255. With four bytes per texel the row grows from 6 to 8 bytes, which the stride below has
    // to follow.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 2, 3, 255};
    EXPECT_EQ(std::vector<uint8_t>(image->m_Data.GetData(), image->m_Data.GetData() + 8), expected);
    EXPECT_EQ(image->m_Strides[0], 8u);
}

TEST(Image, LayoutOutsideTheTexelsIsRefused)
{
    ErrorReportCapture errors;
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Width = 4;
    image->m_Height = 4;
    image->m_MipLevels = 2;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    EXPECT_EQ(image->CheckLayout(), S_OK);
    // Level 0 takes 4 rows of 12 bytes and level 1 takes 2 rows of 6, 60 bytes together, so a
    // start at 1000 lies far outside.
    image->m_Offsets.Edit(2)[1] = 1000;
    EXPECT_EQ(image->CheckLayout(), E_FAIL);
    // Puts back the valid start, right after the 48 bytes of level 0, so that the stride is the
    // one thing wrong: a row of two texels needs 6 bytes.
    image->m_Offsets.Edit(2)[1] = 48;
    image->m_Strides.Edit(2)[1] = 1;
    EXPECT_EQ(image->CheckLayout(), E_FAIL) << "stride below a row";
    // Edit(n) sets the array to n entries, which here drops the stride of level 1.
    image->m_Strides.Edit(1);
    EXPECT_EQ(image->CheckLayout(), E_FAIL) << "fewer strides than levels";
    image->m_Format = 40;
    EXPECT_EQ(image->CheckLayout(), E_FAIL);
    // Each of the four refusals above is reported once.
    EXPECT_EQ(errors.Occurrences("the image is refused"), 4);
    // GetData gives nothing for a refused layout, even for level 0. The size pointer may be null
    // when the caller does not want it.
    EXPECT_EQ(image->GetData(0, 0, nullptr), nullptr);
}

// ---------------------------------------------------------------- geometry

TEST(Geometry, NewGeometryHasAnEmptyBoxAndIsOpaque)
{
    ZefPtr<XGeometry> geometry = MakeScene<XGeometry>();
    EXPECT_TRUE(geometry->m_BoundBox.IsEmpty());
    EXPECT_EQ(geometry->m_BoundMode, kUpdateModeDynamic);
    EXPECT_EQ(geometry->GetTransparency(), 0u);
    EXPECT_EQ(geometry->m_DisplayList, 0u);
    ZefPtr<XPointSet> set = MakeScene<XPointSet>();
    // The transparency is bits 1 and 2 of the flags: 0x2 gives 1. Below, 0xF also has bits 0 and 3
    // set, and these must not leak into the answer of 3.
    set->m_Flags = 0x2;
    EXPECT_EQ(set->GetTransparency(), 1u);
    set->m_Flags = 0x6 | 0x9;
    EXPECT_EQ(set->GetTransparency(), 3u);
}

// Makes n points along the x axis. The count checks depend on how many there are, not on where
// they lie.
ZefPtr<XCoord3fSet> Coords(uint32_t n)
{
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(n);
    for (uint32_t i = 0; i < n; ++i)
        c[i] = {float(i), 0.0f, 0.0f};
    return coords;
}

struct CountCase
{
    const char* Name;
    std::function<ZefPtr<XGeoSet>()> Make;
    ZefResult Expected;
};

// The primitive count is given apart from the lengths, so a case can make the two disagree.
ZefPtr<XGeoSet> Strip(uint32_t coords, std::vector<uint16_t> lengths, uint32_t primitives)
{
    ZefPtr<XTriangleStripSet> set = MakeScene<XTriangleStripSet>();
    set->m_PrimitiveCount = primitives;
    std::copy(lengths.begin(), lengths.end(), set->m_StripLength.Edit(uint32_t(lengths.size())));
    set->SetCoordSet(Coords(coords).Get());
    return ZefPtr<XGeoSet>(set.Get());
}

// As with strips, the triangle count is separate from the indices, so there can be more or fewer
// indices than the triangles use.
ZefPtr<XGeoSet> Indexed(uint32_t coords, std::vector<uint16_t> indices, uint32_t primitives)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    set->m_PrimitiveCount = primitives;
    ZefPtr<XIndexSet> index = MakeScene<XIndexSet>();
    std::copy(indices.begin(), indices.end(), index->m_Index.Edit(uint32_t(indices.size())));
    set->SetIndexSet(index.Get());
    set->SetCoordSet(Coords(coords).Get());
    return ZefPtr<XGeoSet>(set.Get());
}

const std::vector<CountCase>& CountCases()
{
    static const std::vector<CountCase> cases = {
        {"EmptySetIsValid", [] { return ZefPtr<XGeoSet>(MakeScene<XPointSet>().Get()); }, S_OK},
        {"StripsFitTheirVertices",
         [] {
             // Two strips of 4 and 3 use 7 vertices, exactly as many as there are.
             return Strip(7, {4, 3}, 2);
         },
         S_OK},
        {"StripsPastTheVertices",
         [] {
             // The same strips need one vertex more than the 6 given.
             return Strip(6, {4, 3}, 2);
         },
         E_FAIL},
        {"FewerLengthsThanStrips", [] { return Strip(7, {4}, 2); }, E_FAIL},
        {"UnusedLengthsIgnored",
         [] {
             // With one primitive only the first length is used, so 4 vertices are enough and the
             // 3 is ignored.
             return Strip(4, {4, 3}, 1);
         },
         S_OK},
        {"IndicesInside",
         [] {
             // One triangle uses the first three indices. The 9 behind them is out of range, but
             // no primitive reads it.
             return Indexed(3, {0, 1, 2, 9}, 1);
         },
         S_OK},
        {"IndexPastTheVertices",
         [] {
             // Three vertices are numbered 0 to 2, so index 3 is the first one outside.
             return Indexed(3, {0, 1, 3}, 1);
         },
         E_FAIL},
        {"FewerIndicesThanTriangles",
         [] {
             // Two triangles need 6 indices and only 3 are there.
             return Indexed(3, {0, 1, 2}, 2);
         },
         E_FAIL},
        {"ShortNormalsRefused",
         [] {
             ZefPtr<XGeoSet> set = Strip(7, {4, 3}, 2);
             ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
             // The strips use 7 vertices, so 5 normals would run out within the second strip.
             normals->m_Normal.Edit(5);
             set->SetNormalSet(normals.Get());
             return set;
         },
         E_FAIL},
        {"ConstantColourFitsAnyCount",
         [] {
             ZefPtr<XGeoSet> set = Strip(7, {4, 3}, 2);
             // A constant colour has one value for the whole set, so there is no count to compare
             // with the 7 vertices.
             set->SetColorSet(MakeScene<XConstColorSet>().Get());
             return set;
         },
         S_OK},
        {"ShortWeightsRefused",
         [] {
             ZefPtr<XGeoSet> set = Strip(7, {4, 3}, 2);
             ZefPtr<XWeightSet> weights = MakeScene<XWeightSet>();
             // Two weights for each of 7 vertices make 14, so the 13 below are one short.
             // Comparing 13 with the vertex count alone would let the set through.
             weights->m_WeightCount = 2;
             weights->m_Weight.Edit(13);
             set->SetWeightSet(weights.Get());
             return set;
         },
         E_FAIL},
    };
    return cases;
}

class GeoSetCountTest : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(GeoSetCountTest, ChecksWhatThePrimitivesUse)
{
    // Captures the reports from here on, so the count below belongs to this case: one report for a
    // refused set and none for a valid one.
    ErrorReportCapture errors;
    ZefPtr<XGeoSet> set = GetParam().Make();
    EXPECT_EQ(set->CheckCounts(), GetParam().Expected);
    EXPECT_EQ(errors.Count(), GetParam().Expected == S_OK ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeoSetCountTest, ::testing::ValuesIn(CountCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SpriteSet, ParallelArraysMustCoverEverySprite)
{
    ErrorReportCapture errors;
    ZefPtr<XSpriteSet> sprites = MakeScene<XSpriteSet>();
    sprites->m_Position.Edit(5);
    sprites->m_FrameNumber.Edit(5);
    uint8_t* enable = sprites->m_Enable.Edit(5);
    const uint8_t pattern[] = {1, 0, 1, 0, 1};
    std::copy(pattern, pattern + 5, enable);
    // A single colour applies to all five sprites, so an array of 1 is as good as one of 5, and an
    // array left empty, like the sizes here, is accepted too.
    sprites->m_Color.Edit(1);
    EXPECT_EQ(sprites->CheckCounts(), S_OK) << "one colour for all, no sizes";
    EXPECT_EQ(sprites->m_Rebuild, 1);
    // Three is neither one colour for all nor one for each of the five.
    sprites->m_Color.Edit(3);
    EXPECT_EQ(sprites->CheckCounts(), E_FAIL);
    // The colours are put right first, so that the four rotations are the only reason left for the
    // refusal.
    sprites->m_Color.Edit(5);
    sprites->m_Rotation.Edit(4);
    EXPECT_EQ(sprites->CheckCounts(), E_FAIL);
    EXPECT_EQ(errors.Count(), 2);
}

TEST(GeoSet, MultiTexCoordSetsAreCheckedPerUnitAndMayNotNest)
{
    ErrorReportCapture errors;
    ZefPtr<XGeoSet> set = Strip(7, {4, 3}, 2);
    ZefPtr<XMultiTexCoordSet> units = MakeScene<XMultiTexCoordSet>();
    ZefPtr<XTexCoord2fSet> full = MakeScene<XTexCoord2fSet>();
    full->m_TexCoord.Edit(7);
    ZefPtr<XTexCoord2fSet> shortSet = MakeScene<XTexCoord2fSet>();
    shortSet->m_TexCoord.Edit(6);
    // Unit 0 has 7 coordinates for the 7 vertices of the strips and passes. Unit 1, added
    // afterwards with 6, has to fail although unit 0 still fits.
    EXPECT_EQ(units->m_TexCoordSets.Append(full.Get()), S_OK);
    set->SetTexCoordSet(units.Get());
    EXPECT_EQ(set->CheckCounts(), S_OK);
    EXPECT_EQ(units->m_TexCoordSets.Append(shortSet.Get()), S_OK);
    EXPECT_EQ(set->CheckCounts(), E_FAIL) << "unit 1 is short";
    EXPECT_EQ(errors.Count(), 1);

    // A file can make a multi set name itself; the check refuses it instead of recursing.
    EXPECT_EQ(units->m_TexCoordSets.Remove(1), S_OK);
    // Takes the place of the short unit, so nesting is now the one fault. The set also holds a
    // reference to itself from here, and its count could not reach zero while that stays.
    EXPECT_EQ(units->m_TexCoordSets.Append(units.Get()), S_OK);
    EXPECT_EQ(set->CheckCounts(), E_FAIL);
    EXPECT_EQ(errors.Occurrences("holds another"), 1);
    EXPECT_EQ(units->m_TexCoordSets.Remove(1), S_OK); // break the cycle so the set can go
}

// ---------------------------------------------------------------- game-side records

struct RecordCase
{
    const char* Name;
    std::function<ZefResult()> Check;
    ZefResult Expected;
};

// A path graph of three nodes, each with one edge; edit changes it before the check.
ZefResult PathGraph(std::function<void(XPathFinderData*)> edit)
{
    ZefPtr<XPathFinderData> graph = MakeScene<XPathFinderData>();
    graph->m_NodePosition.Edit(3);
    graph->m_NodeCost.Edit(3);
    // Node i owns the one edge at position i, and the edges form a ring, 0 to 1 to 2 to 0.
    // Repeating Edit(3) leaves the entries written in earlier rounds in place.
    for (uint16_t i = 0; i < 3; ++i) {
        graph->m_EdgeIndexBase.Edit(3)[i] = i;
        graph->m_EdgeCount.Edit(3)[i] = 1;
        graph->m_EdgeTargets.Edit(3)[i] = uint16_t((i + 1) % 3);
    }
    // A null edit is allowed and leaves the valid graph as built.
    if (edit)
        edit(graph.Get());
    return graph->CheckCounts();
}

// Takes the number of floats, three to a vertex, rather than a number of vertices, so that a case
// can leave a vertex incomplete.
ZefResult CollisionMesh(uint32_t floats, std::vector<uint16_t> indices)
{
    ZefPtr<XCollisionGeometry> mesh = MakeScene<XCollisionGeometry>();
    mesh->m_Vertices.Edit(floats);
    std::copy(indices.begin(), indices.end(), mesh->m_Indices.Edit(uint32_t(indices.size())));
    return mesh->CheckCounts();
}

// The data may be smaller than the three sizes ask for; the check has to compare their product
// with the number of values.
ZefResult LightGrid(uint32_t x, uint32_t y, uint32_t z, uint32_t values)
{
    ZefPtr<XLightGrid> grid = MakeScene<XLightGrid>();
    grid->m_XSize = x;
    grid->m_YSize = y;
    grid->m_ZSize = z;
    grid->m_Data.Edit(values);
    return grid->CheckCounts();
}

const std::vector<RecordCase>& RecordCases()
{
    // In EdgesPastTheTargets node 2 starts at edge 2 and claims two, but the targets end at 2.
    // LightGridHuge is about overflow: in 32 bits, 0xFFFFFFFF * 0xFFFFFFFF * 2 wraps to 2, which
    // would seem to fit into 10 values.
    static const std::vector<RecordCase> cases = {
        {"PathGraphFits", [] { return PathGraph(nullptr); }, S_OK},
        {"EdgesPastTheTargets", [] { return PathGraph([](XPathFinderData* g) { g->m_EdgeCount.Edit(3)[2] = 2; }); },
         E_FAIL},
        {"EdgeToNoNode", [] { return PathGraph([](XPathFinderData* g) { g->m_EdgeTargets.Edit(3)[0] = 3; }); }, E_FAIL},
        {"NodeWithoutEdgeRange", [] { return PathGraph([](XPathFinderData* g) { g->m_EdgeCount.Edit(2); }); }, E_FAIL},
        {"CollisionMeshFits",
         [] {
             return CollisionMesh(9, {0, 1, 2, 2, 1, 0});
         },
         S_OK},
        {"PartTriangle",
         [] {
             return CollisionMesh(9, {0, 1});
         },
         E_FAIL},
        {"IndexPastTheVertices",
         [] {
             // Eight floats make two whole vertices and a part of a third, so index 2 is refused.
             return CollisionMesh(8, {0, 1, 2});
         },
         E_FAIL},
        {"LightGridFits", [] { return LightGrid(2, 3, 4, 24); }, S_OK},
        {"LightGridShort", [] { return LightGrid(2, 3, 4, 23); }, E_FAIL},
        {"LightGridHuge", [] { return LightGrid(0xFFFFFFFF, 0xFFFFFFFF, 2, 10); }, E_FAIL},
    };
    return cases;
}

class RecordCountTest : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(RecordCountTest, ChecksTheIndexesItHolds)
{
    ErrorReportCapture errors;
    EXPECT_EQ(GetParam().Check(), GetParam().Expected);
    EXPECT_EQ(errors.Count(), GetParam().Expected == S_OK ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordCountTest, ::testing::ValuesIn(RecordCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- shaders

TEST(SimpleShader, SetAttributeReplacesTheSameKindOrAppends)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XMaterial> first = MakeScene<XMaterial>();
    ZefPtr<XMaterial> second = MakeScene<XMaterial>();
    ZefPtr<XFog> fog = MakeScene<XFog>();
    // The result tells whether an attribute was replaced: false means that this one was appended.
    EXPECT_FALSE(shader->SetAttribute(first.Get()));
    EXPECT_FALSE(shader->SetAttribute(fog.Get()));
    EXPECT_TRUE(shader->SetAttribute(second.Get()));
    ASSERT_EQ(shader->m_Attributes.GetCount(), 2u);
    // The second material takes over the position of the first, so the fog keeps its place behind
    // it.
    EXPECT_EQ(shader->m_Attributes[0], second.Get());
    EXPECT_EQ(shader->m_Attributes[1], fog.Get());
    EXPECT_EQ(first->GetRefCount(), 1) << "the replaced attribute is let go";

    ZefPtr<XOglTextureMap> a = MakeScene<XOglTextureMap>();
    ZefPtr<XOglTextureMap> b = MakeScene<XOglTextureMap>();
    shader->SetFirstTextureStage(a.Get());
    // The first call found no stage and added one; this one replaces it, so the list does not
    // grow.
    shader->SetFirstTextureStage(b.Get());
    ASSERT_EQ(shader->m_TextureStages.GetCount(), 1u);
    EXPECT_EQ(shader->m_TextureStages[0], b.Get());
}

TEST(TexFont, CharArraysResizeOnRequest)
{
    ZefPtr<XTexFont> font = MakeScene<XTexFont>();
    // Asking for the array with a count also sizes it, and the arrays for sizes and coordinates
    // are grown separately.
    ASSERT_NE(font->GetCharSizes(256), nullptr);
    ASSERT_NE(font->GetCharCoords(256), nullptr);
    EXPECT_EQ(font->m_CharSizes.GetCount(), 256u);
    EXPECT_EQ(font->m_CharCoords.GetCount(), 256u);
    EXPECT_EQ(XTexFont::sClass.FindField("CharCoords")->GetIndex(), 4u) << "continues the simple shader's numbering";
}

TEST(StringTable, AnEmptyStringIsEmptyNotMissing)
{
    ASSERT_EQ(XStringTable::sClass.Initialise(), S_OK);
    ZefPtr<XStringTable> table(static_cast<XStringTable*>(XStringTable::sClass.CreateInstance()));
    // Two strings, both empty, in a table without characters.
    table->m_StringOffset.Edit(2);
    table->m_StringLength.Edit(2);
    // Starts at a value that is not the answer, so that a call which leaves the length alone would
    // be noticed.
    uint32_t length = 9;
    const uint16_t* text = table->GetString(1, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(table->GetString(2, &length), nullptr) << "past the table";
    EXPECT_EQ(length, 0u);
    // A recorded range past the characters is a miss, also for an empty string.
    table->m_StringOffset.Edit(2)[0] = 1;
    // The table has no characters, so a range starting at 1 lies past their end even with length
    // 0. The string before was found because its range started at 0, just at the end.
    EXPECT_EQ(table->GetString(0, &length), nullptr);
}

// ---------------------------------------------------------------- graph sets

const ZefGuid kGeometry = ZefMakeGuid("{e4dbe66a-86fa-456b-a73f-f9130e12dfeb}");
const ZefGuid kClips = ZefMakeGuid("{39bde95c-e122-4f19-a266-d72a21d73d62}");

TEST(GraphSet, FindsEntriesByType)
{
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::CreateObject()));
    ZefPtr<XProxy> a = MakeScene<XProxy>();
    ZefPtr<XProxy> b = MakeScene<XProxy>();
    ZefPtr<XProxy> c = MakeScene<XProxy>();
    EXPECT_EQ(set->Add(kGeometry, a.Get(), "lod0"), S_OK);
    EXPECT_EQ(set->Add(kClips, b.Get(), "clips"), S_OK);
    EXPECT_EQ(set->Add(kGeometry, c.Get(), "lod1"), S_OK);
    // One reference is the test's own and the other is the set's.
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(set->GetCount(), 3u);
    EXPECT_EQ(set->CountByType(kGeometry), 2u);

    ZefObjectBase* graph = nullptr;
    // The index counts among the entries of the given type, not in the whole set: geometry number
    // 1 is the third entry added.
    ASSERT_EQ(set->FindByType(kGeometry, 1, &graph), S_OK);
    EXPECT_EQ(graph, c.Get());
    // The test, the set and the returned pointer hold one reference each. The caller has to
    // release the last one, as is done after each successful find here.
    EXPECT_EQ(c->GetRefCount(), 3) << "the caller gets a reference";
    graph->Release();
    // Filled with a pointer beforehand, to show that a failed search sets it to null and does not
    // leave the old value.
    graph = a.Get();
    EXPECT_EQ(set->FindByType(kGeometry, 2, &graph), E_FAIL);
    EXPECT_EQ(graph, nullptr);

    ASSERT_EQ(set->FindByTypeAndName(kGeometry, "lod1", &graph), S_OK);
    EXPECT_EQ(graph, c.Get());
    graph->Release();
    // There is an entry of this type and an entry of this name, but they are not the same entry,
    // so the search fails.
    EXPECT_EQ(set->FindByTypeAndName(kClips, "lod1", &graph), E_FAIL);
    EXPECT_EQ(graph, nullptr);

    ZefGuid type{};
    XString name;
    ASSERT_EQ(set->GetAt(1, &type, &graph, &name), S_OK);
    EXPECT_EQ(type, kClips);
    EXPECT_STREQ(name.GetText(), "clips");
    graph->Release();
    // Three entries have positions 0 to 2. A position outside is an invalid argument, while a type
    // search without a match gives E_FAIL.
    EXPECT_EQ(set->GetAt(3, &type, &graph, nullptr), E_INVALIDARG);

    // Removing follows the same numbering within the type, so index 2 of two entries fails and
    // takes nothing out.
    EXPECT_EQ(set->RemoveByType(kGeometry, 2), E_FAIL);
    ASSERT_EQ(set->RemoveByType(kGeometry, 0), S_OK);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(set->CountByType(kGeometry), 1u);
    // The remaining geometry moves up to number 0 of its type after the removal.
    ASSERT_EQ(set->FindByType(kGeometry, 0, &graph), S_OK);
    EXPECT_EQ(graph, c.Get());
    graph->Release();

    void* out = nullptr;
    EXPECT_EQ(set->QueryInterface(XGraphSet::kIid, &out), S_OK);
    EXPECT_EQ(out, set.Get());
    // A successful query hands out a reference. Without this release the set would outlive the
    // assignment of null below, and its graphs would keep their references.
    static_cast<XGraphSet*>(out)->Release();
    EXPECT_EQ(XGraphSet::sClass.GetKind(), kZefKindGeneric);
    set = nullptr;
    EXPECT_EQ(c->GetRefCount(), 1) << "releasing the set lets go of its graphs";
}

TEST(GraphSet, FindByTypeAndNameStopsAtTheFirstMatch)
{
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::CreateObject()));
    ZefPtr<XProxy> a = MakeScene<XProxy>();
    ZefPtr<XProxy> b = MakeScene<XProxy>();
    EXPECT_EQ(set->Add(kGeometry, a.Get(), "geometry"), S_OK);
    // A second entry with the same type and name is accepted; the search then returns the one
    // added first.
    EXPECT_EQ(set->Add(kGeometry, b.Get(), "geometry"), S_OK);
    ZefObjectBase* graph = nullptr;
    ASSERT_EQ(set->FindByTypeAndName(kGeometry, "geometry", &graph), S_OK);
    EXPECT_EQ(graph, a.Get());
    graph->Release();
}

TEST(GraphSet, AnswersItsThreeInterfacesAndRemovesByPosition)
{
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::CreateObject()));
    const ZefGuid iids[] = {ZefMakeGuid("{9bf7fa6a-5012-4bcf-b112-268aae608ed0}"),
                            ZefMakeGuid("{e35375c1-d2b2-4035-bbd9-2afc795144a4}"),
                            ZefMakeGuid("{e5b71e46-7a76-4972-828c-31c9a5e1211f}")};
    for (const ZefGuid& iid : iids) {
        void* out = nullptr;
        ASSERT_EQ(set->QueryInterface(iid, &out), S_OK);
        ASSERT_NE(out, nullptr);
        // Each answered interface came with its own reference, which is given back at once so that
        // the set can go at the end of the test.
        static_cast<ZefObjectBase*>(out)->Release();
    }
    void* out = nullptr;
    EXPECT_NE(set->QueryInterface(ZefMakeGuid("{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9}"), &out), S_OK);

    ZefPtr<XProxy> a = MakeScene<XProxy>();
    ZefPtr<XProxy> b = MakeScene<XProxy>();
    EXPECT_EQ(set->Add(kGeometry, a.Get(), "a"), S_OK);
    EXPECT_EQ(set->Add(kClips, b.Get(), "b"), S_OK);
    // With two entries, position 2 is the first one outside and must leave the set as it was.
    EXPECT_EQ(set->RemoveAt(2), E_INVALIDARG);
    ASSERT_EQ(set->RemoveAt(0), S_OK);
    EXPECT_EQ(a->GetRefCount(), 1) << "the removed entry's graph is let go";
    ASSERT_EQ(set->GetCount(), 1u);
    ZefGuid type{};
    ZefObjectBase* graph = nullptr;
    // The second entry has moved to position 0 with its type and graph together. The name is not
    // asked for, so null is passed.
    ASSERT_EQ(set->GetAt(0, &type, &graph, nullptr), S_OK);
    EXPECT_EQ(type, kClips);
    EXPECT_EQ(graph, b.Get());
    graph->Release();
}

// ---------------------------------------------------------------- external references

TEST(ExternalReference, NeverKeepsItsTargetAlive)
{
    ZefPtr<XExternalReference> reference = MakeScene<XExternalReference>();
    reference->m_ResourceName = "Meshes/Tree";
    XProxy* target = static_cast<XProxy*>(XProxy::CreateObject());
    // CreateObject returns an object that nobody has counted yet. The test takes the one reference
    // by hand, so that it can decide exactly when the target goes.
    target->AddRef();
    reference->SetResolvedTarget(target);
    // Still 1 after being set: the external reference knows its target without counting it.
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_EQ(reference->GetResolvedTarget(), target);

    // A copy points at the same target, still without a count.
    ZefPtr<XExternalReference> copy(static_cast<XExternalReference*>(XContainer::Clone(reference.Get())));
    EXPECT_EQ(copy->GetResolvedTarget(), target);
    EXPECT_EQ(target->GetRefCount(), 1);

    // Compared before and after, since other proxies may be alive in the same process and an
    // absolute count would depend on them.
    const int live = XProxy::sClass.GetLiveCount();
    target->Release();
    EXPECT_EQ(XProxy::sClass.GetLiveCount(), live - 1) << "the target went with its last holder";
    // The target's end has to clear both pointers, the one in the copy as well, or they would
    // point to a destroyed object.
    EXPECT_EQ(reference->GetResolvedTarget(), nullptr);
    EXPECT_EQ(copy->GetResolvedTarget(), nullptr);
    EXPECT_EQ(Visit(reference.Get()), std::vector<std::string>{}) << "a gone target is not visited";
}

// ---------------------------------------------------------------- default traversal

TEST(SceneDataTraversal, IndexedSetVisitsItsIndexArrayThenItsVertexSets)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    // The holder made here ends with the statement, so what keeps the coordinates for the visits
    // below is the geo-set's own reference. The same goes for the other sets.
    set->SetCoordSet(MakeScene<XCoord3fSet>().Get());
    set->SetNormalSet(MakeScene<XNormal3fSet>().Get());
    set->SetColorSet(MakeScene<XColor4fSet>().Get());
    set->SetTexCoordSet(MakeScene<XTexCoord2fSet>().Get());
    set->SetWeightSet(MakeScene<XWeightSet>().Get());
    EXPECT_EQ(Visit(set.Get()), std::vector<std::string>{}) << "no index array: nothing visited";
    set->SetIndexSet(MakeScene<XIndexSet>().Get());
    // The order is fixed by the traversal and not by the calls above: colours come before normals,
    // although the normals were set first.
    const std::vector<std::string> order = {"XIndexSet",    "XCoord3fSet",    "XColor4fSet",
                                            "XNormal3fSet", "XTexCoord2fSet", "XWeightSet"};
    EXPECT_EQ(Visit(set.Get()), order);
}

TEST(SceneDataTraversal, ShadersVisitAttributesThenTheFirstStage)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    shader->SetAttribute(MakeScene<XMaterial>().Get());
    shader->SetAttribute(MakeScene<XFog>().Get());
    ZefPtr<XOglTextureMap> first = MakeScene<XOglTextureMap>();
    first->SetTexture(MakeScene<XImage>().Get());
    ZefPtr<XOglTextureMap> second = MakeScene<XOglTextureMap>();
    second->SetTexture(MakeScene<XImage>().Get());
    EXPECT_EQ(shader->m_TextureStages.Append(first.Get()), S_OK);
    EXPECT_EQ(shader->m_TextureStages.Append(second.Get()), S_OK);
    // Both stages have an image, but a single XImage is expected: the visit goes into the first
    // stage and leaves out the second.
    const std::vector<std::string> order = {"XMaterial", "XFog", "XImage"};
    EXPECT_EQ(Visit(shader.Get()), order);

    ZefPtr<XTexturePlacement2D> placement = MakeScene<XTexturePlacement2D>();
    ZefPtr<XTextureStage> stage = MakeScene<XTextureStage>();
    stage->SetTextureGen(placement.Get());
    // A stage that is visited by itself leads to its generator.
    EXPECT_EQ(Visit(stage.Get()), std::vector<std::string>{"XTexturePlacement2D"});
}

TEST(SceneDataTraversal, SelectorVisitsTheCurrentChoiceOnly)
{
    ZefPtr<XContainerSelector> selector = MakeScene<XContainerSelector>();
    EXPECT_EQ(selector->m_Choices.Append(MakeScene<XImage>().Get()), S_OK);
    EXPECT_EQ(selector->m_Choices.Append(MakeScene<XFog>().Get()), S_OK);
    selector->m_CurrentChoice = 1;
    EXPECT_EQ(Visit(selector.Get()), std::vector<std::string>{"XFog"});
    // Two choices are numbered 0 and 1. A current choice past the end visits nothing, and Visit
    // still expects the action to succeed.
    selector->m_CurrentChoice = 2;
    EXPECT_EQ(Visit(selector.Get()), std::vector<std::string>{});
}

TEST(SceneDataTraversal, ReferenceVisitsItsResolvedTarget)
{
    ZefPtr<XExternalReference> reference = MakeScene<XExternalReference>();
    ZefPtr<XProxy> target = MakeScene<XProxy>();
    // An unresolved reference is an ordinary state: nothing is visited and the action succeeds.
    EXPECT_EQ(Visit(reference.Get()), std::vector<std::string>{});
    reference->SetResolvedTarget(target.Get());
    EXPECT_EQ(Visit(reference.Get()), std::vector<std::string>{"XProxy"});
}

} // namespace
