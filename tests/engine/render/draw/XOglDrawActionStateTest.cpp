// What the OpenGL draw action sends, seen through a recording OpenGL table: render state goes
// out only when it changes, and data that would make OpenGL read outside an array is refused.
#include "tests/engine/render/RecordingOgl.h"
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/draw/XOglCompileAction.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/gl/XOglApiResourceManager.h"
#include "engine/render/gl/ZefOglExtensions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XColorWriteMask.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XFillMode.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XShadeMode.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedLineSet.h"
#include "engine/scene/data/geometry/XIndexedLineStripSet.h"
#include "engine/scene/data/geometry/XIndexedPointSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XLineSet.h"
#include "engine/scene/data/geometry/XLineStripSet.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/geometry/XPointSet.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XOglSpotLight.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"
#include "engine/scene/graph/XSpotLight.h"
#include "tests/support/ErrorReportCapture.h"

#include <functional>
#include <sstream>

namespace {

// The calls render attributes make.
const std::initializer_list<const char*> kStateCalls = {
    "Enable(",    "Disable(",       "BlendFunc(",  "BlendEquationEXT(", "DepthFunc(",    "DepthRange(",
    "DepthMask(", "CullFace(",      "ShadeModel(", "PolygonMode(",      "AlphaFunc(",    "LightModel",
    "Material",   "ColorMaterial(", "StencilOp(",  "StencilFunc(",      "PolygonOffset("};

// Builds numbers in the form the recorded calls show them: lower case, with a 0x prefix and no
// padding. GL_BLEND becomes 0xbe2 and zero becomes 0x0. Padded or upper-case digits would make the
// string comparisons in these tests fail although the call itself was right.
std::string Hex(uint32_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

class DrawStateTest : public RenderFrameTest
{
protected:
    // The tests send shape after shape through this one action, so the state one Apply leaves
    // behind is what the next Apply is compared with. That is why the order of the Apply calls
    // inside a test matters.
    XOglDrawAction* Draw() { return m_Render->GetDrawAction(); }
};

TEST_F(DrawStateTest, ARepeatedShaderSendsNothingAndAnEditedAttributeSendsExactlyItsCalls)
{
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    blend->SetSourceFactor(kBlendFactorSrcAlpha);
    blend->SetDestFactor(kBlendFactorOneMinusSrcAlpha);
    ZefPtr<XDepthTest> depth = Make<XDepthTest>();
    depth->SetCompareFunction(kCompareFunctionLess);
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(blend.Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes.Append(depth.Get()), S_OK);
    // The numbers are x, y pairs for three corners, and -5 is the depth they share.
    ZefPtr<XTriangleSet> triangle = Triangles({0, 0, 10, 0, 5, 10}, -5);
    ZefPtr<XShape> shape = ShapeOf(triangle.Get(), shader.Get());
    // This draw runs before the recorder exists, so the calls that first bring OpenGL to this
    // state are not in the list. What is recorded afterwards is only the difference from it.
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);

    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(gl.Only(kStateCalls), std::vector<std::string>{});
    // The check for the draw call keeps the empty state list honest: without it the test would
    // also pass if the second Apply had skipped the shape altogether.
    EXPECT_EQ(gl.Only({"DrawArrays("}).size(), 1u);

    gl.Clear();
    // Only the destination factor changes, yet the attribute is sent as a whole: enable, equation
    // and both factors. The depth test in the same shader is untouched, so no DepthFunc may appear
    // in the list.
    blend->SetDestFactor(kBlendFactorOne);
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    std::vector<std::string> expected = {"Enable(" + Hex(GL_BLEND) + ")"};
    // The equation call is expected only where the context offers it, so the expected list is
    // built to fit the capabilities found at run time. Its place between Enable and BlendFunc
    // counts, because the vectors are compared in order.
    if (ZefOglCaps().BlendMinMax)
        expected.push_back("BlendEquationEXT(" + Hex(GL_FUNC_ADD_EXT) + ")");
    expected.push_back("BlendFunc(" + Hex(GL_SRC_ALPHA) + "," + Hex(GL_ONE) + ")");
    EXPECT_EQ(gl.Only(kStateCalls), expected);
}

TEST_F(DrawStateTest, ASlotTheListLeavesOutGetsItsDefaultBackOnce)
{
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    blend->SetSourceFactor(kBlendFactorSrcAlpha);
    blend->SetDestFactor(kBlendFactorOneMinusSrcAlpha);
    ZefPtr<XSimpleShader> blended = Make<XSimpleShader>();
    EXPECT_EQ(blended->m_Attributes.Append(blend.Get()), S_OK);
    ZefPtr<XSimpleShader> plain = Make<XSimpleShader>();
    ZefPtr<XTriangleSet> triangle = Triangles({0, 0, 10, 0, 5, 10}, -5);
    ZefPtr<XShape> first = ShapeOf(triangle.Get(), blended.Get());
    ZefPtr<XShape> second = ShapeOf(triangle.Get(), plain.Get());
    // The blended shape has to go first, so that blending is on when the plain shader, which has
    // no blend attribute, is met.
    ASSERT_EQ(Draw()->Apply(first.Get()), S_OK);

    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(second.Get()), S_OK);
    // Switching blending off is enough to restore the default. The factors have no effect while
    // GL_BLEND is disabled, so a BlendFunc call here would be wasted and fails the test.
    EXPECT_EQ(gl.Only({"Enable(", "Disable(", "BlendFunc("}),
              std::vector<std::string>{"Disable(" + Hex(GL_BLEND) + ")"});
    gl.Clear();
    // The default now counts as the state in force, so a second draw with the slot still empty
    // must not send the Disable again.
    ASSERT_EQ(Draw()->Apply(second.Get()), S_OK);
    EXPECT_EQ(gl.Only(kStateCalls), std::vector<std::string>{});
}

TEST_F(DrawStateTest, AColourMaskGoesOutOnceAndAShaderWithoutOneWritesEveryChannelAgain)
{
    ZefPtr<XColorWriteMask> mask = Make<XColorWriteMask>();
    // SetAll has to come before the alpha flag, because it would overwrite that flag if it came
    // after. The result is a mask that writes alpha alone, seen below as 0x0,0x0,0x0,0x1.
    mask->SetAll(false);
    mask->m_Alpha = true;
    ZefPtr<XSimpleShader> masked = Make<XSimpleShader>();
    EXPECT_EQ(masked->m_Attributes.Append(mask.Get()), S_OK);
    ZefPtr<XTriangleSet> triangle = Triangles({0, 0, 10, 0, 5, 10}, -5);
    ZefPtr<XShape> first = ShapeOf(triangle.Get(), masked.Get());
    ZefPtr<XShape> second = ShapeOf(triangle.Get(), Make<XSimpleShader>().Get());
    // Here the recorder starts before the first draw, because the first sending of the mask is
    // part of what is checked. Three draws give two calls: the first sends the mask, the second
    // finds it unchanged, and the third, without a mask, opens the four channels again.
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(first.Get()), S_OK);
    ASSERT_EQ(Draw()->Apply(first.Get()), S_OK);
    ASSERT_EQ(Draw()->Apply(second.Get()), S_OK);
    EXPECT_EQ(gl.Only({"ColorMask("}),
              (std::vector<std::string>{"ColorMask(0x0,0x0,0x0,0x1)", "ColorMask(0x1,0x1,0x1,0x1)"}));
}

