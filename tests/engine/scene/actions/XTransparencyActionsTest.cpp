// The transparency actions: classes derived from vertex colours, blend modes and images,
// shader variants shared within one walk, environment-map and multi-texture shaders, invalid
// classes, and the attributes a shader's class turns into.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <vector>

namespace {
// Makes a triangle set with three vertex colours, of which only the middle one takes the given
// alpha. One vertex below 1 must be enough to decide the class, and it is not the first, so a
// check of the first vertex alone would miss it.
ZefPtr<XTriangleSet> GeometryWithAlpha(float alpha)
{
    ZefPtr<XTriangleSet> set = MakeScene<XTriangleSet>();
    ZefPtr<XColor4fSet> colors = MakeScene<XColor4fSet>();
    ZefColor4f* c = colors->m_Color.Edit(3);
    for (int i = 0; i < 3; ++i)
        c[i] = {1, 1, 1, i == 1 ? alpha : 1.0f};
    set->SetColorSet(colors.Get());
    return set;
}

// Joins a shader and a geometry, the two parts the shape's transparency class is worked out from.
ZefPtr<XShape> ShapeOf(XContainer* shader, XContainer* geometry)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetShader(shader);
    shape->SetGeometry(geometry);
    return shape;
}

// Makes a blend mode from its two factors; the drawn colour is source times the first plus
// destination times the second.
ZefPtr<XBlendModeGL> Blend(uint32_t source, uint32_t dest)
{
    ZefPtr<XBlendModeGL> blend = MakeScene<XBlendModeGL>();
    blend->SetSourceFactor(source);
    blend->SetDestFactor(dest);
    return blend;
}

ZefPtr<XUpdateTransparencyAction> NewUpdate()
{
    return ZefPtr<XUpdateTransparencyAction>(
        static_cast<XUpdateTransparencyAction*>(XUpdateTransparencyAction::sClass.CreateInstance()));
}
ZefPtr<XInitTransparencyAction> NewInit()
{
    return ZefPtr<XInitTransparencyAction>(
        static_cast<XInitTransparencyAction*>(XInitTransparencyAction::sClass.CreateInstance()));
}

// A shader keeps its transparency class packed inside its flags, so it has to be taken out before
// comparing.
uint32_t ClassOf(XShader* shader)
{
    return ZefGetTransparencyClass(shader->m_Flags);
}
} // namespace

TEST(UpdateTransparencyActionTest, VertexAlphaGivesBlendedShapesOneSharedShaderVariant)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    // All three shapes start with the same shader, and their geometry alone tells them apart.
    ZefPtr<XShape> first = ShapeOf(shader.Get(), GeometryWithAlpha(0.5f).Get());
    ZefPtr<XShape> second = ShapeOf(shader.Get(), GeometryWithAlpha(0.5f).Get());
    ZefPtr<XShape> opaque = ShapeOf(shader.Get(), GeometryWithAlpha(1.0f).Get());
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    EXPECT_EQ(root->AddChild(first.Get()), S_OK);
    EXPECT_EQ(root->AddChild(second.Get()), S_OK);
    EXPECT_EQ(root->AddChild(opaque.Get()), S_OK);

    ASSERT_EQ(NewUpdate()->Apply(root.Get()), S_OK);
    EXPECT_EQ(first->GetTransparencyClass(), kTransparencyBlended);
    // The opaque shape still uses the original shader, so that one cannot be marked blended. The
    // blended shapes get a variant that carries the class instead.
    ASSERT_NE(first->m_Shader, shader.Get());
    EXPECT_EQ(ClassOf(static_cast<XShader*>(first->m_Shader)), kTransparencyBlended);
    // The variant is made once per walk and reused: the second shape gets the same object, not
    // another copy.
    EXPECT_EQ(second->m_Shader, first->m_Shader);
    EXPECT_EQ(opaque->GetTransparencyClass(), kTransparencyOpaque);
    EXPECT_EQ(opaque->m_Shader, shader.Get());
    EXPECT_EQ(ClassOf(shader.Get()), kTransparencyOpaque);
    // The result is also stored on the geometry, not just on the shape and its shader.
    EXPECT_EQ(static_cast<XGeoSet*>(first->m_Geometry)->GetTransparency(), kTransparencyBlended);
}

