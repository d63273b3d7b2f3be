// The scene data classes through the two stored encodings: every class saves to the binary
// object file and the XML archive and loads back equal; a mesh-like graph keeps its links; a
// loaded set or image whose arrays do not fit is refused; an external reference is stored
// without its target.
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/data/SceneDataFill.h"
#include "tests/engine/scene/data/SceneDataSchemaTable.h"

#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTexturePlacement2D.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The loaded root as a container, held; result receives the reader's status.
template <class Reader> ZefPtr<XContainer> Load(const std::string& bytes, ZefResult* result, const char* name)
{
    // The name is passed on to the reader: in this file the binary loads pass null and the archive
    // loads pass "Root". A null result pointer is not an option the tests use, so callers give a
    // status of their own and preset it to the value that would fail their check.
    return LoadRoot<XContainer, Reader>(bytes, result, name);
}

// The fixture holds no state. It exists to give the parameterised test its row type, so the body
// below runs once for each class of the schema table and reads just the name from the row.
class SceneDataFileTest : public ::testing::TestWithParam<SchemaClassRow>
{
};

TEST_P(SceneDataFileTest, RoundTripsThroughBothEncodings)
{
    ASSERT_EQ(XStringTable::sClass.Initialise(), S_OK);
    // The class is looked up by name at run time, so a new row in the table brings its class into
    // this test without a change here.
    XContainerClass* cls = XContainerClass::FindByName(GetParam().Name);
    ASSERT_NE(cls, nullptr) << GetParam().Name;
    ZefPtr<XContainer> original(static_cast<XContainer*>(cls->CreateInstance()));
    ASSERT_TRUE(original);
    // Filling matters: a field that a reader skipped would still hold its default, and two objects
    // left at their defaults would compare equal. References stay null here, so links are left to
    // the mesh test.
    Fill(original.Get());

    // The status starts as a failure, so a load that never sets it cannot pass the check below.
    ZefResult result = E_FAIL;
    const std::string binary = SaveBinary(original.Get());
    ZefPtr<XContainer> fromBinary = Load<XBinaryObjectIn>(binary, &result, nullptr);
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(fromBinary);
    // The class objects are compared by address: the reader has to create the very class that was
    // saved, not a base of it.
    EXPECT_EQ(fromBinary->GetClass(), cls);
    // The helper returns the names of the fields that differ, so comparing with an empty list
    // makes a failure print those names.
    EXPECT_EQ(StoredDifferences(original.Get(), fromBinary.Get()), std::vector<std::string>{});

    const std::string xml = SaveXml(original.Get());
    ZefPtr<XContainer> fromXml = Load<XXmlObjectIn>(xml, &result, "Root");
    ASSERT_EQ(result, S_OK) << xml;
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(StoredDifferences(original.Get(), fromXml.Get()), std::vector<std::string>{}) << xml;
    // Saving the archive's object in the binary form must give the same bytes as the original did.
    // This covers the path through both encodings and also requires that writing equal objects
    // gives equal output.
    EXPECT_EQ(SaveBinary(fromXml.Get()), binary);
}