TEST_F(DrawStateTest, AnIgnoredAttributeLeavesItsSlotToTheDefault)
{
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    blend->SetSourceFactor(kBlendFactorSrcAlpha);
    // The bit is added with an or so that the other internal flags keep their values. With it set,
    // the action has to pass over the attribute as if the list did not hold it.
    blend->SetInternalFlags(uint8_t(blend->GetInternalFlags() | 0x04));
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(blend.Get()), S_OK);
    ZefPtr<XShape> shape = ShapeOf(Triangles({0, 0, 10, 0, 5, 10}, -5).Get(), shader.Get());
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    // Only BlendFunc is looked for. This is the first draw of the test, so other state calls may
    // well go out and are not judged here.
    EXPECT_TRUE(gl.Only({"BlendFunc("}).empty());
}

TEST_F(DrawStateTest, IndexesBeyondTheCoordinatesAreRefusedWithOneLine)
{
    ZefPtr<XIndexedTriangleSet> set = Make<XIndexedTriangleSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    XVector3* p = coords->m_Coord.Edit(3);
    p[0] = {0, 0, -5};
    p[1] = {10, 0, -5};
    p[2] = {0, 10, -5};
    ZefPtr<XIndexSet> indexes = Make<XIndexSet>();
    uint16_t* i = indexes->m_Index.Edit(6);
    // The first triangle uses 0, 1 and 2, which fit the three coordinates. The second ends in 7,
    // which lies beyond them. The array holds six indexes, so it can serve two triangles at most.
    const uint16_t values[6] = {0, 1, 2, 0, 2, 7};
    std::copy(values, values + 6, i);
    set->SetCoordSet(coords.Get());
    set->SetIndexSet(indexes.Get());
    ZefPtr<XShape> shape = ShapeOf(set.Get());

    // The same set is drawn with a growing primitive count. One triangle reads indexes 0 to 2 and
    // is drawn; two reach the 7 and are refused; three would need nine indexes where six exist, so
    // the index array itself is too short.
    struct Case
    {
        const char* Name;
        uint32_t Primitives;
        bool Drawn;
    };
    const Case cases[] = {{"inside the arrays", 1, true},
                          {"an index beyond the coordinates", 2, false},
                          {"more primitives than indexes", 3, false}};
    for (const Case& c : cases) {
        set->m_PrimitiveCount = c.Primitives;
        // Capture and recorder are made anew for each case, so the counts below belong to that
        // case alone.
        ErrorReportCapture errors;
        RecordingOgl gl;
        // A refused set is reported and left out, but Apply still returns S_OK. One bad geometry
        // therefore does not look like a failed draw to the caller.
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK) << c.Name;
        EXPECT_EQ(gl.Only({"DrawElements("}).size(), c.Drawn ? 1u : 0u) << c.Name;
        EXPECT_EQ(errors.Occurrences("not drawn"), c.Drawn ? 0 : 1) << c.Name;
    }
}

TEST_F(DrawStateTest, AnImageShorterThanItsLevelsIsNotUploaded)
{
    // At three bytes a pixel the 4 x 4 level takes 48 bytes and the 2 x 2 level 12, which gives
    // the offsets 0, 48 and 60 set below. The level count is set before the offsets are asked for.
    ZefPtr<XImage> image = ImageOf(4, 4, {});
    image->m_MipLevels = 3;
    uint32_t* offsets = image->GetLevelOffsets(3);
    offsets[0] = 0;
    offsets[1] = 48;
    offsets[2] = 60; // the 1 x 1 level would end at 63, beyond the 48 bytes held
    image->m_Data.Edit(48);
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    map->SetTexture(image.Get());
    map->m_Enable = true;
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_TextureStages.Append(map.Get()), S_OK);
    ZefPtr<XShape> shape = ShapeOf(Rectangle(0, 0, 10, 10, -5).Get(), shader.Get());
    ErrorReportCapture errors;
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    // The first level would fit the 48 bytes exactly, yet not even that one may go up. The image
    // is judged as a whole before the first upload, so no texture is left with only some of its
    // levels.
    EXPECT_TRUE(gl.Only({"TexImage2D("}).empty());
    EXPECT_EQ(errors.Occurrences("image data is shorter than its levels"), 1);
}

TEST_F(DrawStateTest, FiveThousandParticlesAreDrawnInBatchesWithoutOverrun)
{
    ZefPtr<XParticleSet> particles = Make<XParticleSet>();
    constexpr uint32_t kCount = 5000;
    ZefVec4f* ps = particles->m_PositionSize.Edit(kCount);
    ZefColor4f* colours = particles->m_Color.Edit(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        // The particles fill a grid 64 wide and 48 high and then start over, so number 3072 lies
        // on number 0 again and number 4999 is at 7, 30. The overlap does no harm, since only
        // counts are checked.
        ps[i] = {float(i % 64), float(i / 64 % 48), -5.0f, 0.5f};
        colours[i] = {1, 1, 1, 1};
    }
    ZefPtr<XShape> shape = ShapeOf(particles.Get());
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    uint64_t vertices = 0;
    // The number of batches is left open and only their sum is checked, so a change of batch size
    // does not break the test.
    for (const std::string& call : gl.Only({"DrawArrays("})) {
        // The vertex count is the last argument. The text after the last comma looks like 0x40),
        // and stoull in base 16 accepts the prefix and stops at the bracket.
        const uint64_t count = std::stoull(call.substr(call.rfind(',') + 1), nullptr, 16);
        vertices += count;
    }
    // Each particle is a quad of four vertices that counts as two triangles, so 5000 particles
    // give 20000 vertices and 10000 triangles. A particle lost or sent twice where two batches
    // meet would show in these sums.
    EXPECT_EQ(vertices, 4u * kCount);
    EXPECT_EQ(Draw()->GetTriangleCount(), 2u * kCount);
}

TEST_F(DrawStateTest, AGeometryIsCompiledOnceAndThenDrawnFromItsList)
{
    ZefPtr<XTriangleSet> triangle = Triangles({0, 0, 10, 0, 5, 10}, -5);
    ZefPtr<XShape> shape = ShapeOf(triangle.Get());
    XOglCompileAction* compile = m_Render->GetCompileAction();
    ASSERT_NE(compile, nullptr);
    RecordingOgl gl;
    ASSERT_EQ(compile->Apply(shape.Get()), S_OK);
    // One call of each kind is expected, three together: one name reserved, one list opened and
    // the same list closed.
    EXPECT_EQ(gl.Only({"GenLists(", "NewList(", "EndList("}).size(), 3u);
    const uint32_t list = triangle->m_DisplayList;
    EXPECT_NE(list, 0u);
    // The name is kept in two places, in the geometry for drawing and in the manager for deleting.
    // They have to agree, or the manager would delete a different list from the one being drawn.
    EXPECT_EQ(XOglApiResourceManager::Get()->GetHandleName(triangle.Get()), list);

    gl.Clear();
    // The geometry already has a list, so compiling again neither reserves a name nor records
    // anew.
    ASSERT_EQ(compile->Apply(shape.Get()), S_OK);
    EXPECT_TRUE(gl.Only({"GenLists(", "NewList("}).empty());
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    // With both kinds of call in the filter, the single CallList also shows that the vertices were
    // not sent a second time by DrawArrays.
    EXPECT_EQ(gl.Only({"CallList(", "DrawArrays("}), std::vector<std::string>{"CallList(" + Hex(list) + ")"});

    gl.Clear();
    // Releasing deletes the list and also sets the name in the geometry back to zero. If the old
    // name stayed there, a later draw would call a list that no longer exists.
    EXPECT_EQ(XOglApiResourceManager::Get()->ReleaseAll(), S_OK);
    EXPECT_EQ(gl.Only({"DeleteLists("}), std::vector<std::string>{"DeleteLists(" + Hex(list) + ",0x1)"});
    EXPECT_EQ(triangle->m_DisplayList, 0u);
    EXPECT_EQ(XOglApiResourceManager::Get()->GetHandleCount(), 0u);
}

