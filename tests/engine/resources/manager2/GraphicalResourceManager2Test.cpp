// The second resource manager: names in the case-blind trie, bundles bound to scenes and
// functions (records naming missing ones left out), the walk over every record, bitmap sprites
// shared per scene and freed at once, bundles kept while instances live, updates, and damaged
// bundle files refused.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/animation/AnimationTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/ZefGraphShapeCheck.h"
#include "engine/resources/manager2/XBitmapDescriptor2.h"
#include "engine/resources/manager2/XBundle2.h"
#include "engine/resources/manager2/XGraphicalResourceManager2.h"
#include "engine/resources/manager2/XMeshDescriptor2.h"
#include "engine/resources/manager2/XSpriteInstances2.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

// The cast is unchecked and relies on the class object of T making a T.
template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

using InstancePtr = ZefPtr<XGraphicalInstance2>;

// These lists keep the order of the calls as well as the names. They are global because the
// registered functions are plain function pointers, and SetUp empties them.
std::vector<std::string> g_Loaded;
std::vector<std::string> g_Instanced;

ZefResult NoteLoad(XBaseResourceDescriptor2* record)
{
    g_Loaded.push_back(record->m_Name.c_str());
    return S_OK;
}

// Fails unless it is handed an instance that already exists, so a creation that succeeds also
// proves that the manager made the instance before calling this function.
ZefResult NoteInstance(XBaseResourceDescriptor2* record, XGraphicalInstance2** holder)
{
    g_Instanced.push_back(record->m_Name.c_str());
    return holder != nullptr && *holder != nullptr ? S_OK : E_FAIL;
}

// The manager's scenes are Main at 0 and HUD at 3, while the bundles built here list Main at 0 and
// HUD at 1. The numbers differ on purpose: a record saved with scene 1 has to come out with scene
// 3, which a loader that merely copied the number would miss.
class Manager2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zef_bundles2_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Without a closing slash, so paths are joined with one.
        Folder = pattern;
        Grm = ZefGetGraphicalResourceManager2();
        ASSERT_NE(Grm, nullptr);
        ASSERT_EQ(Grm->Initialise(), S_OK);
        EXPECT_EQ(Grm->SetSceneName(0, "Main"), S_OK);
        EXPECT_EQ(Grm->SetSceneName(3, "HUD"), S_OK);
        g_Loaded.clear();
        g_Instanced.clear();
    }
    void TearDown() override
    {
        // Shutdown fails while instances are alive. The holders are locals of the test bodies and
        // are gone by now; one kept in the fixture would make this fail.
        EXPECT_EQ(Grm->Shutdown(), S_OK);
        // Releasing the service gives the next test a new manager, without the scenes, functions
        // and bundles of this one.
        EXPECT_EQ(ZefGetCore()->ReleaseService(XGraphicalResourceManager2::kClassGuid), S_OK);
        EXPECT_EQ(ZefGetExistingGraphicalResourceManager2(), nullptr);
        std::filesystem::remove_all(Folder);
    }
    // The scene is an index into the bundle's own list of names, not a scene number of the
    // manager.
    template <class T> static ZefPtr<T> Record(const char* name, uint8_t scene = 0)
    {
        ZefPtr<T> record = New<T>();
        record->m_Name = name;
        record->m_DefaultSceneIndex = scene;
        return record;
    }
    // The record has to hold the font by itself, since the local pointer lets go of it on return.
    static ZefPtr<XBitmapDescriptor2> Bitmap(const char* name, uint8_t scene = 0)
    {
        ZefPtr<XBitmapDescriptor2> record = Record<XBitmapDescriptor2>(name, scene);
        ZefPtr<XTexFont> font = New<XTexFont>();
        ZefReplaceRef(record->m_Shader, font.Get());
        return record;
    }
    // A bundle of the records whose scene names are "Main" and "HUD".
    static ZefPtr<XBundle2> BundleOf(std::initializer_list<XBaseResourceDescriptor2*> records)
    {
        ZefPtr<XBundle2> bundle = New<XBundle2>();
        for (XBaseResourceDescriptor2* record : records) {
            EXPECT_EQ(bundle->m_Resources.Append(record), S_OK);
        }
        // Edit sets the length of the list and returns its storage for writing. A test that needs
        // a third scene calls it again with 3 and relies on these two names staying.
        XString* scenes = bundle->m_SceneNames.Edit(2);
        scenes[0] = "Main";
        scenes[1] = "HUD";
        return bundle;
    }
    // Saving twice under the default name overwrites the first file, so a test with several
    // bundles passes a name for each.
    std::string Save(XBundle2* bundle, const char* file = "bundle.zef")
    {
        const std::string path = Folder + "/" + file;
        EXPECT_EQ(ZefSaveObject(path.c_str(), bundle), S_OK);
        return path;
    }
    // The bundle goes through a file, so the manager holds new objects. Tests must fetch them with
    // FindResource; changing the records they built has no effect on the loaded ones.
    ZefResult Load(XBundle2* bundle, uint8_t slot) { return Grm->LoadBundle(Save(bundle).c_str(), slot); }
    // Scene 255 stands for the default scene of the record; another number is taken as the
    // manager's own scene number.
    InstancePtr Create(const char* name, uint8_t scene = 255)
    {
        InstancePtr instance;
        EXPECT_EQ(Grm->CreateInstance(name, instance.Put(), scene), S_OK) << name;
        return instance;
    }

    XGraphicalResourceManager2* Grm = nullptr;
    std::string Folder;
};

