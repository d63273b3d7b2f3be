/*
 * Builds and takes down the small world each flow test runs in, and records the messages sent
 * through it. SetUp layers a user's folder over a scratch folder, publishes both as storages, then
 * starts a task manager and empties the shared data manager. A test that needs messages calls
 * RegisterVocabulary first, then Noter, whose tasks log what they hear for Count to tally.
 * Graphics are started only when Resources is first called. TearDown undoes all of this, letting
 * tasks go before the resources and storages beneath them.
 */
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/resources/descriptors/ZefGraphicalSections.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/memory/ZefSecondHeap.h"
#include "tests/engine/resources/TextTestSupport.h"
#include "tests/engine/resources/image/TgaTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>
#include <unistd.h>

bool Broadcast(const char* name)
{
    MessageNameHandle handle(name);
    return ZNBroadcastMessage<TaskMessage>(handle);
}

// m_Interests and m_Names grow together, so index i in one belongs to index i in the other;
// HandleMessage relies on that pairing to turn a matched interest into a name.
void MessageNoter::Listen(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        m_Interests.emplace_back();
        m_Names.push_back(name);
        EXPECT_EQ(ZNRegisterInterest(this, name.c_str(), &m_Interests.back()), S_OK) << name;
    }
}

// Adds one entry to each of the three logs for every interest that matches. The loop does not stop
// at the first match, so a name listened to twice is noted twice per message. Matched or not, the
// message still goes on to Service, whose result is returned.
ZefResult MessageNoter::HandleMessage(TaskMessage* message)
{
    for (size_t i = 0; i < m_Interests.size(); ++i)
        if (ZNIsInterestMessage(message, m_Interests[i])) {
            m_Heard.push_back(m_Names[i]);
            // The noter hears every kind: it reads a text only from a text record, refusing none.
            const char* text = typeid(*message) == typeid(PointerMessage) ? ZefMessageText(message) : nullptr;
            // A null text is stored as an empty one: a string cannot be built from null, and
            // skipping the entry would shift m_Texts against m_Heard.
            m_Texts.emplace_back(text != nullptr ? text : "");
            m_SecondHeapOn.push_back(ZefUseSecondHeap.load() != 0);
        }
    return Service::HandleMessage(message);
}

// Exact, case-sensitive comparison; a name never listened to gives 0.
size_t MessageNoter::Count(const std::string& name) const
{
    size_t n = 0;
    for (const std::string& heard : m_Heard)
        n += heard == name ? 1 : 0;
    return n;
}

void FlowTest::SetUp()
{
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/brantle_flow_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
    std::filesystem::create_directories(m_Folder + "/user");
    ZefSetUserFolderOverride(m_Folder + "/user");
    // Data names open from the user's folder, then the scratch folder, which stands for the
    // installed data; writes go to the user's folder.
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    m_Storage = XFileStorage::Create((m_Folder + "/").c_str());
    m_UserStorage = XFileStorage::Create((m_Folder + "/user/").c_str());
    m_AllStorage = XMultiStorageImpl::Create();
    ASSERT_TRUE(m_Storage && m_UserStorage && m_AllStorage);
    EXPECT_TRUE(ZefSucceeded(m_AllStorage->AddStorage(m_Storage.Get())));
    EXPECT_TRUE(ZefSucceeded(m_AllStorage->InsertStorage(m_UserStorage.Get())));
    EXPECT_TRUE(ZefSucceeded(m_AllStorage->SetWritableStorage(m_UserStorage.Get())));
    ZefPublishDefaultStorage(m_AllStorage.Get());
    ZefPublishInstalledDataStorage(m_Storage.Get());
    m_Tasks = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
    ASSERT_EQ(m_Tasks->Init(), S_OK);
    m_Data = ZefGetDataResourceManager();
    ASSERT_NE(m_Data, nullptr);
    // The data manager is not owned by the fixture, so it is emptied here as well as in TearDown
    // to keep one test's values from reaching the next.
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    ZNReleaseAppData();
    // Items come in with their clips, as after any change of menu.
    FrontEndService::SetIncomingAnimSelector(0);
}