TEST_F(DrawStateTest, ASecondTextureForOneMapDeletesTheFirst)
{
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    XOglApiResourceManager* manager = XOglApiResourceManager::Get();
    // Counting from the number found at the start keeps the test independent of handles that were
    // registered earlier.
    const uint32_t before = manager->GetHandleCount();
    RecordingOgl gl;
    ASSERT_EQ(manager->AddTextureHandle(map.Get(), 77), S_OK);
    // The manager does not write the name into the map; that is the caller's part, done here by
    // hand. It makes the zero checked below a real change from 77.
    map->m_ApiHandle = 77;
    ASSERT_EQ(manager->AddTextureHandle(map.Get(), 78), S_OK);
    EXPECT_EQ(gl.Only({"DeleteTextures("}).size(), 1u);
    EXPECT_EQ(map->m_ApiHandle, 0u); // the caller stores the new name again
    EXPECT_EQ(manager->GetHandleName(map.Get()), 78u);
    // Two names were added for one map, but the second took the place of the first, so the count
    // has risen by one and not by two.
    EXPECT_EQ(manager->GetHandleCount(), before + 1);
    // A map that was never registered has nothing to forget, and the manager answers with E_FAIL.
    EXPECT_EQ(manager->ForgetTexture(Make<XOglTextureMap>().Get(), 1), E_FAIL);
}

TEST_F(DrawStateTest, SceneLightsTakeTheFirstNumbersAScopeTheNextAndUnusedLightsGoOff)
{
    ZefPtr<XScene> scene(static_cast<XScene*>(XScene::CreateObject()));
    ZefPtr<XDirectionalLight> lights[3] = {Make<XDirectionalLight>(), Make<XDirectionalLight>(),
                                           Make<XDirectionalLight>()};
    // Two lights go into the scene and take GL_LIGHT0 and GL_LIGHT1. The third is held only by the
    // scope and has to follow with GL_LIGHT2.
    ASSERT_EQ(scene->AddLight(lights[0].Get(), 0, nullptr, 0), S_OK);
    ASSERT_EQ(scene->AddLight(lights[1].Get(), 0, nullptr, 0), S_OK);
    ZefPtr<XLightScope> scope = Make<XLightScope>();
    EXPECT_EQ(scope->m_Lights.Append(lights[2].Get()), S_OK);

    RecordingOgl gl;
    // The scene lights have to be set up before the scope is applied, because the scope starts
    // numbering where they end.
    ASSERT_EQ(Draw()->SetupLights(scene.Get()), S_OK);
    ASSERT_EQ(Draw()->Apply(scope.Get()), S_OK);
    // GL_LIGHT0 is 0x4000, so this text fits the light numbers and leaves out the other states
    // that Enable switches.
    const std::vector<std::string> enabled = gl.Only({"Enable(0x400"});
    EXPECT_EQ(enabled, (std::vector<std::string>{"Enable(" + Hex(GL_LIGHT0) + ")", "Enable(" + Hex(GL_LIGHT1) + ")",
                                                 "Enable(" + Hex(GL_LIGHT2) + ")"}));

    // The next frame has one scene light: the two numbers it no longer uses go off.
    gl.Clear();
    ASSERT_EQ(scene->Remove(XScene::kLights, lights[1].Get(), 0), S_OK);
    // The scope is not applied this time, so GL_LIGHT2 has no owner any more, just like GL_LIGHT1
    // after the removal. GL_LIGHT0 is still used by the remaining light and must not be switched
    // off.
    ASSERT_EQ(Draw()->SetupLights(scene.Get()), S_OK);
    const std::vector<std::string> off = gl.Only({"Disable(0x400"});
    // The numbers are searched for one by one instead of comparing the whole list, so a Disable
    // for some further light would not fail the test.
    EXPECT_NE(std::find(off.begin(), off.end(), "Disable(" + Hex(GL_LIGHT1) + ")"), off.end());
    EXPECT_NE(std::find(off.begin(), off.end(), "Disable(" + Hex(GL_LIGHT2) + ")"), off.end());
    EXPECT_EQ(std::find(off.begin(), off.end(), "Disable(" + Hex(GL_LIGHT0) + ")"), off.end());
}

// A light whose Enable is false lights nothing wherever it is met, of every kind: in the scene and
// in a scope it takes no light number and switches none on.
TEST_F(DrawStateTest, ALightSwitchedOffLightsNothing)
{
    ZefPtr<XScene> scene(static_cast<XScene*>(XScene::CreateObject()));
    ZefPtr<XDirectionalLight> directional = Make<XDirectionalLight>();
    ZefPtr<XPointLight> point = Make<XPointLight>();
    ZefPtr<XSpotLight> spot = Make<XSpotLight>();
    ZefPtr<XOglSpotLight> oglSpot = Make<XOglSpotLight>();
    XLight* const lights[] = {directional.Get(), point.Get(), spot.Get(), oglSpot.Get()};
    ZefPtr<XDirectionalLight> on = Make<XDirectionalLight>();
    ZefPtr<XLightScope> scope = Make<XLightScope>();
    // The same four lights are put into both the scene and the scope, so one pass covers both
    // places where a light can be met.
    for (XLight* light : lights) {
        light->m_Enable = false;
        ASSERT_EQ(scene->AddLight(light, 0, nullptr, 0), S_OK);
        EXPECT_EQ(scope->m_Lights.Append(light), S_OK);
    }
    // The light that is on is added last, behind four that are off. It still has to get GL_LIGHT0,
    // which shows that the others did not use up numbers.
    ASSERT_EQ(scene->AddLight(on.Get(), 0, nullptr, 0), S_OK);
    RecordingOgl gl;
    ASSERT_EQ(Draw()->SetupLights(scene.Get()), S_OK);
    ASSERT_EQ(Draw()->Apply(scope.Get()), S_OK);
    // Only the light that is on takes a number: the first.
    EXPECT_EQ(gl.Only({"Enable(0x400"}), std::vector<std::string>{"Enable(" + Hex(GL_LIGHT0) + ")"});
    // No parameters may be sent for the second light number either, not just no Enable. The string
    // has a name because the filter takes a plain character pointer, which has to stay valid
    // during the call.
    const std::string second = "Lightfv(" + Hex(GL_LIGHT1);
    EXPECT_TRUE(gl.Only({second.c_str()}).empty());

    // Switched on again, each lights as before.
    gl.Clear();
    // Only the flags change; the scene is not built again. SetupLights has to read them afresh,
    // and since the scope is not applied this time, four lights and the one already on make five.
    for (XLight* light : lights)
        light->m_Enable = true;
    ASSERT_EQ(Draw()->SetupLights(scene.Get()), S_OK);
    EXPECT_EQ(gl.Only({"Enable(0x400"}).size(), 5u);
}