TEST(UpdateTransparencyActionTest, ColourBytesOf254AndUpAreOpaque)
{
    struct Case
    {
        uint8_t Alpha;
        uint32_t Expected;
    };
    // The values stand on both sides of the limit: 254 still counts as opaque and 253 is the first
    // that blends.
    for (const Case& c : {Case{255, kTransparencyOpaque}, Case{254, kTransparencyOpaque},
                          Case{253, kTransparencyBlended}, Case{0, kTransparencyBlended}}) {
        SCOPED_TRACE(int(c.Alpha));
        ZefPtr<XTriangleSet> set = MakeScene<XTriangleSet>();
        ZefPtr<XColor4ubSet> colors = MakeScene<XColor4ubSet>();
        ZefColor4ub* bytes = colors->m_Color.Edit(2);
        // The first colour is fully opaque, so the outcome hangs on the second one.
        bytes[0] = {9, 9, 9, 255};
        bytes[1] = {9, 9, 9, c.Alpha};
        set->SetColorSet(colors.Get());
        ZefPtr<XShape> shape = ShapeOf(MakeScene<XSimpleShader>().Get(), set.Get());
        ASSERT_EQ(NewUpdate()->Apply(shape.Get()), S_OK);
        EXPECT_EQ(shape->GetTransparencyClass(), c.Expected);
    }
}

TEST(UpdateTransparencyActionTest, BlendModesCountOnlyWhenTheyBlend)
{
    struct Case
    {
        const char* Name;
        uint32_t Source, Dest;
        bool Ignored;
        uint32_t Expected;
    };
    // One and zero write the source unchanged, so nothing blends. Destination colour and zero make
    // the result depend on what is already drawn, so that blends although no alpha is involved.
    // The additive and ignored rows have the same factors and differ only in the flag.
    const Case cases[] = {
        {"additive", kBlendFactorSrcAlpha, kBlendFactorOne, false, kTransparencyBlended},
        {"one source", kBlendFactorOne, kBlendFactorSrcAlpha, false, kTransparencyBlended},
        {"switched off", kBlendFactorOne, kBlendFactorZero, false, kTransparencyOpaque},
        {"ignored", kBlendFactorSrcAlpha, kBlendFactorOne, true, kTransparencyOpaque},
        {"alpha without one", kBlendFactorSrcAlpha, kBlendFactorOneMinusSrcAlpha, false, kTransparencyBlended},
        {"multiplied by what is there", kBlendFactorDestColor, kBlendFactorZero, false, kTransparencyBlended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
        ZefPtr<XBlendModeGL> blend = Blend(c.Source, c.Dest);
        // With this internal flag the walk passes over the blend mode, whatever its factors say.
        if (c.Ignored)
            blend->SetInternalFlags(0x04);
        EXPECT_EQ(shader->m_Attributes.Append(blend.Get()), S_OK);
        // The geometry has no colours and the shader no texture, so the class can come only from
        // the blend mode.
        ZefPtr<XShape> shape = ShapeOf(shader.Get(), MakeScene<XTriangleSet>().Get());
        ASSERT_EQ(NewUpdate()->Apply(shape.Get()), S_OK);
        EXPECT_EQ(shape->GetTransparencyClass(), c.Expected);
        // Read through the shape and not from the local pointer, because the walk may have given
        // the shape a variant.
        EXPECT_EQ(ClassOf(static_cast<XShader*>(shape->m_Shader)), c.Expected);
    }
}

TEST(UpdateTransparencyActionTest, CutOutTexturesAndForcedTransparency)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Format = kImageFormat_A8R8G8B8;
    image->m_Width = 2;
    image->m_Height = 1;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, 0, &size);
    // Two texels of four bytes each.
    ASSERT_EQ(size, 8u);
    // The first texel is all 0 and the second all 255, so alpha takes just the two extreme values
    // whichever byte holds it. With nothing in between, the image is a cut-out and needs no
    // blending.
    for (uint32_t i = 0; i < 8; ++i)
        texels[i] = i < 4 ? 0 : 255;
    ZefPtr<XTextureMap> map = MakeScene<XTextureMap>();
    map->SetTexture(image.Get());
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    shader->SetFirstTextureStage(map.Get());
    ZefPtr<XShape> shape = ShapeOf(shader.Get(), MakeScene<XTriangleSet>().Get());

    ZefPtr<XUpdateTransparencyAction> update = NewUpdate();
    ASSERT_EQ(update->Apply(shape.Get()), S_OK);
    EXPECT_EQ(image->GetAlphaClass(), kTransparencyCutOut);
    EXPECT_EQ(shape->GetTransparencyClass(), kTransparencyCutOut);
    // The cut-out class comes from the shader's own texture, so the shape keeps its shader and no
    // variant is made.
    EXPECT_EQ(shape->m_Shader, shader.Get());

    // The same action walks again, and the setting overrides the cut-out class found in the image.
    EXPECT_EQ(update->SetForceTransparent(true), S_OK);
    EXPECT_TRUE(update->GetForceTransparent());
    ASSERT_EQ(update->Apply(shape.Get()), S_OK);
    EXPECT_EQ(shape->GetTransparencyClass(), kTransparencyBlended);
    // This time the class is written on the shader itself.
    EXPECT_EQ(ClassOf(shader.Get()), kTransparencyBlended);
}

