// The team flag item: it reads its descriptor, follows the flag record named by its value (or
// shows a record named directly, for good), keeps the last picture when a record has none, posts
// its lists when chosen or highlighted, waves while it has the focus and shows the frame of its
// state; with the graphical resources its mesh's cloth wears the flag's picture in its layer's
// placeholder, and its pole none.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/frontend/ZNFE_FlagObjectEntity.h"
#include "code/brantle/frontend/ZNFE_ItemClassTable.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XMeshResource.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The cast from CreateInstance is unchecked; it holds because the instance comes from Record's own
// sClass.
template <class Record> ZefPtr<Record> FlagTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Edit is asked for as many texts as there are actions and the pointer steps once per action, so a
// list of two fills entries 0 and 1 and stops there.
void FlagTestList(MFieldArray<XString>& list, std::initializer_list<const char*> actions)
{
    XString* texts = list.Edit(uint32_t(actions.size()));
    for (const char* action : actions)
        *texts++ = XString(action);
}

// The tests share one descriptor, three flag records and the text value User.Flag, which names one
// of the records. A test sets up the descriptor first and then calls Make, which builds an item on
// it.
class FlagObjectTest : public FlowTest
{
protected:
    // Each test starts with User.Flag holding "Flag.UK", so an item made on User.Flag takes two
    // steps to its picture: the value gives the record's name, and the record gives "UK".
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // The tests' action lists are built from these two messages, and the tests read them back
        // through m_Heard and Count.
        m_Noter = Noter({"ZNMsg.CreatePopUp", "ZNMsg.KillPopUp"});
        AddFlag("Flag.UK", "UK");
        AddFlag("Flag.France", "France");
        // This record exists but names no picture, which is a different case from a name without a
        // record.
        AddFlag("Flag.Blank", "");
        AddValue("User.Flag", "Flag.UK");
        m_Desc = FlagTestRecord<ZNFE_FlagObjectDesc>();
    }
    // AddValue gets a raw pointer, so m_Flags holds a reference that keeps the record alive as
    // long as the fixture.
    void AddFlag(const char* name, const char* picture)
    {
        ZefPtr<FlagDataContainer> flag = FlagTestRecord<FlagDataContainer>();
        flag->m_TargaName = XString(picture);
        flag->m_TextResource = XString("FETXT.Flag");
        m_Flags.push_back(flag);
        AddValue<XContainer*>(name, flag.Get());
    }
    // Writes the name into the shared descriptor, so a second call also changes m_FlagID for the
    // items made before it. Other descriptor fields must be set before the call, because the item
    // is initialised here.
    ZNFE_FlagObjectEntity& Make(const char* flagId, int32_t layer = 0)
    {
        m_Desc->m_FlagID = XString(flagId);
        m_Items.push_back(std::make_unique<ZNFE_FlagObjectEntity>());
        m_Items.back()->SetDescription(m_Desc.Get());
        // The layer comes before Initialise because it decides the placeholder: layer 0 gets
        // ZNFE.FlagPlaceholder0 and layer 2 gets ZNFE.FlagPlaceholder1.
        m_Items.back()->SetLayer(layer);
        m_Items.back()->Initialise();
        return *m_Items.back();
    }
    // Sends the item a bare message, with its id looked up by name and cut to 16 bits. The result
    // is 0 when the item takes the message and 1 when it leaves it.
    int32_t Offer(ZNFE_BaseItem& item, const char* name)
    {
        TaskMessage message{uint16_t(ZNFindMessageId(name))};
        return item.HandleInput(&message);
    }
    void TearDown() override
    {
        // The items go while the base fixture is still up, since they were built on its values and
        // messages.
        m_Items.clear();
        FlowTest::TearDown();
    }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_FlagObjectDesc> m_Desc;
    std::vector<ZefPtr<FlagDataContainer>> m_Flags;
    // The items are held by pointer so that the references Make returned stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<ZNFE_FlagObjectEntity>> m_Items;
};