// ---------------------------------------------------------------- names

struct NameCase
{
    const char* Case;
    const char* First;
    const char* Second;
    const char* Message; // for the second; null when both are taken
};

class TrieNameTest : public Manager2Test, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(TrieNameTest, SecondNameIsTakenOrRefused)
{
    const NameCase& c = GetParam();
    // The temporary records live until this whole expression ends, so the raw pointers are still
    // good while BundleOf appends them.
    ZefPtr<XBundle2> bundle =
        BundleOf({Record<XNullDescriptor2>(c.First).Get(), Record<XNullDescriptor2>(c.Second).Get()});
    ErrorReportCapture errors;
    // The load succeeds even when the second name is refused: a bad name costs its record, not the
    // bundle.
    ASSERT_EQ(Load(bundle.Get(), 0), S_OK);
    if (c.Message == nullptr) {
        EXPECT_EQ(errors.Count(), 0) << errors.Text();
        EXPECT_EQ(Grm->GetResourceCount(), 2u);
        EXPECT_NE(Grm->FindResource(c.Second), nullptr);
    } else {
        // The message quotes the refused spelling and not the one already taken.
        EXPECT_EQ(errors.Text(), std::string(c.Message) + c.Second + "\r\n");
        EXPECT_EQ(Grm->GetResourceCount(), 1u) << "the refused record is left out";
    }
    ASSERT_NE(Grm->FindResource(c.First), nullptr);
    // Looking up ignores differences of spelling, but the stored name keeps the one it came with.
    EXPECT_STREQ(Grm->FindResource(c.First)->m_Name.c_str(), c.First);
}

// Upper and lower case count as equal, and so do space, dot and underscore. Hyphen and slash are
// not allowed in a name at all. Sharing a beginning is no clash, whichever of the two names comes
// first.
INSTANTIATE_TEST_SUITE_P(
    Names, TrieNameTest,
    ::testing::Values(NameCase{"OtherCase", "Rocket.Big", "rOCKET.bIG", "Resource already exists  : "},
                      NameCase{"UnderscoreForSpace", "Big Rocket", "Big_Rocket", "Resource already exists  : "},
                      NameCase{"DotForUnderscore", "FE.Icon", "FE_Icon", "Resource already exists  : "},
                      NameCase{"Hyphen", "Rocket", "Big-Rocket", "Not a valid resource name: "},
                      NameCase{"Slash", "Rocket", "Maps/Rocket", "Not a valid resource name: "},
                      NameCase{"SharedStart", "Rock", "Rocket", nullptr},
                      NameCase{"Prefix", "Rocket", "Rock", nullptr}),
    [](const auto& info) { return std::string(info.param.Case); });

// Works on a trie of its own, without the manager. A lone name is kept at the root and compared
// exactly; a second name with the same beginning forces the first down its path, letter by letter,
// and from then on it is found by path, where case does not matter.
TEST(ResourceTrie, VariantSpellingIsFoundOnlyAtTheEndOfItsPath)
{
    ZefPtr<XNullDescriptor2> gun = New<XNullDescriptor2>(), gunner = New<XNullDescriptor2>(),
                             lone = New<XNullDescriptor2>();
    gun->m_Name = "Gun";
    gunner->m_Name = "Gunner";
    // Declared after the records, so it is destroyed before them.
    ZefResourceTrie trie;
    ASSERT_EQ(trie.Insert(gun.Get()), S_OK);
    EXPECT_EQ(trie.Find("GUN"), nullptr) << "still at the root: the exact comparison fails";
    EXPECT_EQ(trie.Find("Gun"), gun.Get());
    ASSERT_EQ(trie.Insert(gunner.Get()), S_OK);
    EXPECT_EQ(trie.Find("GUN"), gun.Get()) << "moved down to the end of its path";
    EXPECT_EQ(trie.Find("Gunner"), gunner.Get());
    // The path for these letters exists, but no record ends there, so passing through a node must
    // not count as a match.
    EXPECT_EQ(trie.Find("Gunn"), nullptr) << "a longer name's path is not this name";
    EXPECT_EQ(trie.Find("Gunners"), nullptr);
    ASSERT_EQ(trie.Remove(gun.Get()), S_OK);
    EXPECT_EQ(trie.Find("Gun"), nullptr);
    EXPECT_EQ(trie.Find("Gunner"), gunner.Get());
    // The record is already gone from the trie, and a second removal is refused instead of
    // disturbing the nodes that Gunner uses.
    EXPECT_EQ(trie.Remove(gun.Get()), E_FAIL);
    ASSERT_EQ(trie.Remove(gunner.Get()), S_OK);
    EXPECT_EQ(trie.GetNodesInUse(), 1u) << "every node but the root back in the pool";
    lone->m_Name = std::string(300, 'a').c_str();
    EXPECT_EQ(trie.Insert(lone.Get()), E_INVALIDARG) << "longer than the name scratch";
}

