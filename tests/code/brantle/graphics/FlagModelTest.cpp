// The team flag model of the built data as the menus and the energy lines dress it: the picture
// and the tint on the cloth's shapes only, the pole in the model's own look and colour.
#include "tests/code/brantle/graphics/CameraTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/graphics/FlagModel.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The model and the test picture share this section, so one load brings in both.
constexpr uint8_t kFlagSection = 108;

// One shape of the model: below the cloth or not, its first texture and its colours.
struct FlagShape
{
    bool Cloth;
    // Borrowed from the graph and not owned. It stays null when the shape has no simple shader or
    // the shader has no texture stage.
    XTextureStage* Texture;
    XColorSet* Colours;
};

// Walks the graph depth first and adds one entry per shape. The cloth mark is passed by value, so
// it covers the named node and all below it but does not spread to its siblings.
void FlagShapes(XNode* node, bool cloth, std::vector<FlagShape>* out)
{
    if (node == nullptr)
        return;
    cloth = cloth || std::string(node->m_Name.c_str()) == kFlagModelCloth;
    if (node->GetClass()->IsDerivedFrom(&XShape::sClass)) {
        auto* shape = static_cast<XShape*>(node);
        FlagShape seen{cloth, nullptr, nullptr};
        // The order of the tests matters: the shader must exist and be an XSimpleShader before the
        // cast, and must have a stage before the first one is read.
        if (shape->m_Shader != nullptr && shape->m_Shader->GetClass()->IsDerivedFrom(&XSimpleShader::sClass) &&
            static_cast<XSimpleShader*>(shape->m_Shader)->m_TextureStages.GetCount() > 0)
            seen.Texture = static_cast<XSimpleShader*>(shape->m_Shader)->m_TextureStages[0];
        if (shape->m_Geometry != nullptr && shape->m_Geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
            seen.Colours = static_cast<XGeoSet*>(shape->m_Geometry)->m_ColorSet;
        // A shape is added even when its texture or colours are null. Two walks over graphs of the
        // same structure therefore give lists that match index by index.
        out->push_back(seen);
        return;
    }
    if (node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        for (uint32_t i = 0; i < static_cast<XInteriorNode*>(node)->GetChildCount(); ++i)
            FlagShapes(static_cast<XInteriorNode*>(node)->GetChild(i), cloth, out);
}

class FlagModelTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // As the game's mesh table has it: tinted per instance, with shaders of its own.
        m_Models = std::make_unique<GribModelResources>(std::vector<GribModelResources::Model>{
            {kFlagModelMesh, "hud_flag.zef", kFlagSection, 33,
             XMeshResource::kFlagInstanceColour | XMeshResource::kFlagPrivateShaders}});
        // The path is kept in a member because the resource row below holds only a pointer to its
        // characters; a local string would be gone once SetUp returns.
        m_Image = (std::filesystem::path(ZEF_DATA_DIR) / "Textures" / "Checker.tga").string();
        const ZefBitmapResourceRow picture[] = {
            {"Test.FlagPicture", kFlagSection, 2, m_Image.c_str(), 1, 1, kBitmapFrameCounts}};
        ASSERT_EQ(m_Models->Get()->RegisterBitmapResources(picture, 1), S_OK);
        // The picture is registered after m_Models was built, so the section is unloaded and
        // loaded again to bring it in beside the model.
        ASSERT_EQ(m_Models->Get()->UnloadSection(kFlagSection), S_OK);
        ASSERT_EQ(m_Models->Get()->LoadSection(kFlagSection), S_OK);
        ASSERT_EQ(m_Models->Get()->CreateInstance(kFlagModelMesh, m_Flag.Put(), kDefaultSceneBin, false), S_OK);
    }
    void TearDown() override
    {
        // The instance is released before the resources it was made from, and both go before the
        // base fixture takes down what lies beneath them.
        m_Flag.Reset();
        m_Models.reset();
        CameraTest::TearDown();
    }
    XMeshInstance* Flag() const { return static_cast<XMeshInstance*>(m_Flag.Get()); }

    std::unique_ptr<GribModelResources> m_Models;
    std::string m_Image;
    ZefPtr<XGraphicalInstanceCore> m_Flag;
};

TEST_F(FlagModelTest, PictureAndTintGoOnTheClothAndThePoleKeepsItsOwnLook)
{
    ASSERT_EQ(FlagModelTintClothOnly(Flag()), S_OK);
    ASSERT_EQ(FlagModelWearPicture(Flag(), "Test.FlagPicture"), S_OK);
    auto* bitmap = static_cast<XBitmapDescriptor*>(
        static_cast<XBaseResourceDescriptor*>(m_Models->Get()->FindResource("Test.FlagPicture")));
    // The picture's own stage is the reference: the cloth must point to this very object, so the
    // checks compare addresses and not contents.
    XTextureStage* picture = bitmap->GetFont()->m_TextureStages[0];
    auto* mesh = static_cast<XMeshDescriptor*>(
        static_cast<XBaseResourceDescriptor*>(m_Models->Get()->FindResource(kFlagModelMesh)));
    std::vector<FlagShape> shown;
    std::vector<FlagShape> model;
    FlagShapes(Flag()->GetShownGraph(), false, &shown);
    // The mesh's own graph serves as the undressed model, against which the pole's colours are
    // compared.
    FlagShapes(mesh->GetGeometryGraph(), false, &model);
    // The loop uses one index for both lists, so unequal sizes must end the test here.
    ASSERT_EQ(shown.size(), model.size());
    size_t cloth = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        if (shown[i].Cloth) {
            ++cloth;
            EXPECT_EQ(shown[i].Texture, picture);
            // A tinted shape points to the instance's own colour set, while a pole shape must
            // still share the set of the model.
            EXPECT_EQ(shown[i].Colours, Flag()->GetConstantColourSet());
        } else {
            EXPECT_NE(shown[i].Texture, picture);
            EXPECT_EQ(shown[i].Colours, model[i].Colours);
        }
    }
    // Without these two counts the test could pass on a model that has no cloth, or nothing but
    // cloth, with one branch never run.
    EXPECT_GT(cloth, 0u);
    EXPECT_LT(cloth, shown.size()) << "the model has a pole";
}

TEST_F(FlagModelTest, WhatIsNoPictureOrNoFlagIsRefused)
{
    // A name that finds no picture gives E_FAIL, whether it is unknown or belongs to another kind
    // of resource; a null argument gives E_POINTER.
    EXPECT_EQ(FlagModelWearPicture(Flag(), "Test.NoSuchPicture"), E_FAIL);
    EXPECT_EQ(FlagModelWearPicture(Flag(), kFlagModelMesh), E_FAIL) << "a mesh is no picture";
    EXPECT_EQ(FlagModelWearPicture(nullptr, "Test.FlagPicture"), E_POINTER);
    EXPECT_EQ(FlagModelWearPicture(Flag(), nullptr), E_POINTER);
    EXPECT_EQ(FlagModelTintClothOnly(nullptr), E_POINTER);
}

} // namespace