TEST(UpdateTransparencyActionTest, EnvironmentMapShapesTakeTheirClassFromTheGeometry)
{
    ZefPtr<XEnvironmentMapShader> shader = MakeScene<XEnvironmentMapShader>();
    // An additive blend like this makes a simple shader blended; on an environment-map shader it
    // must not decide the shape's class.
    EXPECT_EQ(shader->m_Attributes.Append(Blend(kBlendFactorSrcAlpha, kBlendFactorOne).Get()), S_OK);
    ZefPtr<XShape> opaque = ShapeOf(shader.Get(), GeometryWithAlpha(1.0f).Get());
    ASSERT_EQ(NewUpdate()->Apply(opaque.Get()), S_OK);
    EXPECT_EQ(opaque->GetTransparencyClass(), kTransparencyOpaque);
    ZefPtr<XShape> graded = ShapeOf(shader.Get(), GeometryWithAlpha(0.2f).Get());
    ASSERT_EQ(NewUpdate()->Apply(graded.Get()), S_OK);
    EXPECT_EQ(graded->GetTransparencyClass(), kTransparencyBlended);
    // Vertex alpha makes the shape blended, yet it keeps the original shader, unlike a shape with
    // a simple shader.
    EXPECT_EQ(graded->m_Shader, shader.Get());
}

TEST(UpdateTransparencyActionTest, InvalidShaderClassEndsTheWalk)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    // Puts a class in the flags that the action cannot work with, to be met when the shape is
    // visited.
    shader->m_Flags = ZefSetTransparencyClass(0, kTransparencyInvalid);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    EXPECT_EQ(root->AddChild(ShapeOf(shader.Get(), GeometryWithAlpha(0.5f).Get()).Get()), S_OK);
    // The shader's own visit would write a valid class: this action's own table passes shaders by
    // (its entry comes before the class's table, which holds the shader visit).
    ZefPtr<XUpdateTransparencyAction> update = NewUpdate();
    EXPECT_EQ(
        update->GetDispatchTable()->AddHandler(&XSimpleShader::sClass, &XActionDefaultHandler, kActionModeInherit),
        S_OK);
    ErrorReportCapture errors;
    // The failure comes back through the group to the caller, with a single report on the way.
    EXPECT_EQ(update->Apply(root.Get()), E_FAIL);
    EXPECT_EQ(errors.Occurrences("Unknown transparency setting"), 1);
}

TEST(InitTransparencyActionTest, BlendedShadersBlendAndStopWritingDepth)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    shader->m_Flags = ZefSetTransparencyClass(0, kTransparencyBlended);
    // The action can start at a shader directly; no shape is needed around it.
    ASSERT_EQ(NewInit()->Apply(shader.Get()), S_OK);
    // Stops the test here if an attribute is missing, since the lines below index the array and
    // cast without a check.
    ASSERT_EQ(shader->m_Attributes.GetCount(), 2u);
    auto* blend = static_cast<XBlendModeGL*>(shader->m_Attributes[0]);
    // The usual mix by alpha: at an alpha of 0.25 the result is a quarter source and three
    // quarters background.
    EXPECT_EQ(blend->m_SourceFactor, kBlendFactorSrcAlpha);
    EXPECT_EQ(blend->m_DestFactor, kBlendFactorOneMinusSrcAlpha);
    // A blended surface that wrote depth would hide whatever is drawn behind it later, although it
    // should show through.
    EXPECT_FALSE(static_cast<XZBufferWriteEnable*>(shader->m_Attributes[1])->m_Enable);
}