TEST(ResourceTrie, FullPoolRefusesBeforeChangingAnything)
{
    ZefResourceTrie trie;
    std::vector<ZefPtr<XNullDescriptor2>> records;
    ZefResult last = S_OK;
    // Names sharing long paths use the pool up quickly.
    for (int i = 0; i < 400 && ZefSucceeded(last); ++i) {
        records.push_back(New<XNullDescriptor2>());
        records.back()->m_Name = (std::string(20, 'q') + std::to_string(i * 7919)).c_str();
        last = trie.Insert(records.back().Get());
    }
    // If all 400 names fitted, this would fail too, so a larger pool needs more names here.
    EXPECT_EQ(last, E_OUTOFMEMORY);
    EXPECT_LE(trie.GetMostNodesInUse(), ZefResourceTrie::kNodeCount);
    // Leaves out the last record, the refused one. The others have to be found still, which shows
    // that the failed insertion changed nothing. Adding on the left side also keeps the comparison
    // right for an empty list.
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        EXPECT_EQ(trie.Find(records[i]->m_Name.c_str()), records[i].Get()) << i;
    }
}

// ---------------------------------------------------------------- bundles

TEST_F(Manager2Test, EveryRecordIsVisitedOnceInSlotOrder)
{
    ZefPtr<XBundle2> first = BundleOf({Record<XNullDescriptor2>("A").Get(), Record<XNullDescriptor2>("B").Get()});
    ZefPtr<XBundle2> empty = BundleOf({});
    ZefPtr<XBundle2> second = BundleOf({Record<XNullDescriptor2>("C").Get()});
    ASSERT_EQ(Grm->LoadBundle(Save(first.Get(), "a.zef").c_str(), 4), S_OK);
    // The empty bundle lies between the two filled ones, so the walk has to step over a slot that
    // is in use but has no records.
    ASSERT_EQ(Grm->LoadBundle(Save(empty.Get(), "b.zef").c_str(), 7), S_OK);
    ASSERT_EQ(Grm->LoadBundle(Save(second.Get(), "c.zef").c_str(), 9), S_OK);
    EXPECT_EQ(Grm->GetResourceCount(), 3u);
    int32_t cursor = Grm->FindFirstResource();
    // The cursor carries the slot in its upper 16 bits and the position within the bundle below: 4
    // << 16 is the first record of slot 4.
    EXPECT_EQ(cursor, 4 << 16);
    std::vector<std::string> seen;
    while (XBaseResourceDescriptor2* record = Grm->FindNextResource(&cursor))
        seen.push_back(record->m_Name.c_str());
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
    // The walk marks its end in the cursor itself, so the cursor has to be fetched anew before
    // another walk.
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(Grm->FindResource("C")->m_BankIndex, 9);
    ASSERT_EQ(Grm->UnloadBundle(4), S_OK);
    EXPECT_EQ(Grm->FindResource("A"), nullptr);
    EXPECT_EQ(Grm->FindFirstResource(), 9 << 16);
}

TEST_F(Manager2Test, ScenesAndFunctionsBecomeTheManagersNumbers)
{
    // Registered in reverse alphabetical order, so that the position in the manager's sorted table
    // differs from the order of registration.
    ASSERT_EQ(Grm->RegisterLoadFunction("Zeta", &NoteLoad), S_OK);
    ASSERT_EQ(Grm->RegisterLoadFunction("Alpha", &NoteLoad), S_OK);
    ASSERT_EQ(Grm->RegisterInstanceFunction("Greet", &NoteInstance), S_OK);
    ZefPtr<XNullDescriptor2> hud = Record<XNullDescriptor2>("Hud.Marker", 1);
    // Both numbers are positions in the bundle's own function lists: 0 means Zeta among the load
    // functions and Greet among the instance functions.
    hud->m_LoadFuncIndex = 0;
    hud->m_InstanceFuncIndex = 0;
    // Scene 2 is named Nowhere below, which the manager does not know. Such a record is kept and
    // moved to scene 0, unlike one that names a missing function.
    ZefPtr<XNullDescriptor2> lost = Record<XNullDescriptor2>("Lost", 2);
    ZefPtr<XNullDescriptor2> badLoad = Record<XNullDescriptor2>("BadLoad");
    badLoad->m_LoadFuncIndex = 1; // names "Missing"
    ZefPtr<XNullDescriptor2> pastList = Record<XNullDescriptor2>("PastList");
    // The bundle lists one instance function, so 7 lies past the end of the list and there is not
    // even a name to report.
    pastList->m_InstanceFuncIndex = 7;
    ZefPtr<XBundle2> bundle = BundleOf({hud.Get(), lost.Get(), badLoad.Get(), pastList.Get()});
    // Lengthens the list that BundleOf filled; Main and HUD keep their places.
    XString* scenes = bundle->m_SceneNames.Edit(3);
    scenes[2] = "Nowhere";
    XString* loads = bundle->m_LoadFunctions.Edit(2);
    loads[0] = "Zeta";
    loads[1] = "Missing";
    bundle->m_InstanceFunctions.Edit(1)[0] = "Greet";
    ErrorReportCapture errors;
    ASSERT_EQ(Load(bundle.Get(), 2), S_OK);
    EXPECT_EQ(
        errors.Occurrences("A scene in the bank called Nowhere was not set up in the graphical resource manager\r\n"),
        1);
    EXPECT_EQ(errors.Occurrences("A load function in the bank called Missing was not set up"), 1);
    EXPECT_EQ(errors.Occurrences("BadLoad names load function 1, which is missing"), 1);
    EXPECT_EQ(errors.Occurrences("PastList names instance function 7, which is missing"), 1);
    EXPECT_EQ(Grm->FindResource("BadLoad"), nullptr) << "never handed to entry 0";
    EXPECT_EQ(Grm->FindResource("PastList"), nullptr);

    XBaseResourceDescriptor2* marker = Grm->FindResource("Hud.Marker");
    ASSERT_NE(marker, nullptr);
    // Bundle scene 1 is HUD, which SetUp placed at 3.
    EXPECT_EQ(marker->m_DefaultSceneIndex, 3);
    EXPECT_EQ(marker->m_LoadFuncIndex, 1) << "Zeta sorts after Alpha";
    EXPECT_EQ(marker->m_BankIndex, 2);
    EXPECT_EQ(Grm->FindResource("Lost")->m_DefaultSceneIndex, 0);
    // The load function ran once, for the one record that names a function the manager knows.
    EXPECT_EQ(g_Loaded, (std::vector<std::string>{"Hud.Marker"}));
    InstancePtr instance = Create("Hud.Marker");
    EXPECT_EQ(g_Instanced, (std::vector<std::string>{"Hud.Marker"}));
    EXPECT_EQ(instance->GetRecord(), marker);
    // Taking out a name that was never registered is refused.
    EXPECT_EQ(Grm->UnregisterLoadFunction("Missing"), E_FAIL);
    EXPECT_EQ(Grm->UnregisterLoadFunction("Alpha"), S_OK);
}