// The class name becomes the test's suffix. The test library accepts letters, digits and
// underscores there and wants each suffix to be unique, so a table row has to keep to that.
INSTANTIATE_TEST_SUITE_P(AllClasses, SceneDataFileTest, ::testing::ValuesIn(SceneDataSchemaRows()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A shape drawing an indexed strip set with a textured, lit shader.
ZefPtr<XShape> BuildMesh(uint32_t coordCount)
{
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    // The positions are (0,0,0), (1,1,0), (2,0,0), (3,1,0) and so on. The x value equals the
    // vertex index, so a test can tell from it which vertex it got back.
    XVector3* c = coords->m_Coord.Edit(coordCount);
    for (uint32_t i = 0; i < coordCount; ++i)
        c[i] = {float(i), float(i % 2), 0.0f};
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    // The normals get a count only, equal to that of the positions. No test in this file reads
    // their values.
    normals->m_Normal.Edit(coordCount);
    ZefPtr<XIndexSet> indices = MakeScene<XIndexSet>();
    // The highest index is 3, so the mesh needs at least four vertices. A call with coordCount 4
    // fits, and one with 3 leaves index 3 pointing past the last position.
    const uint16_t order[] = {0, 1, 2, 3, 3, 2, 1};
    std::copy(order, order + 7, indices->m_Index.Edit(7));
    ZefPtr<XIndexedTriangleStripSet> strips = MakeScene<XIndexedTriangleStripSet>();
    // The primitive count is the number of strips and has to agree with the lengths: 4 + 3 uses up
    // the seven indices, the first strip taking 0, 1, 2, 3 and the second 3, 2, 1.
    strips->m_PrimitiveCount = 2;
    uint16_t* lengths = strips->m_StripLength.Edit(2);
    lengths[0] = 4;
    lengths[1] = 3;
    strips->SetCoordSet(coords.Get());
    strips->SetNormalSet(normals.Get());
    strips->SetIndexSet(indices.Get());

    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Name = "bark";
    // Size and level count have to be set before AllocateMipLevels, which lays out the texels from
    // them. Three levels of a 4 by 4 image are 4x4, 2x2 and 1x1, that is 16 + 4 + 1 texels.
    image->m_Width = 4;
    image->m_Height = 4;
    image->m_MipLevels = 3;
    // A fatal assertion needs a function that returns void, so this builder uses the non-fatal
    // form and goes on after a failure.
    EXPECT_EQ(image->AllocateMipLevels(), S_OK);
    ZefPtr<XOglTextureMap> map = MakeScene<XOglTextureMap>();
    map->m_Enable = true;
    map->SetTexture(image.Get());
    ZefPtr<XTexturePlacement2D> placement = MakeScene<XTexturePlacement2D>();
    // The two repeats differ, so a reader that swapped or doubled a component would show.
    placement->SetRepeatUV({2.0f, 3.0f});
    map->SetTextureGen(placement.Get());
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    shader->m_Name = "bark";
    ZefPtr<XMaterial> material = MakeScene<XMaterial>();
    material->SetPower(12.0f);
    shader->SetAttribute(material.Get());
    shader->SetFirstTextureStage(map.Get());

    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = "tree";
    shape->SetShader(shader.Get());
    shape->SetGeometry(strips.Get());
    // The other local pointers let go here. From now on the parts live through the links set
    // above, and the shape is the one object the caller has to hold.
    return shape;
}

TEST(SceneDataFiles, AMeshKeepsItsLinks)
{
    ZefPtr<XShape> shape = BuildMesh(4);
    // Pass 0 goes through the binary file and pass 1 through the archive; the checks are the same
    // for both. The encoding number is printed with the status so that a failure tells which one
    // it was.
    for (int encoding = 0; encoding < 2; ++encoding) {
        ZefResult result = E_FAIL;
        ZefPtr<XContainer> loaded = encoding == 0 ? Load<XBinaryObjectIn>(SaveBinary(shape.Get()), &result, nullptr)
                                                  : Load<XXmlObjectIn>(SaveXml(shape.Get()), &result, "Root");
        ASSERT_EQ(result, S_OK) << encoding;
        // The loader returns the common base, so each link is cast to the class expected there
        // before its fields are read. The fatal checks keep the lines after them from following a
        // null pointer.
        auto* copy = dynamic_cast<XShape*>(loaded.Get());
        ASSERT_NE(copy, nullptr);
        auto* strips = dynamic_cast<XIndexedTriangleStripSet*>(copy->m_Geometry);
        ASSERT_NE(strips, nullptr);
        ASSERT_NE(strips->m_IndexSet, nullptr);
        EXPECT_EQ(static_cast<XIndexSet*>(strips->m_IndexSet)->m_Index.GetCount(), 7u);
        ASSERT_NE(strips->m_CoordSet, nullptr);
        // Vertex 3 was built with x = 3, so this shows that the last position came back and in its
        // own place.
        EXPECT_EQ(static_cast<XCoord3fSet*>(strips->m_CoordSet)->m_Coord[3].x, 3.0f);
        // The loaded set is asked to check itself, which ties the strip lengths, the indices and
        // the positions together after the links are restored.
        EXPECT_EQ(strips->CheckCounts(), S_OK);
        auto* shader = dynamic_cast<XSimpleShader*>(copy->m_Shader);
        ASSERT_NE(shader, nullptr);
        ASSERT_EQ(shader->m_Attributes.GetCount(), 1u);
        EXPECT_EQ(static_cast<XMaterial*>(shader->m_Attributes[0])->m_Power, 12.0f);
        ASSERT_EQ(shader->m_TextureStages.GetCount(), 1u);
        auto* map = dynamic_cast<XOglTextureMap*>(shader->m_TextureStages[0]);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->m_Texture, nullptr);
        // Level 2 starts after the 16 texels of level 0 and the 4 of level 1. At three bytes a
        // texel that is 20 * 3 = 60.
        EXPECT_EQ(map->m_Texture->m_Offsets[2], 60u);
        EXPECT_EQ(map->m_Texture->CheckLayout(), S_OK);
        auto* placement = dynamic_cast<XTexturePlacement2D*>(map->m_TextureGen);
        ASSERT_NE(placement, nullptr);
        EXPECT_EQ(placement->m_RepeatUV.y, 3.0f);
    }
}

TEST(SceneDataFiles, ASetWhoseIndicesLeaveItsVerticesIsRefused)
{
    ZefPtr<XShape> shape = BuildMesh(3); // index 3 has no vertex
    const std::string binary = SaveBinary(shape.Get());
    const std::string xml = SaveXml(shape.Get());
    // The capture starts after both saves, so it counts only what the loads report. The saves
    // themselves are made from the set that does not fit: the check belongs to loading.
    ErrorReportCapture errors;
    // The set refuses itself whatever the reader makes of it: reported, and drawing nothing.
    for (int encoding = 0; encoding < 2; ++encoding) {
        // Here the status starts as success, so a reader that gives no shape must really set a
        // failure to pass.
        ZefResult result = S_OK;
        ZefPtr<XContainer> loaded =
            encoding == 0 ? Load<XBinaryObjectIn>(binary, &result, nullptr) : Load<XXmlObjectIn>(xml, &result, "Root");
        // Two outcomes are accepted. Either the reader hands over the shape with its set emptied,
        // or it gives no shape and reports a failure.
        if (auto* copy = dynamic_cast<XShape*>(loaded.Get())) {
            auto* strips = static_cast<XIndexedTriangleStripSet*>(copy->m_Geometry);
            ASSERT_NE(strips, nullptr);
            EXPECT_EQ(strips->m_PrimitiveCount, 0u) << encoding;
            // With no primitives left the set asks for no strips or vertices, so its own check
            // passes again.
            EXPECT_EQ(strips->CheckCounts(), S_OK) << encoding;
        } else {
            EXPECT_TRUE(ZefFailed(result)) << encoding;
        }
    }
    // Each of the two loads has to report once; a second report for the same set would fail here
    // too.
    EXPECT_EQ(errors.Occurrences("the set is refused"), 2);
}

TEST(SceneDataFiles, AnImageWhoseLevelsLeaveItsTexelsIsRefused)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Width = 8;
    image->m_Height = 8;
    image->m_MipLevels = 2;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    // Two levels of 8x8 and 4x4 take 192 + 48 = 240 bytes at three bytes a texel. The second
    // level's offset is moved to 65536, far past them, while the count of two offsets stays as it
    // was.
    image->m_Offsets.Edit(2)[1] = 0x10000;
    ErrorReportCapture errors;
    for (int encoding = 0; encoding < 2; ++encoding) {
        ZefResult result = S_OK;
        ZefPtr<XContainer> loaded = encoding == 0 ? Load<XBinaryObjectIn>(SaveBinary(image.Get()), &result, nullptr)
                                                  : Load<XXmlObjectIn>(SaveXml(image.Get()), &result, "Root");
        if (auto* copy = dynamic_cast<XImage*>(loaded.Get())) {
            EXPECT_EQ(copy->m_Data.GetCount(), 0u) << encoding;
            // Once the texels are dropped, asking for a level must give null and not an address
            // worked out from the bad offsets.
            EXPECT_EQ(copy->GetData(0, 0, nullptr), nullptr) << encoding;
        } else {
            EXPECT_TRUE(ZefFailed(result)) << encoding;
        }
    }
    EXPECT_EQ(errors.Occurrences("the image is refused"), 2);
}