// Runs in dependency order: loading screen, tasks, data, graphics, storages, and last the folder
// they read from.
void FlowTest::TearDown()
{
    // The scene start-up leaves the loading screen up for the flow to take down.
    if (ZNIsLoadingScreenShown()) {
        EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
    }
    m_Tasks->RemoveAllTasks();
    m_Tasks->ReleaseRemovedTasks();
    // The noters' references are dropped once their tasks have been removed; pointers handed out
    // by Noter must not be used after this.
    m_Noters.clear();
    m_Messages.Reset();
    EXPECT_TRUE(ZefSucceeded(m_Tasks->Shutdown()));
    m_Tasks.Reset();
    ZNReleaseGameDataHandles();
    ZNReleaseAppData();
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    // Null unless the test called Resources, in which case there is nothing to shut down.
    if (m_Resources != nullptr) {
        EXPECT_TRUE(ZefSucceeded(m_Resources->Shutdown()));
        EXPECT_TRUE(ZefSucceeded(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid)));
        m_Resources = nullptr;
    }
    // Both published storages are withdrawn before the fixture drops its own references to them.
    ZefPublishInstalledDataStorage(nullptr);
    EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
    ZefPublishDefaultStorage(nullptr);
    m_AllStorage.Reset();
    m_UserStorage.Reset();
    m_Storage.Reset();
    ZefSetUserFolderOverride("");
    std::filesystem::remove_all(m_Folder);
}

// Replaces a file that already exists. The stream is a temporary, so it is flushed and closed by
// the end of its statement and the file can be read as soon as this returns.
void FlowTest::WriteFile(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path(Path(name));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A missing file reads as an empty string, just like an empty one.
std::string FlowTest::ReadFile(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void FlowTest::RegisterVocabulary()
{
    m_Messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->AddTask(m_Messages.Get()), kNoTask);
    ASSERT_EQ(ZNRegisterMessageCatalogue(m_Messages.Get()), kZNMessageCount);
}

// The fixture keeps a reference in m_Noters, so the plain pointer returned stays valid until
// TearDown.
MessageNoter* FlowTest::Noter(const std::vector<std::string>& names)
{
    ZefPtr<MessageNoter> noter(static_cast<MessageNoter*>(MessageNoter::sClass.CreateInstance()));
    EXPECT_NE(m_Tasks->AddTask(noter.Get()), kNoTask);
    noter->Listen(names);
    m_Noters.push_back(noter);
    return noter.Get();
}

// Made on the first call, with the instance limits set before Initialise; later calls return the
// same manager unchanged.
XGraphicalResourceManager* FlowTest::Resources()
{
    if (m_Resources == nullptr) {
        m_Resources = ZefGetGraphicalResourceManager();
        EXPECT_EQ(m_Resources->SetMaxInstances(kResourceKindMesh, 4), S_OK);
        EXPECT_EQ(m_Resources->SetMaxInstances(kResourceKindText, 8), S_OK);
        EXPECT_EQ(m_Resources->SetMaxInstances(kResourceKindBitmap, 4), S_OK);
        EXPECT_EQ(m_Resources->Initialise(nullptr), S_OK);
    }
    return m_Resources;
}

void FlowTest::WriteTga(const char* name, uint16_t width, uint16_t height)
{
    tgatest::TgaHeader h;
    h.Width = width;
    h.Height = height;
    h.Depth = 32;
    // Four bytes per pixel at depth 32, so 64 by 32 gives 8192 bytes, alpha included, all 0x80.
    // Casting width first keeps the product out of int, which 65535 by 65535 would overflow.
    const tgatest::Bytes file = tgatest::TgaFile(h, tgatest::Bytes(size_t(width) * height * 4, 0x80));
    WriteFile(name, std::string(file.begin(), file.end()));
}

// The font and pictures are written before LoadSection, so that they are on disk when the section
// loads, and the tables are registered before it too.
void FlowTest::LoadLoadingSection()
{
    ASSERT_EQ(texttest::SaveFont(Path("ZN Font.zef"), texttest::TestFont().Get()), S_OK);
    WriteTga("Loading.tga", 64, 32);
    WriteTga("Loading3D.tga", 128, 32);
    ASSERT_EQ(ZNRegisterGameResourceTables(Resources()), S_OK);
    ASSERT_EQ(Resources()->LoadSection(0), S_OK);
}

ZEF_IMPLEMENT_CLASS(MessageNoter, Service)