TEST_F(DrawStateTest, EightLightsInAScopeTurnOffNoLightBeyondTheLast)
{
    ZefPtr<XLightScope> scope = Make<XLightScope>();
    std::vector<ZefPtr<XDirectionalLight>> lights;
    // Eight is the number of lights every OpenGL implementation must offer, so the scope fills the
    // whole range from GL_LIGHT0 to GL_LIGHT0 + 7.
    for (int i = 0; i < 8; ++i) {
        lights.push_back(Make<XDirectionalLight>());
        EXPECT_EQ(scope->m_Lights.Append(lights.back().Get()), S_OK);
    }
    // OpenGL keeps an error until it is read. Reading here drops one left from earlier, so that
    // the check at the end speaks for this draw.
    ZefOgl().GetError();
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(scope.Get()), S_OK);
    EXPECT_EQ(gl.Only({"Enable(0x400"}).size(), 8u);
    // With all eight numbers in use there is no unused one to switch off. A loop running one step
    // too far would name 0x4008, which is an invalid value where the context has only eight
    // lights.
    const std::string beyond = "Disable(" + Hex(GL_LIGHT0 + 8) + ")";
    EXPECT_EQ(std::count(gl.Calls().begin(), gl.Calls().end(), beyond), 0);
    EXPECT_EQ(ZefOgl().GetError(), GLenum(GL_NO_ERROR));
}

namespace {
// Three vertices along x, for sets that draw points, lines and strips from them.
ZefPtr<XCoord3fSet> ThreeVertices()
{
    // The array holds four corners of a square with sides of 10, in order round its edge. Indexes
    // 0 to 3 are therefore valid, and the sets that draw two triangles depend on the fourth
    // corner.
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(4);
    c[0] = {0, 0, -5};
    c[1] = {10, 0, -5};
    c[2] = {10, 10, -5};
    c[3] = {0, 10, -5};
    return coords;
}

ZefPtr<XIndexSet> IndexesUpTo(uint16_t count)
{
    ZefPtr<XIndexSet> indexes = Make<XIndexSet>();
    uint16_t* i = indexes->m_Index.Edit(count);
    // The indexes repeat 0, 1, 2, 3, so they stay within the four coordinates however many are
    // asked for. Nine of them are 0, 1, 2, 3, 0, 1, 2, 3, 0.
    for (uint16_t k = 0; k < count; ++k)
        i[k] = uint16_t(k % 4);
    return indexes;
}

// Makes a set without indexes over the four shared corners. The primitive count has to fit them:
// three points, two lines and one triangle do. The temporary pointer to the coordinates ends with
// its statement, so the set has to hold a reference of its own.
template <class T> ZefPtr<XShape> Plain(uint32_t primitives)
{
    ZefPtr<T> set = Make<T>();
    set->SetCoordSet(ThreeVertices().Get());
    set->m_PrimitiveCount = primitives;
    return ShapeOf(set.Get());
}

// The indexed counterpart of Plain. The number of indexes has to cover the primitives asked for,
// as in two lines from four indexes; otherwise the set would be refused and not drawn.
template <class T> ZefPtr<XShape> Indexed(uint32_t primitives, uint16_t indexes)
{
    ZefPtr<T> set = Make<T>();
    set->SetCoordSet(ThreeVertices().Get());
    set->SetIndexSet(IndexesUpTo(indexes).Get());
    set->m_PrimitiveCount = primitives;
    return ShapeOf(set.Get());
}

// Makes a set of strips or fans, one for each length given. The lengths may add up to 32 at most,
// since that is how many coordinates there are to draw from.
template <class T> ZefPtr<XShape> Strips(std::initializer_list<uint16_t> lengths, bool indexed)
{
    ZefPtr<T> set = Make<T>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(32);
    // The vertices swing between x 0 and x 10 while y climbs by 2, as in (0,0), (10,2), (0,4).
    // Three in a row never lie on one line, so the triangles have a real area.
    for (int i = 0; i < 32; ++i)
        c[i] = {float(i % 2) * 10, float(i) * 2, -5};
    set->SetCoordSet(coords.Get());
    uint16_t total = 0;
    for (uint16_t length : lengths)
        total = uint16_t(total + length);
    // The test is made at compile time because the branch calls SetIndexSet, which a set without
    // indexes need not have. For such a type the indexed argument has no effect.
    if constexpr (std::is_base_of_v<XIndexedGeoSet, T>) {
        if (indexed) {
            ZefPtr<XIndexSet> indexes = Make<XIndexSet>();
            // Each index equals its own position, so an indexed set visits the same vertices in
            // the same order as one without indexes, and both can be held to the same expected
            // counts.
            uint16_t* i = indexes->m_Index.Edit(total);
            for (uint16_t k = 0; k < total; ++k)
                i[k] = k;
            set->SetIndexSet(indexes.Get());
        }
    }
    uint16_t* out = nullptr;
    // Fans and strips keep their lengths in members of different names. The branch is chosen by
    // whether T has m_FanLength, so one helper serves both kinds and the other branch is not
    // compiled.
    if constexpr (requires { set->m_FanLength; })
        out = set->m_FanLength.Edit(uint32_t(lengths.size()));
    else
        out = set->m_StripLength.Edit(uint32_t(lengths.size()));
    for (uint16_t length : lengths)
        *out++ = length;
    // For these sets a primitive is a whole strip or fan and not a triangle: the lengths 4, 5 and
    // 6 give a count of 3.
    set->m_PrimitiveCount = uint32_t(lengths.size());
    return ShapeOf(set.Get());
}
} // namespace

