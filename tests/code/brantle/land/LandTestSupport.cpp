/*
 * Sets up and tears down what the landscape tests run on. A global environment registers the
 * classes once before the first test and releases services and storages after the last. Around
 * each test, the fixture's constructor fills the shared data resource manager, creates the
 * registration service, registers the land messages, and adds a listener and then the landscape
 * entity as tasks; the destructor undoes this. Tests make stored frames with MakeStore, hang them
 * under a root and pass that to Build, then drive the land with SendText and SendInt. The order
 * matters, because message ids can be looked up only once the messages are registered.
 */
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/land/LandMessages.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"

namespace {

constexpr uint32_t kLandTestSupportSection = 14;

template <class T> void AddValue(XDataResourceManager* data, const char* name, T value)
{
    EXPECT_EQ(data->AddResource(XString(name), value, kLandTestSupportSection, 0), S_OK) << name;
}

void AddVector(XDataResourceManager* data, const char* name, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    EXPECT_EQ(data->AddResource(XString(name), v, kLandTestSupportSection, 0), S_OK) << name;
}

::testing::Environment* const gLandTestSupportEnvironment =
    ::testing::AddGlobalTestEnvironment(new LandTestEnvironment);

} // namespace

void LandTestEnvironment::SetUp()
{
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
}

void LandTestEnvironment::TearDown()
{
    // Cached data handles are let go while the services are still up, and the storages are cleaned
    // up last.
    ZNReleaseGameDataHandles();
    EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

LandFixture::LandFixture()
{
    // The manager is shared by the whole process, so whatever an earlier test left in it is
    // dropped before this test's values go in.
    m_Data = ZefGetDataResourceManager();
    EXPECT_EQ(m_Data->Reset(), S_OK);
    AddValue(m_Data, "Land.OverrideScale", 1.0f);
    AddValue(m_Data, "Land.Changed", int32_t(0));
    AddValue(m_Data, "Land.Indestructable", int32_t(0));
    AddValue(m_Data, "Explosion.HitIndestructible", int32_t(0));
    AddValue(m_Data, "Land.LandRemaining", int32_t(0));
    AddValue(m_Data, "Land.LoadFailed", int32_t(0));
    AddValue(m_Data, "SpawnVolume.CopyFrom", int32_t(0));
    AddValue(m_Data, "Point.Red", int32_t(0));
    AddValue(m_Data, "Point.Green", int32_t(0));
    AddValue(m_Data, "Point.Blue", int32_t(0));
    AddValue(m_Data, "Land.Theme", "Pirate");
    AddValue(m_Data, "Land.TimeOfDay", "DAY");
    AddValue(m_Data, "Detail.AnimName", "Wave");
    AddValue(m_Data, "Land.Radius", 0.0f);
    AddValue(m_Data, "Land.MaxHeight", 0.0f);
    AddValue(m_Data, "Land.InitialMaxHeight", 0.0f);
    AddVector(m_Data, "Sun.LightVector", 0.0f, 1.0f, 0.0f);
    AddVector(m_Data, "Land.Center", 0.0f, 0.0f, 0.0f);
    AddVector(m_Data, "Detail.Position", 0.0f, 0.0f, 0.0f);
    AddVector(m_Data, "Detail.Orientation", 0.0f, 0.0f, 0.0f);

    // The service has to be a running task before the land messages are registered, and both must
    // precede the IdOf calls below.
    m_Registry = ZefPtr<MessageRegistrationService>(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    m_Manager->AddTask(m_Registry.Get());
    RegisterLandMessages();
    GetLandscapeState().MaterialCount = kLandMaterialLimit;
    m_Builder = GetRecordingLandMeshBuilder();
    m_Builder->Reset();
    m_Builder->m_Light = nullptr;
    SetLandPresentation(&m_Presentation);

    m_Listener = MakeTask<LogicAlpha>("listener");
    m_Listener->m_Log = false;
    m_Manager->AddTask(m_Listener.Get());
    for (MessageNameHandle* name : {&gMsgLandNewShape, &gMsgLandLoadCompleted}) {
        uint16_t id = IdOf(*name);
        m_ListenerInterests.emplace_back();
        EXPECT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &id, &m_ListenerInterests.back()), S_OK);
    }
    // The ids are copied into the lambda by value, because it runs long after this constructor has
    // returned.
    const uint16_t newShape = IdOf(gMsgLandNewShape), loaded = IdOf(gMsgLandLoadCompleted);
    m_Listener->m_OnMessage = [this, newShape, loaded](RecordingTask<LogicEntity>*, TaskMessage* message) {
        if (message->GetId() == newShape) {
            const auto* shape = static_cast<LandNewShapeMessage*>(message);
            m_NewShapes.push_back({shape->m_Centre, shape->m_Radius});
        } else if (message->GetId() == loaded) {
            ++m_LoadCompleted;
        }
        return S_OK;
    };

    m_Land =
        ZefPtr<LandscapeLogicEntity>(static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance()));
    m_Manager->AddTask(m_Land.Get());
    SetLandDebrisSink(&m_DebrisRecorder);
}

