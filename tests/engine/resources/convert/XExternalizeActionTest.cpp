// Externalising: references let go of their targets on request; image textures cannot become
// references in this engine's texture maps and are refused.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XExternalizeAction.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

namespace {

// Applies an externalising action to lone references and to a textured shape, and checks what
// stays attached. The mode is a set of bits: with bit 2 a reference gives up its resolved target
// but keeps its resource name, and without it the target stays. An image reached from a shape
// through shader and texture map is refused with E_NOTIMPL in the default mode, while the
// drop-targets mode passes it by without a report.
TEST(Externalize, ReferencesDropTheirTargetsOnlyWhenAsked)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    for (uint32_t mode : {1u, 2u, 3u}) {
        SCOPED_TRACE(mode);
        ZefPtr<XExternalReference> reference = MakeScene<XExternalReference>();
        reference->m_ResourceName = "Wall.tga";
        reference->SetResolvedTarget(image.Get());
        ZefPtr<XExternalizeAction> action = MakeScene<XExternalizeAction>();
        EXPECT_EQ(action->GetMode(), 1u);
        ASSERT_EQ(action->SetMode(mode), S_OK);
        ASSERT_EQ(action->Apply(reference.Get()), S_OK);
        EXPECT_EQ(reference->GetResolvedTarget(), (mode & 2) != 0 ? nullptr : image.Get());
        EXPECT_STREQ(reference->m_ResourceName.GetText(), "Wall.tga");
    }
}

// A shape drawn with one texture map.
struct TexturedShape
{
    ZefPtr<XShape> Shape = MakeScene<XShape>();
    ZefPtr<XTextureMap> Map = MakeScene<XTextureMap>();
    ZefPtr<XImage> Image = MakeScene<XImage>();

    TexturedShape()
    {
        // The refusal report quotes this name, so the test can tell which image it is about.
        Image->m_Name = "Bricks";
        Map->SetTexture(Image.Get());
        ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(shader->m_TextureStages.Append(Map.Get()), S_OK);
        Shape->SetShader(shader.Get());
    }
};

TEST(Externalize, AnImageTextureCannotBecomeAReferenceAndIsRefused)
{
    TexturedShape t;
    // No mode is set here: the default of 1 already asks for textures.
    ZefPtr<XExternalizeAction> action = MakeScene<XExternalizeAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(t.Shape.Get()), E_NOTIMPL);
    // Despite the error the map must still hold its image.
    EXPECT_EQ(t.Map->m_Texture, t.Image.Get());
    EXPECT_EQ(errors.Occurrences("image 'Bricks' stays embedded"), 1) << errors.Text();
}

TEST(Externalize, WithoutTheTextureBitTexturesAreLeftAlone)
{
    TexturedShape t;
    ZefPtr<XExternalizeAction> action = MakeScene<XExternalizeAction>();
    EXPECT_EQ(action->SetMode(XExternalizeAction::kModeDropTargets), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(t.Shape.Get()), S_OK);
    EXPECT_EQ(t.Map->m_Texture, t.Image.Get());
    EXPECT_EQ(errors.Count(), 0);
}

} // namespace