TEST_F(FlagObjectTest, TheDescriptorMakesAFlagItemAndKeepsItsDefaults)
{
    // The borders are frame numbers: GetShownFrame gives the same constants back as the item's
    // state changes.
    EXPECT_EQ(m_Desc->m_Border_Normal, kMT_ButtonBigNormal);
    EXPECT_EQ(m_Desc->m_Border_Disabled, kMT_ButtonBigDisabled);
    EXPECT_EQ(m_Desc->m_Border_Highlight, kMT_ButtonBigHighlight);
    EXPECT_FALSE(m_Desc->m_Lighting);
    EXPECT_EQ(m_Desc->m_FlagScale.x, 1.0f);
    EXPECT_EQ(m_Desc->m_FlagScale.z, 1.0f);
    // The table leads from a descriptor's kind to the name of the entity class that shows it. The
    // row is asserted before it is read.
    const ZNFE_ItemClassRow* row = ZNFE_FindItemClass(m_Desc.Get());
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->EntityClass, "ZNFE_FlagObjectEntity");

    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    EXPECT_EQ(flag.GetDescription(), m_Desc.Get());
    EXPECT_TRUE(flag.IsA("ZNFE_FlagObjectEntity"));
    EXPECT_TRUE(flag.IsA("ZNFE_BaseNavItem"));
    EXPECT_FALSE(flag.IsA("ZNFE_ButtonEntity"));
    // Without a display the item has no mesh and keeps its state all the same.
    EXPECT_EQ(flag.GetFlag(), nullptr);
    // The wave is already on after Initialise, before any highlight.
    EXPECT_TRUE(flag.IsWaving());

    // Another kind of descriptor is not kept: the item has nothing to show.
    ZefPtr<ZNFE_MenuButtonDesc> button = FlagTestRecord<ZNFE_MenuButtonDesc>();
    // Built by hand, because Make would give it the flag descriptor.
    ZNFE_FlagObjectEntity other;
    other.SetDescription(button.Get());
    other.Initialise();
    EXPECT_EQ(other.GetShownFrame(), 0u);
    EXPECT_EQ(other.GetImageFile(), "");
    EXPECT_EQ(Offer(other, "Input.Menu.Select"), 1);
}

// The rows run in order on one item, so what a row expects depends on the rows before it:
// "France.tga" in the four rows after the first is what that first row left behind.
TEST_F(FlagObjectTest, TheFlagFollowsItsValueAndKeepsThePictureOfARecordWithout)
{
    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    EXPECT_TRUE(flag.IsFollowingValue());
    EXPECT_EQ(flag.GetFlagRecord(), "Flag.UK");
    EXPECT_EQ(flag.GetImageFile(), "UK.tga");
    struct ChangeCase
    {
        // The text written to User.Flag; the other two fields are what the item must report after
        // the write.
        const char* Value;
        const char* Record;
        const char* File;
    };
    // The last row shows that the item still follows the value after four writes that gave it no
    // new picture.
    const ChangeCase cases[] = {
        {"Flag.France", "Flag.France", "France.tga"},
        {"Flag.Blank", "Flag.France", "France.tga"}, // no picture: the last one stays
        {"Nonsense", "Flag.France", "France.tga"},   // no such record
        {"", "Flag.France", "France.tga"},
        {"User.Flag", "Flag.France", "France.tga"}, // a value of another kind is no record
        {"Flag.UK", "Flag.UK", "UK.tga"},
    };
    for (const ChangeCase& c : cases) {
        // The write succeeds even for a name without a record. No Update comes between it and the
        // checks, so the item must react within the call.
        ASSERT_EQ(ZNSetDataString("User.Flag", c.Value), S_OK);
        EXPECT_EQ(flag.GetFlagRecord(), c.Record) << c.Value;
        EXPECT_EQ(flag.GetImageFile(), c.File) << c.Value;
    }
    // Once shut down it hears no change.
    flag.Shutdown();
    // The table ended on Flag.UK, so an item that still listened would now show France.tga.
    ASSERT_EQ(ZNSetDataString("User.Flag", "Flag.France"), S_OK);
    EXPECT_EQ(flag.GetImageFile(), "UK.tga");
}