LandFixture::~LandFixture()
{
    // The sink goes first because it points at a member of this fixture. Tasks leave the manager
    // before their pointers are dropped, and the interests are cleared while the listener and the
    // registry still exist.
    SetLandDebrisSink(nullptr);
    m_Manager->RemoveAllTasks();
    m_Land.Reset();
    m_ListenerInterests.clear();
    m_Listener.Reset();
    m_Registry.Reset();
    SetLandPresentation(nullptr);
    m_Builder->Reset();
    ZNReleaseGameDataHandles();
    EXPECT_EQ(m_Data->Reset(), S_OK);
}

// The array lengths follow from the size: a 4 x 4 x 4 frame has 64 voxels, 5 x 5 = 25 heights and
// 5 offsets in each edge array. Sizes are stored in one byte each, so keep them at 255 or less.
ZefPtr<LandFrameStore> LandFixture::MakeStore(const char* name, uint32_t x, uint32_t y, uint32_t z, uint32_t fill)
{
    ZefPtr<LandFrameStore> store(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    store->m_Name = name;
    // The store and its XNode base each have an m_Name, and setting one leaves the other
    // untouched.
    store->XNode::m_Name = name;
    store->m_XSize = uint8_t(x);
    store->m_YSize = uint8_t(y);
    store->m_ZSize = uint8_t(z);
    store->m_Scale = {1.0f, 1.0f, 1.0f};
    store->m_Visible = true;
    uint32_t* voxels = store->m_Voxels.Edit(x * y * z);
    for (uint32_t i = 0; i < x * y * z; ++i)
        voxels[i] = fill;
    float* heights = store->m_HeightMap.Edit((x + 1) * (z + 1));
    for (uint32_t i = 0; i < (x + 1) * (z + 1); ++i)
        heights[i] = 0.0f;
    for (MFieldArray<ZnVector2f>* offsets : {&store->m_EdgeOffset1, &store->m_EdgeOffset2}) {
        ZnVector2f* o = offsets->Edit(y + 1);
        for (uint32_t i = 0; i <= y; ++i)
            o[i] = {0.0f, 0.0f};
    }
    return store;
}

ZefPtr<LandFrameStore> LandFixture::MakeRoot(const char* name, const std::vector<LandFrameStore*>& children)
{
    ZefPtr<LandFrameStore> root = MakeStore(name, 1, 1, 1);
    for (LandFrameStore* child : children)
        (void)root->AddChild(child);
    return root;
}

void LandFixture::Build(LandFrameStore* root)
{
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(m_Land->BuildLand(root, true, nullptr, 0), S_OK);
}

uint16_t LandFixture::IdOf(MessageNameHandle& name)
{
    uint16_t id = 0;
    EXPECT_TRUE(GetLandMessageId(name, &id)) << name.GetName();
    return id;
}

// Only the address of the text travels, so the text must outlive the call. The message goes
// straight to the entity and does not pass through the registration service.
void LandFixture::SendText(MessageNameHandle& name, const char* text)
{
    PointerMessage message(IdOf(name), reinterpret_cast<uintptr_t>(text));
    EXPECT_EQ(m_Land->HandleMessage(&message), S_OK);
}

void LandFixture::SendInt(MessageNameHandle& name, int32_t value)
{
    IntMessage message(IdOf(name), value);
    EXPECT_EQ(m_Land->HandleMessage(&message), S_OK);
}