TEST(SceneDataFiles, AnExternalReferenceIsStoredWithoutItsTarget)
{
    ZefPtr<XExternalReference> reference = MakeScene<XExternalReference>();
    reference->m_ResourceName = "Meshes/Tree";
    ZefPtr<XProxy> target = MakeScene<XProxy>();
    reference->SetResolvedTarget(target.Get());
    // The target is already alive when the count is taken. An equal count at the end therefore
    // means that loading made no proxy of its own.
    const int live = XProxy::sClass.GetLiveCount();
    const std::string binary = SaveBinary(reference.Get());
    const std::string xml = SaveXml(reference.Get());
    EXPECT_EQ(binary.find("XProxy"), std::string::npos) << "the target's class is not in the file";
    EXPECT_EQ(xml.find("XProxy"), std::string::npos) << xml;
    EXPECT_EQ(reference->GetResolvedTarget(), target.Get()) << "put back after writing";
    // The one count is that of the local pointer: neither setting the target nor taking it out and
    // putting it back for a save may leave an extra reference or lose one.
    EXPECT_EQ(target->GetRefCount(), 1);
    ZefResult result = E_FAIL;
    ZefPtr<XContainer> loaded = Load<XBinaryObjectIn>(binary, &result, nullptr);
    ASSERT_EQ(result, S_OK);
    auto* copy = dynamic_cast<XExternalReference*>(loaded.Get());
    ASSERT_NE(copy, nullptr);
    // What the file carries is the resource name. The loaded reference has that name and no target
    // until something resolves it.
    EXPECT_STREQ(copy->m_ResourceName.GetText(), "Meshes/Tree");
    EXPECT_EQ(copy->GetResolvedTarget(), nullptr);
    EXPECT_EQ(XProxy::sClass.GetLiveCount(), live);
}