TEST_F(DrawStateTest, CompiledVertexArraysAreUnlockedAfterEveryDraw)
{
    // The lock counts below make sense only with this extension, so a context without it stops the
    // test here instead of failing in each case.
    ASSERT_TRUE(ZefOglCaps().CompiledVertexArray) << "llvmpipe offers GL_EXT_compiled_vertex_array";
    struct Case
    {
        const char* Name;
        ZefPtr<XShape> Shape;
    };
    const Case cases[] = {
        {"points", Plain<XPointSet>(3)},
        {"lines", Plain<XLineSet>(2)},
        {"line strips", Strips<XLineStripSet>({3, 2}, false)},
        {"indexed points", Indexed<XIndexedPointSet>(4, 4)},
        {"indexed lines", Indexed<XIndexedLineSet>(2, 4)},
        {"indexed line strips", Strips<XIndexedLineStripSet>({3, 4}, true)},
        {"indexed fans", Strips<XIndexedTriangleFanSet>({4, 3}, true)},
        {"triangles", Plain<XTriangleSet>(1)},
    };
    for (const Case& c : cases) {
        // Drops an error left from before this case, so that the check at its end is about these
        // two draws.
        ZefOgl().GetError();
        RecordingOgl gl;
        // Twice: a second lock while the first is held is an error.
        ASSERT_EQ(Draw()->Apply(c.Shape.Get()), S_OK) << c.Name;
        ASSERT_EQ(Draw()->Apply(c.Shape.Get()), S_OK) << c.Name;
        // Two draws have to give two locks and two unlocks. A lock left held would also affect
        // whatever is drawn next, since it promises OpenGL that the locked array elements will not
        // change.
        EXPECT_EQ(gl.Only({"LockArraysEXT("}).size(), 2u) << c.Name;
        EXPECT_EQ(gl.Only({"UnlockArraysEXT("}).size(), 2u) << c.Name;
        EXPECT_EQ(ZefOgl().GetError(), GLenum(GL_NO_ERROR)) << c.Name;
    }
}

TEST_F(DrawStateTest, StripsAndFansCountTheirPrimitives)
{
    struct Case
    {
        const char* Name;
        ZefPtr<XShape> Shape;
        uint32_t Primitives;
    };
    // A strip or fan of n vertices gives n - 2 triangles, so 4, 5 and 6 give 2 + 3 + 4. A line
    // strip gives n - 1 lines, so 2 and 4 give 1 + 3.
    const Case cases[] = {
        {"triangle strips", Strips<XTriangleStripSet>({4, 5, 6}, false), 2 + 3 + 4},
        {"indexed triangle strips", Strips<XIndexedTriangleStripSet>({4, 5, 6}, true), 2 + 3 + 4},
        {"triangle fans", Strips<XTriangleFanSet>({3, 5}, false), 1 + 3},
        {"indexed triangle fans", Strips<XIndexedTriangleFanSet>({3, 5}, true), 1 + 3},
        {"line strips", Strips<XLineStripSet>({2, 4}, false), 1 + 3},
        {"indexed line strips", Strips<XIndexedLineStripSet>({2, 4}, true), 1 + 3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Draw()->Apply(c.Shape.Get()), S_OK) << c.Name;
        // Despite its name the counter holds lines for the line sets. It also covers only the
        // latest Apply: the cases run one after another and their counts do not add up.
        EXPECT_EQ(Draw()->GetTriangleCount(), c.Primitives) << c.Name;
    }
}

TEST_F(DrawStateTest, AllTheFansOrStripsOfASetGoInOneCall)
{
    struct Case
    {
        const char* Name;
        ZefPtr<XShape> Shape;
    };
    const Case cases[] = {
        {"triangle strips", Strips<XTriangleStripSet>({4, 5, 6}, false)},
        {"indexed triangle strips", Strips<XIndexedTriangleStripSet>({4, 5, 6}, true)},
        {"triangle fans", Strips<XTriangleFanSet>({3, 5, 4}, false)},
        {"indexed triangle fans", Strips<XIndexedTriangleFanSet>({3, 5, 4}, true)},
    };
    for (const Case& c : cases) {
        RecordingOgl gl;
        ASSERT_EQ(Draw()->Apply(c.Shape.Get()), S_OK) << c.Name;
        // Both kinds of draw call are listed, so a strip sent on its own by either of them would
        // raise the count above one.
        const std::vector<std::string> draws = gl.Only({"DrawElements(", "DrawArrays("});
        ASSERT_EQ(draws.size(), 1u) << c.Name;
        // Separate fans cannot share one fan call, so they have to go out as a plain list of
        // triangles. Fans of 3, 5 and 4 vertices become 1 + 3 + 2 triangles, or 18 indices. Sets
        // without indexes need them made too, hence DrawElements in all four cases. The search
        // from position 0 compares only the beginning of the call.
        EXPECT_EQ(draws[0].rfind("DrawElements(" + Hex(GL_TRIANGLES) + ",", 0), 0u) << c.Name << ": " << draws[0];
        EXPECT_EQ(ZefOgl().GetError(), GLenum(GL_NO_ERROR)) << c.Name;
    }
}

TEST_F(DrawStateTest, WireframeTakesEffectAtOnceAndTurnsEveryFillModeIntoLines)
{
    // The shader asks for solid filling itself, so the test shows that wireframe wins over an
    // attribute and not just over the default.
    ZefPtr<XFillMode> fill = Make<XFillMode>();
    fill->m_FillMode = kFillModeSolid;
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(fill.Get()), S_OK);
    ZefPtr<XShape> shape = ShapeOf(Triangles({0, 0, 10, 0, 5, 10}, -5).Get(), shader.Get());
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);

    RecordingOgl gl;
    // The switch is made after the recorder starts, because it may send calls of its own. The two
    // equal calls expected below cover the switch and the following draw together, and both carry
    // GL_LINE although the shader still says solid.
    Draw()->SetWireframe(true);
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    const std::string lines = "PolygonMode(" + Hex(GL_FRONT_AND_BACK) + "," + Hex(GL_LINE) + ")";
    EXPECT_EQ(gl.Only({"PolygonMode("}), (std::vector<std::string>{lines, lines}));
    gl.Clear();
    // Switching back must not leave lines behind for shapes whose attributes did not change, so
    // filling too is expected twice, over the switch and the draw.
    Draw()->SetWireframe(false);
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    const std::string filled = "PolygonMode(" + Hex(GL_FRONT_AND_BACK) + "," + Hex(GL_FILL) + ")";
    EXPECT_EQ(gl.Only({"PolygonMode("}), (std::vector<std::string>{filled, filled}));
}

TEST_F(DrawStateTest, ASecondDefaultOfOneSlotReplacesTheFirst)
{
    ZefPtr<XBlendModeGL> first = Make<XBlendModeGL>();
    ZefPtr<XBlendModeGL> second = Make<XBlendModeGL>();
    second->SetSourceFactor(kBlendFactorSrcAlpha);
    uint32_t before = 0;
    // The action may already have defaults, so the count is taken first and compared as a
    // difference.
    Draw()->GetDefaultAttributes(&before);
    ASSERT_EQ(Draw()->AddDefaultAttribute(first.Get()), S_OK);
    ASSERT_EQ(Draw()->AddDefaultAttribute(second.Get()), S_OK);
    uint32_t count = 0;
    XAttribute* const* defaults = Draw()->GetDefaultAttributes(&count);
    // Two attributes of one class were added but the list grew by one, and the entry at its end is
    // the second of them.
    EXPECT_EQ(count, before + 1);
    EXPECT_EQ(defaults[count - 1], second.Get());
    uint32_t slots = 0;
    // This second table is indexed by slot and not by order of adding. It has to name the same
    // attribute as the list, or a shader without a blend mode would get the wrong one back.
    XAttribute* const* state = Draw()->GetStateDefaults(&slots);
    const uint32_t slot = ZefAttributeSlotOfClass(XBlendModeGL::sClass);
    // This has to be an assertion that stops the test, because the next line reads the table at
    // that position.
    ASSERT_LT(slot, slots);
    EXPECT_EQ(state[slot], second.Get());
    // Removal goes by class. The second attempt fails, which shows that the replaced attribute did
    // not stay behind as a hidden entry.
    EXPECT_EQ(Draw()->RemoveDefaultAttribute(XBlendModeGL::sClass), S_OK);
    EXPECT_EQ(Draw()->RemoveDefaultAttribute(XBlendModeGL::sClass), E_FAIL);
}