TEST_F(FlagObjectTest, ARecordNamedDirectlyIsShownForGood)
{
    ZNFE_FlagObjectEntity& flag = Make("Flag.France");
    EXPECT_FALSE(flag.IsFollowingValue());
    EXPECT_EQ(flag.GetImageFile(), "France.tga");
    ASSERT_EQ(ZNSetDataString("User.Flag", "Flag.UK"), S_OK);
    EXPECT_EQ(flag.GetImageFile(), "France.tga");
    // An empty or unknown name shows nothing.
    EXPECT_EQ(Make("").GetImageFile(), "");
    EXPECT_EQ(Make("No.Such.Flag").GetImageFile(), "");
    // The last item is the one just made for "No.Such.Flag": an unknown name is not taken for a
    // value to follow.
    EXPECT_FALSE(m_Items.back()->IsFollowingValue());
}

TEST_F(FlagObjectTest, ChoosingPostsTheSelectedListAndHighlightingWavesAndPostsItsOwn)
{
    // Both lists post ZNMsg.CreatePopUp and the noter counts by message name, so m_Heard is
    // cleared between the parts to keep their posts apart.
    FlagTestList(m_Desc->m_Messages_Selected, {"ZNMsg.KillPopUp", "ZNMsg.CreatePopUp$ZNFEP.SelectFlag"});
    FlagTestList(m_Desc->m_Messages_Highlighted, {"ZNMsg.CreatePopUp$Hint"});
    AddValue("Flag.Enabled", int32_t(1));
    // The enabling value must exist and be named here before Make and BindData, so that the 0
    // written to it later turns the item off.
    m_Desc->m_EnableId = XString("Flag.Enabled");
    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    flag.BindData();
    EXPECT_EQ(flag.GetShownFrame(), uint32_t(kMT_ButtonBigNormal));
    struct InputCase
    {
        const char* Message;
        int32_t Result;
        // How often each of the two messages in the selected list must be heard: once when the
        // input chooses the flag, otherwise not at all.
        size_t Posted;
    };
    const InputCase cases[] = {
        {"Input.Menu.Select", 0, 1},
        {"Input.LeftMousePressed", 0, 1},
        {"Input.Menu.Cancel", 1, 0},
        {"Input.PageUp", 1, 0},
    };
    for (const InputCase& c : cases) {
        m_Noter->m_Heard.clear();
        EXPECT_EQ(Offer(flag, c.Message), c.Result) << c.Message;
        EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), c.Posted) << c.Message;
        EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), c.Posted) << c.Message;
    }
    // The selected list is posted in its order.
    m_Noter->m_Heard.clear();
    (void)Offer(flag, "Input.Menu.Select");
    // The count is asserted first because the next line reads entry 0.
    ASSERT_EQ(m_Noter->m_Heard.size(), 2u);
    EXPECT_EQ(m_Noter->m_Heard[0], "ZNMsg.KillPopUp");

    // Highlighting posts its list once per change and shows the highlight frame; the wave it
    // starts ends when the focus goes (at once without a mesh).
    m_Noter->m_Heard.clear();
    // SetHighlighted returns whether the state changed, so the repeated call gives false and posts
    // nothing.
    EXPECT_TRUE(flag.SetHighlighted(true));
    EXPECT_FALSE(flag.SetHighlighted(true));
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);
    EXPECT_TRUE(flag.IsWaving());
    EXPECT_EQ(flag.GetShownFrame(), uint32_t(kMT_ButtonBigHighlight));
    EXPECT_TRUE(flag.SetHighlighted(false));
    EXPECT_FALSE(flag.IsWaving());
    EXPECT_EQ(flag.GetShownFrame(), uint32_t(kMT_ButtonBigNormal));
    // While highlighted on the top layer it waves again.
    (void)flag.SetHighlighted(true);
    EXPECT_TRUE(flag.IsWaving());
    (void)flag.SetHighlighted(false);
    // A frame without the focus must not start the wave again.
    flag.Update(0);
    EXPECT_FALSE(flag.IsWaving());

    // A disabled flag shows its disabled frame and takes no input.
    ASSERT_EQ(ZNSetDataInt("Flag.Enabled", 0), S_OK);
    // Writing the value is enough to make IsEnabled false; the frame is checked after SetEnabled
    // has been called as well.
    EXPECT_FALSE(flag.IsEnabled());
    flag.SetEnabled(false);
    EXPECT_EQ(flag.GetShownFrame(), uint32_t(kMT_ButtonBigDisabled));
    m_Noter->m_Heard.clear();
    EXPECT_EQ(Offer(flag, "Input.Menu.Select"), 1);
    EXPECT_TRUE(m_Noter->m_Heard.empty());
}