TEST(SceneDataFiles, AGraphSetIsTheRootOfAMeshFile)
{
    const ZefGuid geometry = ZefMakeGuid("{e4dbe66a-86fa-456b-a73f-f9130e12dfeb}");
    const ZefGuid other = ZefMakeGuid("{3d10d7ff-d39a-4a65-b079-6e21a698d1f8}");
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::CreateObject()));
    ZefPtr<XShape> mesh = BuildMesh(4);
    EXPECT_EQ(set->Add(geometry, mesh.Get(), "geometry"), S_OK);
    // The temporary pointer lets go of the proxy at the end of this statement, so the set has to
    // hold a reference of its own for the entry to survive.
    EXPECT_EQ(set->Add(other, MakeScene<XProxy>().Get(), "info"), S_OK);
    for (int encoding = 0; encoding < 2; ++encoding) {
        ZefResult result = E_FAIL;
        ZefPtr<XContainer> loaded = encoding == 0 ? Load<XBinaryObjectIn>(SaveBinary(set.Get()), &result, nullptr)
                                                  : Load<XXmlObjectIn>(SaveXml(set.Get()), &result, "Root");
        ASSERT_EQ(result, S_OK) << encoding;
        auto* copy = dynamic_cast<XGraphSet*>(loaded.Get());
        ASSERT_NE(copy, nullptr) << encoding;
        ASSERT_EQ(copy->GetCount(), 2u);
        ZefObjectBase* graph = nullptr;
        // A successful find hands out a counted reference in graph. The caller owns it and has to
        // release it, and must do so before the pointer is used for the next find.
        ASSERT_EQ(copy->FindByTypeAndName(geometry, "geometry", &graph), S_OK);
        auto* shape = dynamic_cast<XShape*>(graph);
        ASSERT_NE(shape, nullptr);
        EXPECT_STREQ(shape->m_Name.GetText(), "tree");
        EXPECT_NE(shape->m_Geometry, nullptr);
        graph->Release();
        // This lookup goes by type alone, with 0 asking for the first match; the other type has
        // one entry, the proxy.
        ASSERT_EQ(copy->FindByType(other, 0, &graph), S_OK);
        EXPECT_NE(dynamic_cast<XProxy*>(graph), nullptr);
        graph->Release();
    }
}