// The render manager's second kind of frame reaches the scenes through the scene-bin interface.
TEST_F(Manager2Test, ScenesAreServedToTheRendererAsSceneBins)
{
    // A plain pointer, so the reference that QueryInterface hands out has to be given back by the
    // Release at the end.
    XSceneBinSource* bins = nullptr;
    ASSERT_EQ(Grm->QueryInterface(XSceneBinSource::kIid, reinterpret_cast<void**>(&bins)), S_OK);
    ASSERT_NE(bins, nullptr);
    // The scene count itself is the first number past the end. The numbers are variables because
    // GetSceneBin takes a pointer to them.
    const uint8_t five = 5, past = kSceneCount2;
    EXPECT_EQ(bins->GetSceneBin(&five), static_cast<XContainer*>(Grm->GetSceneRoot(5)));
    EXPECT_EQ(bins->GetSceneBin(&past), nullptr);
    ASSERT_EQ(Grm->SetSceneEnabled(5, false), S_OK);
    // A disabled scene answers with null, just like a number out of range, so the renderer has one
    // case to handle.
    EXPECT_EQ(bins->GetSceneBin(&five), nullptr);
    ASSERT_EQ(Grm->SetActiveScenes(2, 9), S_OK);
    EXPECT_EQ(bins->GetFirstActiveBin(), 2);
    EXPECT_EQ(bins->GetLastActiveBin(), 9);
    bins->Release();
}

TEST_F(Manager2Test, FunctionTablesAreBounded)
{
    // Fills the table exactly, so the next registration is the first that finds no room.
    for (uint32_t i = 0; i < XGraphicalResourceManager2::kFunctionTableSize; ++i) {
        ASSERT_EQ(Grm->RegisterLoadFunction(("F" + std::to_string(i)).c_str(), &NoteLoad), S_OK);
    }
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->RegisterLoadFunction("OneMore", &NoteLoad), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
}

TEST_F(Manager2Test, RecordsReadFromAFileStartWithoutInstances)
{
    ZefPtr<XBitmapDescriptor2> icon = Bitmap("Icon");
    // Values left from an earlier life are saved with the record. After loading, the slot has to
    // be 6 and not 9, and the count 0 and not 5.
    icon->m_BankIndex = 9;
    icon->m_InstanceCount = 5;
    ASSERT_EQ(Load(BundleOf({icon.Get()}).Get(), 6), S_OK);
    XBaseResourceDescriptor2* loaded = Grm->FindResource("Icon");
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, icon.Get());
    EXPECT_EQ(loaded->m_BankIndex, 6);
    EXPECT_EQ(loaded->m_InstanceCount, 0);
    // The reference to the shader survives the file, while the bookkeeping fields start afresh.
    EXPECT_NE(static_cast<XBitmapDescriptor2*>(loaded)->m_Shader, nullptr);
}

TEST_F(Manager2Test, MissingNameAndKindsWithoutInstancesAreAnswered)
{
    ZefPtr<XLightDescriptor2> light = Record<XLightDescriptor2>("Sun");
    ZefPtr<XTextDescriptor2> text = Record<XTextDescriptor2>("Title");
    ASSERT_EQ(Load(BundleOf({light.Get(), text.Get()}).Get(), 0), S_OK);
    ErrorReportCapture errors;
    // The same holder goes through all three failing calls and has to be empty at the end.
    InstancePtr none;
    EXPECT_EQ(Grm->CreateInstance("Nobody", none.Put(), 255), E_FAIL);
    EXPECT_EQ(errors.Text(), "Specified resource not found: Nobody\r\n");
    // A kind that offers no instances answers differently from a name that does not exist, which
    // gives E_FAIL.
    EXPECT_EQ(Grm->CreateInstance("Sun", none.Put(), 255), E_NOTIMPL);
    EXPECT_EQ(Grm->CreateInstance("Title", none.Put(), 255), E_NOTIMPL);
    EXPECT_EQ(errors.Occurrences("Failed to create an instance of :Title\r\n"), 1);
    EXPECT_FALSE(none);
    bool unused = false;
    EXPECT_EQ(Grm->IsBundleUnused(0, &unused), S_OK);
    // Creations that fail must not leave the bundle counted as in use, or it could not be
    // unloaded.
    EXPECT_TRUE(unused);
}