// A context with one texture unit: a two-layer shader sets only its attributes, and nothing
// after its shape reaches for a second unit.
TEST_F(DrawStateTest, AMultiTextureShaderOnASingleUnitContextAppliesOnlyItsAttributes)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // Held by reference, so the changed unit count is the one the draw action reads. From the
    // change to the line that puts the old count back only EXPECT checks are used: an ASSERT that
    // failed would leave the test early and keep the count at 1.
    XOglStateCache& cache = m_Render->GetContext()->GetStateCache();
    const uint32_t units = cache.UnitCount;
    cache.UnitCount = 1;
    ZefPtr<XOglTextureMap> red = Make<XOglTextureMap>();
    red->SetTexture(ImageOf(1, 1, {255, 0, 0}).Get());
    red->m_Enable = true;
    ZefPtr<XOglTextureMap> blue = Make<XOglTextureMap>();
    blue->SetTexture(ImageOf(1, 1, {0, 0, 255}).Get());
    blue->m_Enable = true;
    ZefPtr<XMultiTexShader> shader = Make<XMultiTexShader>();
    shader->SetLayer1(red.Get());
    shader->SetLayer2(blue.Get());
    ZefPtr<XDepthTest> depth = Make<XDepthTest>();
    // This comparison is easy to recognise in the recorded calls, where it proves that the
    // shader's attributes still went out although its layers did not.
    depth->SetCompareFunction(kCompareFunctionAlways);
    EXPECT_EQ(shader->m_Attributes.Append(depth.Get()), S_OK);
    ZefPtr<XTriangleSet> quad = Rectangle(8, 8, 40, 40, -5);
    Colour(quad.Get(), 0, 1, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get(), shader.Get()).Get()), S_OK);
    {
        RecordingOgl gl;
        // A whole frame is drawn instead of a single Apply, so calls made after the shape are
        // recorded as well.
        EXPECT_EQ(m_Render->DrawFrame(16), S_OK);
        EXPECT_EQ(gl.Only({"ActiveTextureARB(0x84c1)"}).size(), 0u);
        EXPECT_EQ(gl.Only({"TexEnvi(0x2300,0x2200,0x8570)"}).size(), 0u); // no combiner mode
        EXPECT_EQ(gl.Only({"DepthFunc(0x207)"}).size(), 1u);
    }
    cache.UnitCount = units;
}

// A shape drawing the image through a texture map of that blend.
ZefPtr<XShape> TexturedShape(XImage* image, uint32_t blend = kOglBlendModulate)
{
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    // The map is enabled and given a blend colour whatever the mode is. The colour matters for the
    // test that draws with kOglBlendBlend and looks for it among the calls.
    map->SetTexture(image);
    map->m_Enable = true;
    map->m_Blend = blend;
    map->m_BlendColor = {0.25f, 0.5f, 0.75f, 1.0f};
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_TextureStages.Append(map.Get()), S_OK);
    return ShapeOf(Rectangle(0, 0, 10, 10, -5).Get(), shader.Get());
}

ZefPtr<XImage> LevelledImage(uint32_t format, uint16_t width, uint16_t height, uint8_t levels)
{
    ZefPtr<XImage> image = Make<XImage>();
    image->m_Format = format;
    image->m_Width = width;
    image->m_Height = height;
    image->m_MipLevels = levels;
    // Allocation comes last because it needs the format, size and level count set above to work
    // out the bytes. For DXT1 at 8 x 8 with two levels it gives 40.
    EXPECT_EQ(image->AllocateMipLevels(), S_OK);
    return image;
}

TEST_F(DrawStateTest, AnImageGoesUpLevelByLevelAndAgainOnlyAfterAnEdit)
{
    // Both sides are halved from level to level: 64 x 16, 32 x 8 and 16 x 4. These are the sizes
    // 0x40,0x10, then 0x20,0x8 and 0x10,0x4 in the calls below.
    ZefPtr<XImage> image = LevelledImage(kImageFormat_R8G8B8, 64, 16, 3);
    ZefPtr<XShape> shape = TexturedShape(image.Get());
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    const std::vector<std::string> levels = gl.Only({"TexImage2D("});
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0], "TexImage2D(0xde1,0x0,0x8051,0x40,0x10,0x0,0x1907,0x1401,p)");
    EXPECT_EQ(levels[1], "TexImage2D(0xde1,0x1,0x8051,0x20,0x8,0x0,0x1907,0x1401,p)");
    EXPECT_EQ(levels[2], "TexImage2D(0xde1,0x2,0x8051,0x10,0x4,0x0,0x1907,0x1401,p)");
    // The wrap setting belongs to the texture and not to a level, so it is sent once beside three
    // uploads.
    const size_t wraps = gl.Only({"TexParameteri(0xde1,0x2802"}).size();
    EXPECT_EQ(wraps, 1u);

    // The frames build on each other. An unchanged image sends nothing, an edit sends all three
    // levels again, and the last frame shows that the edit was used up by one draw.
    const std::pair<bool, size_t> frames[] = {{false, 0}, {true, 3}, {false, 0}};
    for (const auto& [edited, uploads] : frames) {
        gl.Clear();
        if (edited)
            ZefMarkModified(image.Get());
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
        EXPECT_EQ(gl.Only({"TexImage2D("}).size(), uploads) << (edited ? "edited" : "unchanged");
    }
}

TEST_F(DrawStateTest, ACompressedImagesLastLevelRunsToTheEndOfItsBytes)
{
    ZefPtr<XImage> image = LevelledImage(kImageFormat_DXT1, 8, 8, 2);
    // DXT1 stores 8 bytes for each block of 4 x 4 pixels. The 8 x 8 level has four blocks, or 32
    // bytes, and the 4 x 4 level has one, or 8. No further level marks the end of the last one, so
    // its size is what remains: 40 - 32 = 8.
    ASSERT_EQ(image->m_Data.GetCount(), 40u);
    ZefPtr<XShape> shape = TexturedShape(image.Get());
    RecordingOgl gl;
    ASSERT_NE(ZefOgl().CompressedTexImage2DARB, nullptr);
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    const std::vector<std::string> levels = gl.Only({"CompressedTexImage2DARB("});
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], "CompressedTexImage2DARB(0xde1,0x0,0x83f1,0x8,0x8,0x0,0x20,p)");
    EXPECT_EQ(levels[1], "CompressedTexImage2DARB(0xde1,0x1,0x83f1,0x4,0x4,0x0,0x8,p)");
}

TEST_F(DrawStateTest, ABlendTextureSendsItsColourBeforeTheMode)
{
    ZefPtr<XShape> shape = TexturedShape(ImageOf(1, 1, {255, 255, 255}).Get(), kOglBlendBlend);
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    // One filter takes both calls, so the list keeps the order in which they were made, and the
    // two checks below can hold the colour to come before the mode.
    const std::vector<std::string> environment = gl.Only({"TexEnvfv(0x2300,0x2201", "TexEnvi(0x2300,0x2200"});
    ASSERT_EQ(environment.size(), 2u);
    EXPECT_EQ(environment[0], "TexEnvfv(0x2300,0x2201,p)");
    EXPECT_EQ(environment[1], "TexEnvi(0x2300,0x2200,0xbe2)");
}

} // namespace