TEST(InitTransparencyActionTest, CutOutsGetAnAlphaTestByTheirBlend)
{
    // Without a blend: the full test and the neutral, ignored blend.
    ZefPtr<XSimpleShader> plain = MakeScene<XSimpleShader>();
    plain->m_Flags = ZefSetTransparencyClass(0, kTransparencyCutOut);
    ASSERT_EQ(NewInit()->Apply(plain.Get()), S_OK);
    ASSERT_EQ(plain->m_Attributes.GetCount(), 2u);
    auto* test = static_cast<XAlphaTest*>(plain->m_Attributes[0]);
    EXPECT_TRUE(test->m_Enable);
    // With "greater or equal" and a reference of 1, only fully opaque texels pass and the rest are
    // dropped.
    EXPECT_EQ(test->m_RefValue, 1.0f);
    EXPECT_EQ(test->m_CompareFunction, kCompareFunctionGreaterEqual);
    auto* neutral = static_cast<XBlendModeGL*>(plain->m_Attributes[1]);
    EXPECT_FALSE(ZefBlendIsOn(neutral));
    // The flag is the one that makes the update action pass over a blend, so this attribute does
    // not turn the shader into a blended one on a later walk.
    EXPECT_EQ(neutral->GetInternalFlags() & 0x04, 0x04);
    EXPECT_EQ(ClassOf(plain.Get()), kTransparencyCutOut);

    // With an additive blend: the low test, no depth writes, and blended after all.
    ZefPtr<XSimpleShader> additive = MakeScene<XSimpleShader>();
    additive->m_Flags = ZefSetTransparencyClass(0, kTransparencyCutOut);
    EXPECT_EQ(additive->m_Attributes.Append(Blend(kBlendFactorSrcAlpha, kBlendFactorOne).Get()), S_OK);
    ASSERT_EQ(NewInit()->Apply(additive.Get()), S_OK);
    // The shader's own blend stays at index 0; the alpha test and the depth-write switch are added
    // after it.
    ASSERT_EQ(additive->m_Attributes.GetCount(), 3u);
    // The low limit drops only texels that would add next to nothing and keeps the faint ones,
    // which the full test would cut away.
    EXPECT_FLOAT_EQ(static_cast<XAlphaTest*>(additive->m_Attributes[1])->m_RefValue, 0.1f);
    EXPECT_FALSE(static_cast<XZBufferWriteEnable*>(additive->m_Attributes[2])->m_Enable);
    // The class in the flags has changed from cut-out to blended, because the additive blend needs
    // it.
    EXPECT_EQ(ClassOf(additive.Get()), kTransparencyBlended);
}

TEST(InitTransparencyActionTest, AdditiveBlendIsBlendedWhateverTheTexture)
{
    // The flags are left as created, so the class must come from the blend mode alone.
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(Blend(kBlendFactorSrcAlpha, kBlendFactorOne).Get()), S_OK);
    ASSERT_EQ(NewInit()->Apply(shader.Get()), S_OK);
    EXPECT_EQ(ClassOf(shader.Get()), kTransparencyBlended);
    // Looks the attribute up by class, so the test does not depend on where in the array it was
    // put.
    EXPECT_NE(MField::FindKindOf(shader->m_Attributes.GetBlock(), &XZBufferWriteEnable::sClass), nullptr);
}

namespace {
// Keeps a reference to each attribute the hook sees, in the order they arrive; the test below
// relies on that order.
std::vector<ZefPtr<XAttribute>> gShared;
// Hands back the same attribute, so the action works with the very objects noted here.
XAttribute* NoteShared(XAttribute* attribute)
{
    gShared.emplace_back(attribute);
    return attribute;
}
} // namespace

TEST(InitTransparencyActionTest, AttributesAreTheResourceManagersSharedInstances)
{
    ZefSetShareAttributeHook(&NoteShared);
    ZefPtr<XInitTransparencyAction> init = NewInit();
    // The hook is cleared before the walk: the action fetched its shared attributes while it was
    // being created and does not need the hook in Apply.
    ZefSetShareAttributeHook(nullptr);
    ASSERT_EQ(gShared.size(), 5u);
    // Each attribute handed to the hook must already count as modified.
    for (const auto& attribute : gShared) {
        EXPECT_TRUE(ZefIsModified(attribute.Get()));
    }
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    shader->m_Flags = ZefSetTransparencyClass(0, kTransparencyBlended);
    ASSERT_EQ(init->Apply(shader.Get()), S_OK);
    // The shader must hold the noted objects themselves and not equal copies. The blend was the
    // first attribute shared and the switch that stops depth writes the third.
    EXPECT_EQ(shader->m_Attributes[0], gShared[0].Get());
    EXPECT_EQ(shader->m_Attributes[1], gShared[2].Get());
    // The list is global, so without this it would keep the five attributes alive after the test.
    gShared.clear();
}