// ---------------------------------------------------------------- instances

TEST_F(Manager2Test, BitmapSpritesAreSharedPerSceneAndFreedAtOnce)
{
    // Scene 1 of the bundle is HUD, so the sprites appear under the manager's scene 3.
    ASSERT_EQ(Load(BundleOf({Bitmap("Icon", 1).Get()}).Get(), 0), S_OK);
    auto* icon = static_cast<XBitmapDescriptor2*>(Grm->FindResource("Icon"));
    XBinSelector* hud = Grm->GetSceneRoot(3);
    std::vector<InstancePtr> icons;
    for (int i = 0; i < 10; ++i)
        icons.push_back(Create("Icon"));
    auto* first = static_cast<XBitmapInstance2*>(icons[0].Get());
    XSpriteSet* set = first->GetSprites();
    EXPECT_EQ(set->m_Position.GetCount(), 10u) << "the first instance makes ten sprites";
    EXPECT_EQ(hud->GetChildCount(), 1u);
    EXPECT_EQ(hud->GetChild(0), icon->m_Shapes[0]);
    icons.push_back(Create("Icon"));
    // The pointer was fetched before the growth and still serves here: the set is enlarged in
    // place and not replaced, so the instances already made stay attached to it.
    EXPECT_EQ(set->m_Position.GetCount(), 20u) << "the eleventh grows the set by ten";
    EXPECT_EQ(static_cast<XBitmapInstance2*>(icons[10].Get())->GetSlot(), 10u);
    EXPECT_EQ(icon->m_InstanceCount, 11);
    // The record and its bundle count separately, and both have to follow each instance.
    EXPECT_EQ(Grm->GetBundle(0)->m_NumInstances, 11u);

    EXPECT_EQ(icons[4]->SetPosition(1, 2, 3), S_OK);
    EXPECT_FLOAT_EQ(set->m_Position[4].y, 2.0f);
    // No rotations are stored until one sprite is turned. Then the list is made for all 20 sprites
    // at once, to match the positions.
    EXPECT_EQ(set->m_Rotation.GetCount(), 0u);
    EXPECT_EQ(icons[4]->SetRotation(0, 0, 0.5f), S_OK);
    EXPECT_EQ(set->m_Rotation.GetCount(), 20u);
    EXPECT_FLOAT_EQ(set->m_Rotation[4], 0.5f);
    EXPECT_EQ(icons[4]->SetScale(6, 7, 1), S_OK);
    EXPECT_FLOAT_EQ(set->m_Size[4].y, 7.0f);
    icons[4].Reset();
    EXPECT_EQ(set->m_Enable[4], 0) << "a destroyed sprite is disabled";
    // Slots 11 to 19 are unused as well, but the freed slot 4 is taken first.
    InstancePtr again = Create("Icon");
    EXPECT_EQ(static_cast<XBitmapInstance2*>(again.Get())->GetSlot(), 4u) << "and its slot is free";

    // A second scene gives the record a second entry with its own sprite set, since the shape of a
    // set hangs in one scene.
    InstancePtr main = Create("Icon", 0);
    EXPECT_EQ(icon->GetEntryCount(), 2u);
    EXPECT_NE(static_cast<XBitmapInstance2*>(main.Get())->GetSprites(), set);
    // Drops the ten sprites still held here; the one in slot 4 was replaced by again, which goes
    // next. The sprite in scene 0 stays and accounts for the count of 1 below.
    icons.clear();
    again.Reset();
    EXPECT_EQ(hud->GetChildCount(), 0u) << "the shape leaves the scene with its last sprite";
    EXPECT_EQ(Grm->GetBundle(0)->m_NumInstances, 1u);
}

TEST_F(Manager2Test, SpriteSetAndMeshInstancesHangInTheirScenes)
{
    ZefPtr<XSpriteSetDescriptor2> marks = Record<XSpriteSetDescriptor2>("Marks", 1);
    ZefPtr<XSpriteSet> geometry = New<XSpriteSet>();
    ZefPtr<XTexFont> font = New<XTexFont>();
    ZefReplaceRef(marks->m_Geometry, geometry.Get());
    ZefReplaceRef(marks->m_Shader, font.Get());
    ZefPtr<XMeshDescriptor2> mesh = Record<XMeshDescriptor2>("Crate");
    ZefPtr<XGroup> graph = New<XGroup>();
    // The cast makes the argument fit the type of the field, which holds a general node and not a
    // group.
    ZefReplaceRef(mesh->m_Graph, static_cast<XNode*>(graph.Get()));
    ASSERT_EQ(Load(BundleOf({marks.Get(), mesh.Get()}).Get(), 1), S_OK);
    // Marks goes to its default scene, bundle scene 1 and so manager scene 3. Crate names scene 5
    // itself, and that number is used without translation.
    InstancePtr sprites = Create("Marks"), crate = Create("Crate", 5);
    XShape* shape = static_cast<XSpriteSetInstance2*>(sprites.Get())->GetShape();
    auto* record = static_cast<XSpriteSetDescriptor2*>(Grm->FindResource("Marks"));
    // Each sprite set instance has geometry and shader of its own, so changing them does not reach
    // the record.
    EXPECT_NE(shape->m_Geometry, record->m_Geometry) << "a copy of the record's set";
    EXPECT_NE(shape->m_Shader, record->m_Shader);
    EXPECT_EQ(Grm->GetSceneRoot(3)->GetChild(0), sprites->GetRoot());
    EXPECT_EQ(Grm->GetSceneRoot(5)->GetChild(0), crate->GetRoot());
    // A mesh instance does the opposite: the record's graph itself hangs below the instance's
    // root, so what changes inside that graph shows in the record too.
    EXPECT_EQ(crate->GetRoot()->GetChild(0), static_cast<XMeshDescriptor2*>(Grm->FindResource("Crate"))->m_Graph);
    EXPECT_EQ(crate->SetPosition(1, 2, 3), S_OK);
    EXPECT_FLOAT_EQ(crate->GetPosition()[2], 3.0f);
    sprites.Reset();
    crate.Reset();
    EXPECT_EQ(Grm->GetSceneRoot(3)->GetChildCount(), 0u);
    EXPECT_EQ(Grm->GetSceneRoot(5)->GetChildCount(), 0u);
}