namespace {

// An indexed triangle set of two triangles over four coordinates, its indices given.
ZefPtr<XIndexedTriangleSet> IndexedQuad(std::initializer_list<uint16_t> indices)
{
    ZefPtr<XIndexedTriangleSet> set = Make<XIndexedTriangleSet>();
    set->SetCoordSet(ThreeVertices().Get());
    ZefPtr<XIndexSet> indexes = Make<XIndexSet>();
    std::copy(indices.begin(), indices.end(), indexes->m_Index.Edit(uint32_t(indices.size())));
    set->SetIndexSet(indexes.Get());
    // Three indices make a triangle, so six give 2. The division rounds down, and one or two left
    // over at the end would not be drawn.
    set->m_PrimitiveCount = uint32_t(indices.size() / 3);
    return set;
}

// Binding is listed along with making, filling and deleting, so an empty result means that buffers
// were not touched in any of these ways.
const std::initializer_list<const char*> kBufferCalls = {"GenBuffersARB(", "BindBufferARB(", "BufferDataARB(",
                                                         "DeleteBuffersARB("};

} // namespace

TEST_F(DrawStateTest, ASetIsPreparedAtItsFirstDrawAndAgainOnlyAfterAChange)
{
    ZefPtr<XShape> shape = Strips<XIndexedTriangleFanSet>({4, 5}, true);
    auto* fans = static_cast<XIndexedTriangleFanSet*>(shape->m_Geometry);
    // The counter runs on for the life of the cache, so the checks compare it with a value read
    // just before.
    const auto prepared = [&] { return Draw()->DrawCache().GetPrepareCount(); };
    const uint32_t before = prepared();
    // The first of the four draws prepares the set and the other three have to reuse the result.
    // The triangle count stays that of one draw, 2 + 3.
    for (int frame = 0; frame < 4; ++frame)
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(prepared(), before + 1);
    EXPECT_EQ(Draw()->GetTriangleCount(), 2u + 3u);

    struct Change
    {
        const char* Name;
        std::function<void()> Make;
        uint32_t Triangles;
    };
    // The changes are made in this order and add up. The second fan shrinks from 5 vertices to 3,
    // giving 2 + 1; then only the first fan is left, so the remaining cases expect 2. The last one
    // swaps in another index set of the same size, so comparing sizes alone would miss it.
    const Change changes[] = {
        {"a length edited", [&] { fans->m_FanLength.Edit(2)[1] = 3; }, 2 + 1},
        {"fewer primitives", [&] { fans->m_PrimitiveCount = 1; }, 2},
        {"an index edited", [&] { static_cast<XIndexSet*>(fans->m_IndexSet)->m_Index.Edit(9)[0] = 3; }, 2},
        {"another index set", [&] { fans->SetIndexSet(IndexesUpTo(9).Get()); }, 2},
    };
    for (const Change& c : changes) {
        c.Make();
        const uint32_t count = prepared();
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK) << c.Name;
        // The second draw is there to show that a change is taken up once and does not leave the
        // set being prepared on every draw.
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK) << c.Name;
        EXPECT_EQ(prepared(), count + 1) << c.Name;
        EXPECT_EQ(Draw()->GetTriangleCount(), c.Triangles) << c.Name;
    }
}

TEST_F(DrawStateTest, AnUnchangedSetGoesIntoBuffersAtItsSecondDrawAndAnEditedOneBackToClientMemory)
{
    ASSERT_TRUE(ZefOglCaps().VertexBufferObject) << "llvmpipe offers GL_ARB_vertex_buffer_object";
    ZefPtr<XIndexedTriangleSet> set = IndexedQuad({0, 1, 2, 0, 2, 3});
    ZefPtr<XShape> shape = ShapeOf(set.Get());
    ZefOgl().GetError();
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_TRUE(gl.Only(kBufferCalls).empty()) << "new data is drawn from client memory";

    // The coordinates and the indices, each into a buffer of its own.
    gl.Clear();
    // The data has now been seen unchanged for a second time, and that is what moves it into
    // buffers. Data edited before every draw would not reach this point and would not pay for
    // uploads that are used once.
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(gl.Only({"BufferDataARB("}).size(), 2u);
    EXPECT_EQ(Draw()->DrawCache().GetBufferCount(), 2u);
    for (int frame = 0; frame < 2; ++frame) {
        gl.Clear();
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
        EXPECT_TRUE(gl.Only({"BufferDataARB(", "GenBuffersARB("}).empty()) << frame;
        EXPECT_EQ(gl.Only({"DrawElements("}).size(), 1u) << frame;
        // Every buffer bound for the draw is let go again, so client arrays drawn later are
        // not taken for offsets into it.
        const std::vector<std::string> binds = gl.Only({"BindBufferARB("});
        ASSERT_FALSE(binds.empty());
        // The last five characters of a bind that lets go are ,0x0). The two counts after it ask
        // for exactly one such bind for each target, since the array buffer and the index buffer
        // are bound separately.
        EXPECT_EQ(binds.back().substr(binds.back().size() - 5), ",0x0)") << binds.back();
        EXPECT_EQ(std::count(binds.begin(), binds.end(), "BindBufferARB(" + Hex(GL_ARRAY_BUFFER_ARB) + ",0x0)"), 1)
            << frame;
        EXPECT_EQ(std::count(binds.begin(), binds.end(), "BindBufferARB(" + Hex(GL_ELEMENT_ARRAY_BUFFER_ARB) + ",0x0)"),
                  1)
            << frame;
    }

    // Coordinates edited: drawn from client memory once, then from their buffer filled again.
    static_cast<XCoord3fSet*>(set->m_CoordSet)->m_Coord.Edit(4)[3] = {0, 20, -5};
    // The target is part of the text, so an upload of the indices would not be mistaken for one of
    // the coordinates.
    const std::string arrayData = "BufferDataARB(" + Hex(GL_ARRAY_BUFFER_ARB);
    gl.Clear();
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_TRUE(gl.Only({arrayData.c_str()}).empty());
    gl.Clear();
    // The coordinates have stayed the same since the previous draw, so they go up once more. No
    // new name may be made for them, because the buffer from before is filled again.
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(gl.Only({arrayData.c_str()}).size(), 1u);
    EXPECT_TRUE(gl.Only({"GenBuffersARB("}).empty()) << "the buffer's name is kept";
    EXPECT_EQ(ZefOgl().GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawStateTest, CoordinatesCutShortAfterTheIndicesWerePreparedAreRefused)
{
    ZefPtr<XIndexedTriangleSet> set = IndexedQuad({0, 1, 2, 0, 2, 3});
    ZefPtr<XShape> shape = ShapeOf(set.Get());
    auto* coords = static_cast<XCoord3fSet*>(set->m_CoordSet);
    struct Frame
    {
        const char* Name;
        uint32_t Coordinates;
        bool Drawn;
    };
    // The indices reach up to 3 and need four coordinates. They do not change during the test, so
    // what was prepared from them stays usable, and only a check against the present coordinate
    // count can catch the third frame.
    const Frame frames[] = {{"whole", 4, true},       {"whole, from buffers", 4, true},
                            {"cut short", 3, false},  {"still cut short", 3, false},
                            {"whole again", 4, true}, {"from buffers again", 4, true}};
    // Made outside the loop, unlike the recorder, because the two frames that are cut short may
    // give only one line between them.
    ErrorReportCapture errors;
    for (const Frame& f : frames) {
        // Edit counts as a change even when the size stays the same. Calling it on every frame
        // would keep the coordinates in client memory, and the frames meant to draw from buffers
        // would not do so.
        if (coords->m_Coord.GetCount() != f.Coordinates)
            coords->m_Coord.Edit(f.Coordinates);
        RecordingOgl gl;
        ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK) << f.Name;
        EXPECT_EQ(gl.Only({"DrawElements("}).size(), f.Drawn ? 1u : 0u) << f.Name;
    }
    EXPECT_EQ(errors.Occurrences("an index lies beyond the coordinates"), 1);
}