// With the graphical resources: the flag mesh of the built data and the two placeholders.
class FlagObjectMeshTest : public FlagObjectTest
{
protected:
    // The pictures are written before a test loads resources or makes an item, so the files are
    // there when they are asked for.
    void SetUp() override
    {
        FlagObjectTest::SetUp();
        WriteTga("UK.tga", 16, 16);
        WriteTga("France.tga", 32, 32);
        WriteTga("placeholder.tga", 8, 8);
        m_MeshFile = (std::filesystem::path(ZEF_DATA_DIR) / "Objects" / "hud_flag.zef").string();
    }
    // Section 46 holds the placeholders and section 47 the mesh, which is loaded first. A failed
    // ASSERT leaves this helper but not the test that called it.
    void LoadResources(bool withMesh)
    {
        const ZefBitmapResourceRow bitmaps[] = {
            {"ZNFE.FlagPlaceholder0", 46, 32, "placeholder.tga", 1, 1, kBitmapFrameCounts},
            {"ZNFE.FlagPlaceholder1", 46, 32, "placeholder.tga", 1, 1, kBitmapFrameCounts},
        };
        // The count must match the rows of the table above.
        ASSERT_EQ(Resources()->RegisterBitmapResources(bitmaps, 2), S_OK);
        if (withMesh) {
            const ZefMeshFileResourceRow mesh{ZNFE_FlagObjectEntity::kFlagMesh,
                                              47,
                                              33,
                                              m_MeshFile.c_str(),
                                              XMeshResource::kFlagInstanceColour | XMeshResource::kFlagPrivateShaders,
                                              nullptr};
            ASSERT_EQ(Resources()->RegisterMeshFileResources(&mesh, 1), S_OK);
            ASSERT_EQ(Resources()->LoadSection(47), S_OK);
        }
        ASSERT_EQ(Resources()->LoadSection(46), S_OK);
    }
    // Gives the placeholder's first texture stage, or null when it has no font. Tests compare the
    // pointers: a different stage means that another picture was loaded. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    XTextureStage* Texture(const char* placeholder)
    {
        auto* found = Resources()->FindResource(placeholder);
        EXPECT_NE(found, nullptr) << placeholder;
        auto* bitmap = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found));
        return bitmap != nullptr && bitmap->GetFont() != nullptr ? bitmap->GetFont()->m_TextureStages[0] : nullptr;
    }
    void TearDown() override
    {
        m_Items.clear();
        FlagObjectTest::TearDown();
    }
    // Kept as a member because the resource row takes just the pointer from c_str, and a temporary
    // string would be gone by then.
    std::string m_MeshFile;
};

TEST_F(FlagObjectMeshTest, TheMeshWearsTheFlagsPictureInItsLayersPlaceholder)
{
    LoadResources(true);
    m_Desc->m_FlagScale = XVector3{20.0f, 15.0f, 1.0f};
    m_Desc->m_FlagPosition = XVector3{5.0f, 6.0f, 0.0f};
    // Read before Make, so this is still the stage of placeholder.tga.
    XTextureStage* first = Texture("ZNFE.FlagPlaceholder0");
    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    ASSERT_NE(flag.GetFlag(), nullptr);
    EXPECT_EQ(flag.GetPlaceholder(), "ZNFE.FlagPlaceholder0");
    EXPECT_TRUE(flag.IsWaving());
    XTextureStage* uk = Texture("ZNFE.FlagPlaceholder0");
    EXPECT_NE(uk, first);
    // A change of the value loads the new picture at once.
    ASSERT_EQ(ZNSetDataString("User.Flag", "Flag.France"), S_OK);
    EXPECT_NE(Texture("ZNFE.FlagPlaceholder0"), uk);
    // A record without a picture leaves it.
    XTextureStage* france = Texture("ZNFE.FlagPlaceholder0");
    ASSERT_EQ(ZNSetDataString("User.Flag", "Flag.Blank"), S_OK);
    EXPECT_EQ(Texture("ZNFE.FlagPlaceholder0"), france);

    // A pop-up's flag has the other placeholder; the base layer's picture stays.
    XTextureStage* popUpBefore = Texture("ZNFE.FlagPlaceholder1");
    // Layer 2 stands for the pop-up, and the flag is named directly, so this item does not depend
    // on User.Flag, which holds "Flag.Blank" by now.
    ZNFE_FlagObjectEntity& popUp = Make("Flag.UK", 2);
    EXPECT_EQ(popUp.GetPlaceholder(), "ZNFE.FlagPlaceholder1");
    EXPECT_NE(Texture("ZNFE.FlagPlaceholder1"), popUpBefore);
    EXPECT_EQ(Texture("ZNFE.FlagPlaceholder0"), france);

    // Taken out of its menu, the item lets its flag go and hears no more changes.
    flag.SetActive(true, false);
    EXPECT_EQ(flag.GetFlag(), nullptr);
    EXPECT_FALSE(flag.IsFollowingValue());
    ASSERT_EQ(ZNSetDataString("User.Flag", "Flag.UK"), S_OK);
    // France.tga was the last picture taken: Flag.Blank left it in place, and the Flag.UK written
    // just now was not heard.
    EXPECT_EQ(flag.GetImageFile(), "France.tga");
}