TEST_F(Manager2Test, BundleStaysLoadedWhileItsInstancesLive)
{
    ASSERT_EQ(Load(BundleOf({Record<XNullDescriptor2>("Marker").Get()}).Get(), 3), S_OK);
    InstancePtr marker = Create("Marker");
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->UnloadBundle(3), E_FAIL);
    EXPECT_EQ(errors.Text(), "Bundle 3 still has 1 instances: it stays loaded\r\n");
    EXPECT_NE(Grm->FindResource("Marker"), nullptr);
    // Shutting down is refused for the same reason, so instances must be released first.
    EXPECT_EQ(Grm->Shutdown(), E_FAIL);
    // Starts from the opposite of the expected answer, so a call that wrote nothing would be
    // noticed.
    bool unused = true;
    EXPECT_EQ(Grm->IsBundleUnused(3, &unused), S_OK);
    EXPECT_FALSE(unused);
    ASSERT_EQ(Grm->SetBundleAutoUnload(3, true), S_OK);
    // Switching auto-unload on does not drop the bundle at once; it waits for the last instance.
    EXPECT_NE(Grm->GetBundle(3), nullptr);
    marker.Reset();
    EXPECT_EQ(Grm->GetBundle(3), nullptr) << "auto-unloaded with its last instance";
    // An empty slot gives S_FALSE, which is neither the S_OK of a loaded bundle nor an error.
    EXPECT_EQ(Grm->IsBundleUnused(3, &unused), S_FALSE);
}

TEST_F(Manager2Test, InstanceCountIsCheckedBeforeItOverflows)
{
    ASSERT_EQ(Load(BundleOf({Record<XNullDescriptor2>("Marker").Get()}).Get(), 0), S_OK);
    // The largest value of a 16-bit count: one more instance would wrap it to 0 and make the
    // record look unused.
    Grm->FindResource("Marker")->m_InstanceCount = 0xFFFF;
    ErrorReportCapture errors;
    InstancePtr marker;
    EXPECT_EQ(Grm->CreateInstance("Marker", marker.Put(), 255), E_FAIL);
    EXPECT_EQ(Grm->FindResource("Marker")->m_InstanceCount, 0xFFFF);
    // The refusal comes before either count is touched, so the two cannot drift apart.
    EXPECT_EQ(Grm->GetBundle(0)->m_NumInstances, 0u);
    // The count was set by hand with no instances behind it, so it is put back before the manager
    // is shut down.
    Grm->FindResource("Marker")->m_InstanceCount = 0;
}

// Counts its updates and leaves the list during its second one.
class Leaver : public XGraphicalInstance2
{
public:
    ZefResult Update(float) override
    {
        // Leaving from inside its own update is the delicate case: the manager is walking the list
        // at that moment, so the entry may go only once the pass is over.
        if (++Updates == 2) {
            EXPECT_EQ(ZefGetGraphicalResourceManager2()->UnregisterForUpdate(this), S_OK);
        }
        return S_OK;
    }
    int Updates = 0;
};

TEST_F(Manager2Test, UpdatesRunAndLeaveAfterThePass)
{
    ASSERT_EQ(Load(BundleOf({Record<XNullDescriptor2>("Marker").Get()}).Get(), 0), S_OK);
    Leaver leaver;
    // The object lives on the stack, so the test takes a reference that it does not give back.
    // Balanced calls by the manager can then not bring the count to zero and delete it.
    leaver.AddRef();
    ASSERT_EQ(Grm->RegisterForUpdate(&leaver), S_OK);
    EXPECT_NE(leaver.GetFlags() & XGraphicalInstance2::kFlagRegistered, 0);
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    // Three passes ran, but the third no longer reached it.
    EXPECT_EQ(leaver.Updates, 2);
    EXPECT_EQ(leaver.GetFlags() & XGraphicalInstance2::kFlagRegistered, 0);
    EXPECT_EQ(Grm->UnregisterForUpdate(&leaver), E_FAIL);

    // A registered instance that goes leaves the list at once.
    InstancePtr marker = Create("Marker");
    ASSERT_EQ(Grm->RegisterForUpdate(marker.Get()), S_OK);
    marker.Reset();
    EXPECT_EQ(Grm->Update(0.02f), S_OK); // would call the destroyed instance
    ASSERT_EQ(Grm->SetExclusiveUpdate(true), S_OK);
    // The counter stands at 2 here, so the next update makes it 3 and the object does not take
    // itself off again. That is why the test unregisters it below, before it goes out of scope.
    ASSERT_EQ(Grm->RegisterForUpdate(&leaver), S_OK);
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    EXPECT_EQ(leaver.Updates, 3);
    ASSERT_EQ(Grm->UnregisterForUpdate(&leaver), S_OK);
}