TEST_F(DrawStateTest, WithoutBufferObjectsEverySetDrawsFromClientMemory)
{
    const XOglCaps caps = ZefOglCaps();
    XOglCaps without = caps;
    without.VertexBufferObject = false;
    ZefSetOglCaps(without);
    // Indexed triangles, plain strips and indexed fans are covered, so both data used as given and
    // triangle lists made from strips and fans are drawn without buffers.
    ZefPtr<XShape> shapes[] = {ShapeOf(IndexedQuad({0, 1, 2, 0, 2, 3}).Get()), Strips<XTriangleStripSet>({4, 5}, false),
                               Strips<XIndexedTriangleFanSet>({3, 5}, true)};
    RecordingOgl gl;
    // More than one frame is needed, because buffers would normally first appear at the second
    // draw. Three shapes in three frames give the nine DrawElements calls expected below.
    for (int frame = 0; frame < 3; ++frame)
        for (const ZefPtr<XShape>& shape : shapes)
            ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(gl.Only(kBufferCalls), std::vector<std::string>{});
    EXPECT_EQ(gl.Only({"DrawElements("}).size(), 9u);
    ZefSetOglCaps(caps);
}

TEST_F(DrawStateTest, ReleaseAllDeletesEveryBufferAndLaterDrawsMakeThemAgain)
{
    ZefPtr<XShape> shape = Strips<XIndexedTriangleStripSet>({4, 5}, true);
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    // The second draw is what creates the buffers, one for the coordinates and one for the
    // indices, so that there is something to release.
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    ASSERT_EQ(Draw()->DrawCache().GetBufferCount(), 2u);
    RecordingOgl gl;
    // The resource manager's release also has to reach the buffers of the draw cache, whose count
    // must fall to zero with it. A name left in the cache would be bound again after its buffer
    // was gone.
    EXPECT_EQ(XOglApiResourceManager::Get()->ReleaseAll(), S_OK);
    EXPECT_EQ(gl.Only({"DeleteBuffersARB("}).size(), 2u);
    EXPECT_EQ(Draw()->DrawCache().GetBufferCount(), 0u);
    gl.Clear();
    // The set starts over as if it were new: from client memory at first, then with two newly made
    // buffers.
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(gl.Only({"GenBuffersARB("}).size(), 2u);
    EXPECT_EQ(Draw()->DrawCache().GetBufferCount(), 2u);
}

// A display change makes a new context: the old one's buffers go with it, and the same sets
// look the same in the new one, from client memory first and from new buffers after.
TEST_F(DrawStateTest, ADisplayChangeDeletesTheBuffersAndTheNewContextDrawsTheSamePicture)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XTriangleFanSet> fan = Make<XTriangleFanSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(4);
    c[0] = {36, 8, -5};
    c[1] = {60, 8, -5};
    c[2] = {60, 40, -5};
    c[3] = {36, 40, -5};
    fan->SetCoordSet(coords.Get());
    *fan->m_FanLength.Edit(1) = 4;
    fan->m_PrimitiveCount = 1;
    Colour(fan.Get(), 0, 1, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(fan.Get()).Get()), S_OK);
    // The rectangle is opaque green with the corners 36, 8 and 60, 40, the same numbers as the
    // coordinates above.
    const std::vector<std::string> reference = {"background 0 0 0", "rect 0 255 0 255 36 8 60 40"};
    ExpectFrame("before_change", reference);
    // The same picture is asked for twice because the two frames take different paths, the first
    // from client memory and the second from buffers.
    ExpectFrame("before_change_from_buffers", reference);
    const uint32_t buffers = Draw()->DrawCache().GetBufferCount();
    // The fan has no index set of its own. The second buffer holds the indices made to turn it
    // into triangles.
    EXPECT_EQ(buffers, 2u);
    {
        // The recorder lives only for the display change, so the deletions counted are those made
        // by the change and not by the frames around it.
        RecordingOgl gl;
        EXPECT_EQ(m_Manager->ChangeDisplay(false, true), S_OK);
        EXPECT_EQ(gl.Only({"DeleteBuffersARB("}).size(), buffers);
    }
    ExpectFrame("after_change", reference);
    ExpectFrame("after_change_from_buffers", reference);
    EXPECT_EQ(Draw()->DrawCache().GetBufferCount(), 2u);
}

// The classes the draw stream is made of hold the first sixteen container-class numbers, in the
// order the draw action's bindings record gives them, whatever order the classes were made in.
TEST_F(DrawStateTest, TheDrawStreamsClassesHoldTheFirstSixteenNumbers)
{
    // The position in this array is the number expected for the class, from 0 for XMatrixEntry to
    // 15 for XBlendModeGL. Moving an entry changes what the test demands.
    XContainerClass* const wanted[] = {
        &XMatrixEntry::sClass, &XLightScope::sClass,         &XShape::sClass,
        &XSkinShape::sClass,   &XIndexedTriangleSet::sClass, &XIndexedTriangleStripSet::sClass,
        &XParticleSet::sClass, &XBillboardSpriteSet::sClass, &XCullFace::sClass,
        &XAlphaTest::sClass,   &XZBufferWriteEnable::sClass, &XDepthTest::sClass,
        &XMaterial::sClass,    &XShadeMode::sClass,          &XLightingEnable::sClass,
        &XBlendModeGL::sClass,
    };
    for (uint32_t id = 0; id < std::size(wanted); ++id) {
        XContainerClass* cls = wanted[id];
        SCOPED_TRACE(cls->GetName());
        ZefPtr<ZefObjectBase> object(cls->CreateInstance()); // initialises the class
        ASSERT_TRUE(object);
        // The number is checked along three ways that have to agree: from the class to its number,
        // from the number back to the class, and from an object to the number of its class.
        EXPECT_EQ(cls->GetContainerId(), id);
        EXPECT_EQ(XContainerClass::GetClassById(id), cls);
        EXPECT_EQ(static_cast<XContainer*>(object.Get())->GetContainerClassId(), id);
    }
}