// The first texture of each shape's shader below the node, with whether the shape hangs below
// the cloth.
void FlagShapeTextures(XNode* node, bool underCloth, std::vector<std::pair<bool, XTextureStage*>>* out)
{
    if (node == nullptr)
        return;
    // Once set, the mark passes down to the whole subtree, so a shape with another name below the
    // cloth still counts as cloth.
    underCloth = underCloth || std::string(node->m_Name.c_str()) == ZNFE_FlagObjectEntity::kFlagCloth;
    if (node->GetClass()->IsDerivedFrom(&XShape::sClass)) {
        XContainer* shader = static_cast<XShape*>(node)->m_Shader;
        XTextureStage* first = nullptr;
        // A shape without a simple shader, or with one that has no stages, is still entered with a
        // null texture, so no shape drops out of the list.
        if (shader != nullptr && shader->GetClass()->IsDerivedFrom(&XSimpleShader::sClass) &&
            static_cast<XSimpleShader*>(shader)->m_TextureStages.GetCount() > 0)
            first = static_cast<XSimpleShader*>(shader)->m_TextureStages[0];
        // Entries are appended in walk order and the list is not emptied here; a caller that uses
        // it again must clear it.
        out->emplace_back(underCloth, first);
        return;
    }
    if (node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        for (uint32_t i = 0; i < static_cast<XInteriorNode*>(node)->GetChildCount(); ++i)
            FlagShapeTextures(static_cast<XInteriorNode*>(node)->GetChild(i), underCloth, out);
}

// The colour set of each shape's geometry below the node, with whether the shape hangs below the
// cloth.
void FlagShapeColours(XNode* node, bool underCloth, std::vector<std::pair<bool, XColorSet*>>* out)
{
    if (node == nullptr)
        return;
    underCloth = underCloth || std::string(node->m_Name.c_str()) == ZNFE_FlagObjectEntity::kFlagCloth;
    if (node->GetClass()->IsDerivedFrom(&XShape::sClass)) {
        XContainer* geometry = static_cast<XShape*>(node)->m_Geometry;
        // Geometry of another kind gives a null entry instead of being skipped, so the lists of
        // two graphs with the same shape order match index by index.
        out->emplace_back(underCloth, geometry != nullptr && geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass)
                                          ? static_cast<XGeoSet*>(geometry)->m_ColorSet
                                          : nullptr);
        return;
    }
    if (node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        for (uint32_t i = 0; i < static_cast<XInteriorNode*>(node)->GetChildCount(); ++i)
            FlagShapeColours(static_cast<XInteriorNode*>(node)->GetChild(i), underCloth, out);
}

TEST_F(FlagObjectMeshTest, OnlyTheClothIsTintedThePoleKeepsItsColour)
{
    LoadResources(true);
    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    auto* mesh = static_cast<XMeshInstance*>(flag.GetFlag());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetConstantColourSet(), nullptr);
    std::vector<std::pair<bool, XColorSet*>> shapes;
    // Two walks are compared: the graph this instance shows and, below, the resource's own graph
    // with the colours the model came with.
    FlagShapeColours(mesh->GetShownGraph(), false, &shapes);
    std::vector<std::pair<bool, XColorSet*>> model;
    auto* resource = static_cast<XBaseResourceDescriptor*>(Resources()->FindResource(ZNFE_FlagObjectEntity::kFlagMesh));
    XMeshResource* mesher = nullptr;
    ASSERT_EQ(resource->QueryInterface(XMeshResource::kIid, reinterpret_cast<void**>(&mesher)), S_OK);
    FlagShapeColours(mesher->GetGeometryGraph(), false, &model);
    // Gives back the reference that QueryInterface handed out. The colour sets collected from the
    // model are compared as pointers afterwards and not read.
    mesher->Release();
    // The loop pairs the shapes by index, so the lists must be equally long.
    ASSERT_EQ(shapes.size(), model.size());
    size_t pole = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].first) {
            EXPECT_EQ(shapes[i].second, mesh->GetConstantColourSet());
        } else {
            ++pole;
            EXPECT_EQ(shapes[i].second, model[i].second) << "the pole shows the model's own colours";
            // Without this check two null colour sets would pass as equal.
            EXPECT_NE(shapes[i].second, nullptr);
        }
    }
    // A graph in which every shape counted as cloth would otherwise pass without a pole being
    // looked at.
    EXPECT_GT(pole, 0u);
}