TEST(SceneDataFiles, ACutGraphSetFileIsRefusedWithoutHarm)
{
    const ZefGuid geometry = ZefMakeGuid("{e4dbe66a-86fa-456b-a73f-f9130e12dfeb}");
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::CreateObject()));
    EXPECT_EQ(set->Add(geometry, BuildMesh(4).Get(), "geometry"), S_OK);
    // Both entries have the same type under different names, so the loop below can compare any
    // entry it gets with one known type.
    EXPECT_EQ(set->Add(geometry, MakeScene<XProxy>().Get(), "second"), S_OK);
    const std::string binary = SaveBinary(set.Get());
    const std::string xml = SaveXml(set.Get());
    // The count is taken while the set still holds its mesh, so it is the level to which every
    // load has to return.
    const int shapes = XShape::sClass.GetLiveCount();
    ErrorReportCapture errors;
    // Every cut of the binary file and a spread of cuts of the archive: a failure or a set of
    // whole entries, never a crash, a read past the bytes or an object left behind.
    for (int encoding = 0; encoding < 2; ++encoding) {
        const std::string& bytes = encoding == 0 ? binary : xml;
        // The binary file is cut after each byte, from the empty file up to one byte short of the
        // whole. The archive is cut at every seventh byte, which keeps the number of loads down.
        const size_t step = encoding == 0 ? 1 : 7;
        for (size_t cut = 0; cut < bytes.size(); cut += step) {
            ZefResult result = S_OK;
            ZefPtr<XContainer> loaded = encoding == 0 ? Load<XBinaryObjectIn>(bytes.substr(0, cut), &result, nullptr)
                                                      : Load<XXmlObjectIn>(bytes.substr(0, cut), &result, "Root");
            auto* copy = dynamic_cast<XGraphSet*>(loaded.Get());
            // A cut may still load with success, for instance when what is missing is not needed.
            // Then the entries that are there have to be readable and of the right type.
            if (ZefSucceeded(result) && copy != nullptr) {
                ASSERT_LE(copy->GetCount(), 2u) << encoding << " cut " << cut;
                for (uint32_t i = 0; i < copy->GetCount(); ++i) {
                    ZefGuid type{};
                    ZefObjectBase* graph = nullptr;
                    ASSERT_EQ(copy->GetAt(i, &type, &graph, nullptr), S_OK);
                    EXPECT_EQ(type, geometry);
                    // An entry may come without its graph. When there is one, GetAt has added a
                    // reference, and leaving it would upset the live count at the end.
                    if (graph != nullptr)
                        graph->Release();
                }
            } else {
                // This branch also catches a load that claims success but gives a root of another
                // class: it has neither failed nor returned null.
                EXPECT_TRUE(ZefFailed(result) || loaded.Get() == nullptr) << encoding << " cut " << cut;
            }
        }
    }
    // By now the pointer of each pass has gone out of scope, so a count above the first one means
    // a reader kept or lost a shape.
    EXPECT_EQ(XShape::sClass.GetLiveCount(), shapes) << "no half-read graph outlives its file";
}

} // namespace