TEST_F(Manager2Test, MeshAnimationRunsUntilItsClipsEndThenLeavesTheUpdates)
{
    ZefPtr<XMeshDescriptor2> mesh = Record<XMeshDescriptor2>("Crane");
    ZefPtr<XGroup> arm = New<XGroup>();
    arm->m_Name = "arm";
    ZefPtr<XTransform> move = New<XTransform>();
    arm->SetCore(move.Get());
    // The clip is 2 seconds long and holds the first component of the arm's translation at 4. The
    // track finds its target by the name arm, so the group's name has to match.
    ZefPtr<XAnimClipLibrary> clips = BuildLibrary({{"arm", FieldIndex<XTransform>("Translate"), 0, kAnimTargetCore}},
                                                  {{"lift", 2.0f, {Constant(4)}}});
    ZefReplaceRef(mesh->m_Graph, static_cast<XNode*>(arm.Get()));
    ZefReplaceRef(mesh->m_ClipLibrary, clips.Get());
    ASSERT_EQ(Load(BundleOf({mesh.Get()}).Get(), 0), S_OK);
    InstancePtr crane = Create("Crane");
    auto* animated = static_cast<XMeshInstance2*>(crane.Get());
    ASSERT_NE(animated->GetScheduler(), nullptr);
    // A negative result would mean that the clip was not started.
    ASSERT_GE(animated->GetScheduler()->Play(0, false, false, 0.0f, 1.0f, 0.0f, false), 0);
    ASSERT_EQ(Grm->RegisterForUpdate(crane.Get()), S_OK);
    EXPECT_EQ(Grm->Update(1.0f), S_OK);
    EXPECT_FLOAT_EQ(animated->GetAnimationTime(), 1.0f);
    // Loading made new objects, so the movement shows in the graph of the loaded record and not in
    // the arm built above.
    auto* loadedArm = static_cast<XGroup*>(static_cast<XMeshDescriptor2*>(Grm->FindResource("Crane"))->m_Graph);
    EXPECT_FLOAT_EQ(static_cast<XTransform*>(loadedArm->GetCore())->GetTranslate().x, 4.0f);
    EXPECT_NE(crane->GetFlags() & XGraphicalInstance2::kFlagRegistered, 0);
    // 1.0 and 1.5 seconds make 2.5, past the clip's 2 seconds, so the animation ends within this
    // update and the instance takes itself off the list.
    EXPECT_EQ(Grm->Update(1.5f), S_OK);
    EXPECT_FLOAT_EQ(animated->GetAnimationTime(), 0.0f) << "the clip ended: the time starts again";
    EXPECT_EQ(crane->GetFlags() & XGraphicalInstance2::kFlagRegistered, 0);
    EXPECT_EQ(Grm->UnregisterForUpdate(crane.Get()), E_FAIL) << "already off the list";
}

// ---------------------------------------------------------------- damaged files

TEST_F(Manager2Test, DamagedBundleFilesAreRefused)
{
    ZefPtr<XBitmapDescriptor2> icon = Bitmap("Icon");
    const std::string path = Save(BundleOf({icon.Get(), Record<XNullDescriptor2>("Marker").Get()}).Get());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_GT(bytes.size(), 40u);
    const std::string damaged = Folder + "/damaged.zef";
    // The step grows with the file and limits the work to about 50 cuts: 1000 bytes give a step of
    // 21 and 48 cuts. The first cut leaves an empty file.
    for (size_t keep = 0; keep < bytes.size(); keep += 1 + bytes.size() / 50) {
        // The unnamed stream closes at the end of the statement, so the cut file is complete
        // before it is loaded.
        std::ofstream(damaged, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(keep));
        ErrorReportCapture errors;
        EXPECT_NE(Grm->LoadBundle(damaged.c_str(), 1), S_OK) << "cut to " << keep;
        EXPECT_GE(errors.Count(), 1) << keep;
        EXPECT_EQ(Grm->GetBundle(1), nullptr) << keep;
    }
    // Every byte in turn overwritten: refused or loaded, never a crash or a bad record.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<char> changed = bytes;
        // Flipping bits with a value other than zero guarantees that the byte really changes.
        changed[at] = char(changed[at] ^ 0x5A);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc)
            .write(changed.data(), std::streamsize(changed.size()));
        ErrorReportCapture errors;
        // Either outcome is accepted, because a change within a name or a number can still leave a
        // well-formed bundle.
        if (ZefSucceeded(Grm->LoadBundle(damaged.c_str(), 1))) {
            InstancePtr any;
            (void)Grm->CreateInstance("Icon", any.Put(), 255); // a damaged descriptor may refuse it
            // The instance has to go first, as a bundle with live instances refuses to be
            // unloaded.
            any.Reset();
            EXPECT_EQ(Grm->UnloadBundle(1), S_OK);
        }
    }
    // A list entry that is no record: the list's class is checked as the file is read, and the
    // file is refused whole.
    ZefPtr<XGroup> stranger = New<XGroup>();
    ZefPtr<XBundle2> mixed = BundleOf({Record<XNullDescriptor2>("Marker").Get()});
    // The cast forces a group into a list of records, which the types would otherwise prevent. The
    // object is only saved, never used as a record here.
    EXPECT_EQ(mixed->m_Resources.Append(
                  reinterpret_cast<XBaseResourceDescriptor2*>(static_cast<XContainer*>(stranger.Get()))),
              S_OK);
    {
        // The inner block ends this capture before the next one starts.
        ErrorReportCapture errors;
        EXPECT_TRUE(ZefFailed(Grm->LoadBundle(Save(mixed.Get(), "mixed.zef").c_str(), 1)));
        EXPECT_NE(errors.Text().find("Field 'Resources' refuses an object of class 'XGroup'"), std::string::npos)
            << errors.Text();
        EXPECT_EQ(Grm->GetBundle(1), nullptr);
        EXPECT_EQ(Grm->GetResourceCount(), 0u);
    }
    ErrorReportCapture errors;
    ZefPtr<XGroup> notABundle = New<XGroup>();
    const std::string other = Folder + "/group.zef";
    ASSERT_EQ(ZefSaveObject(other.c_str(), notABundle.Get()), S_OK);
    EXPECT_EQ(Grm->LoadBundle(other.c_str(), 1), E_FAIL);
    // This file is sound and readable, but its root object is of another class.
    EXPECT_EQ(errors.Text(), "File " + other + " is not a bundle\r\n");
    // Slots run from 0 to 31. The number is rejected as an argument, where the wrong kind of file
    // gave E_FAIL.
    EXPECT_EQ(Grm->LoadBundle(other.c_str(), 32), E_INVALIDARG) << "past the last slot";
}