TEST_F(FlagObjectMeshTest, OnlyTheClothWearsThePictureThePoleKeepsItsOwnLook)
{
    LoadResources(true);
    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    ASSERT_NE(flag.GetFlag(), nullptr);
    // The kind is checked before the unchecked cast to XMeshInstance below.
    ASSERT_EQ(flag.GetFlag()->GetKind(), kResourceKindMesh);
    XTextureStage* picture = Texture("ZNFE.FlagPlaceholder0");
    ASSERT_NE(picture, nullptr);
    std::vector<std::pair<bool, XTextureStage*>> shapes;
    FlagShapeTextures(static_cast<XMeshInstance*>(flag.GetFlag())->GetShownGraph(), false, &shapes);
    size_t cloth = 0;
    size_t pole = 0;
    for (const auto& [underCloth, first] : shapes) {
        if (underCloth) {
            ++cloth;
            EXPECT_EQ(first, picture);
        } else {
            ++pole;
            EXPECT_NE(first, picture);
        }
    }
    // Both counts must be above zero, or the loop could pass without having tested a cloth or a
    // pole shape.
    EXPECT_GT(cloth, 0u);
    EXPECT_GT(pole, 0u);
    // A new picture goes to the cloth again, and still not to the pole.
    ASSERT_EQ(ZNSetDataString("User.Flag", "Flag.France"), S_OK);
    // The walk appends, so the entries with the old picture must go first.
    shapes.clear();
    FlagShapeTextures(static_cast<XMeshInstance*>(flag.GetFlag())->GetShownGraph(), false, &shapes);
    for (const auto& [underCloth, first] : shapes)
        EXPECT_EQ(first == Texture("ZNFE.FlagPlaceholder0"), underCloth);
}

TEST_F(FlagObjectMeshTest, AMissingFlagMeshIsLoggedAndTheItemCarriesOn)
{
    // The placeholders are loaded and the mesh is not, so the mesh is the one thing the item fails
    // to find.
    LoadResources(false);
    // The capture starts before Make because the error is logged while the item is initialised.
    InfoLogCapture errors(kZefLogError);
    ZNFE_FlagObjectEntity& flag = Make("User.Flag");
    EXPECT_EQ(flag.GetFlag(), nullptr);
    EXPECT_NE(errors.Text().find("Failed to create flag : HUD.Flag \n"), std::string::npos) << errors.Text();
    EXPECT_EQ(flag.GetImageFile(), "UK.tga");
    // Without a mesh the item takes no placeholder, although the one for layer 0 is loaded; the
    // record's picture name is still followed.
    EXPECT_EQ(flag.GetPlaceholder(), "");
}

} // namespace