// Mesh records whose graph the scene walks could not take: each is left out with one line and
// the bundle's other record loads.
struct HostileGraphCase
{
    const char* Name;
    // A function and not a finished graph, so the graph is built when the test runs and not while
    // the cases are being registered.
    ZefPtr<XGroup> (*Make)();
    const char* Message;
};

// The test framework finds this function by the type of its argument and uses it to show a case by
// name instead of as raw bytes.
void PrintTo(const HostileGraphCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The shortest possible cycle: a walk into the children comes back to the root and would not end.
ZefPtr<XGroup> GroupInItself()
{
    ZefPtr<XGroup> root = New<XGroup>();
    EXPECT_EQ(root->AddChild(New<XShape>().Get()), S_OK);
    EXPECT_EQ(root->AddChild(root.Get()), S_OK);
    return root;
}

// Each level holds the one below twice. The 41 groups are few to store, but a walk along every
// path would reach the lowest one 2 to the power of 40 times, about a trillion, so a check for
// cycles alone does not catch this.
ZefPtr<XGroup> DoublingGroups()
{
    ZefPtr<XGroup> below = New<XGroup>();
    for (int i = 0; i < 40; ++i) {
        ZefPtr<XGroup> level = New<XGroup>();
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        below = level;
    }
    return below;
}

// A single chain of 3001 groups, without sharing or a cycle. Only its depth is a problem, for
// walks that call themselves once per level.
ZefPtr<XGroup> GroupsNestedDeep()
{
    ZefPtr<XGroup> below = New<XGroup>();
    for (int i = 0; i < 3000; ++i) {
        ZefPtr<XGroup> level = New<XGroup>();
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        below = level;
    }
    return below;
}

class HostileMeshRecord : public Manager2Test, public ::testing::WithParamInterface<HostileGraphCase>
{
};

TEST_P(HostileMeshRecord, IsLeftOut)
{
    ZefPtr<XMeshDescriptor2> mesh = Record<XMeshDescriptor2>("Crate");
    ZefPtr<XGroup> graph = GetParam().Make();
    ZefReplaceRef(mesh->m_Graph, static_cast<XNode*>(graph.Get()));
    // The graph is written to the file as it is, so the check under test is the one made while
    // loading.
    const std::string path = Save(BundleOf({mesh.Get(), Record<XNullDescriptor2>("Marker").Get()}).Get());
    // The cycles made here are cut before the test lets go of them.
    ZefCutGraph(graph.Get());
    // From here on the test holds nothing of the graph, and what the manager finds comes from the
    // file alone.
    graph.Reset();
    mesh.Reset();
    ErrorReportCapture errors;
    // The load as a whole succeeds: the bad mesh is left out and Marker stays.
    ASSERT_EQ(Grm->LoadBundle(path.c_str(), 2), S_OK);
    EXPECT_EQ(errors.Count(), 1) << errors.Text();
    EXPECT_NE(errors.Text().find(GetParam().Message), std::string::npos) << errors.Text();
    EXPECT_EQ(Grm->FindResource("Crate"), nullptr);
    EXPECT_NE(Grm->FindResource("Marker"), nullptr);
    EXPECT_EQ(Grm->GetResourceCount(), 1u);
    EXPECT_EQ(Grm->UnloadBundle(2), S_OK);
}

// Each message is the beginning of a different line, so a graph refused for the wrong reason fails
// its case.
INSTANTIATE_TEST_SUITE_P(
    Graphs, HostileMeshRecord,
    ::testing::Values(HostileGraphCase{"GroupInItself", &GroupInItself, "The geometry graph of Crate contains itself"},
                      HostileGraphCase{"DoublingGroups", &DoublingGroups, "The geometry graph of Crate reaches more"},
                      HostileGraphCase{"GroupsNestedDeep", &GroupsNestedDeep,
                                       "The geometry graph of Crate nests deeper"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
