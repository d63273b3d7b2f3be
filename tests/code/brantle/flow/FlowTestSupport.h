#pragma once
// The flow's tests: a scratch folder that holds the program's data and the user's folder, a fresh task manager and data
// resource manager, the message vocabulary registered on request, a graphical resource manager on request, and tasks
// that note the messages they get.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/AppData.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMultiStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A service that notes, by name, the registered messages it was asked to hear.
class MessageNoter : public Service
{
    ZEF_DECLARE_CLASS(MessageNoter, Service, "{b8c91eaf-7cf2-4408-ba75-8d7f9b7fc5ea}")
public:
    // Registers an interest in each name (all must be registered names).
    void Listen(const std::vector<std::string>& names);
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    size_t Count(const std::string& name) const;

    std::vector<std::string> m_Heard;
    // Beside each name heard, the message's text (empty for a message without one).
    std::vector<std::string> m_Texts;
    // Beside each name heard, whether the engine heap's second heap was switched on then.
    std::vector<bool> m_SecondHeapOn;

private:
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<std::string> m_Names;
};

// Broadcasts the plain message of that name; false when nothing was sent.
bool Broadcast(const char* name);

class FlowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the scratch folder (sub-folders made).
    void WriteFile(const std::string& name, const std::string& bytes);
    std::string ReadFile(const std::string& name) const;
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    // The user's folder (saves): "user" under the scratch folder.
    std::string UserPath(const std::string& name) const { return m_Folder + "/user/" + name; }

    // A registration service task with the whole vocabulary.
    void RegisterVocabulary();
    // A noter of the named messages (needs the vocabulary).
    MessageNoter* Noter(const std::vector<std::string>& names);
    // The graphical resource manager, initialised.
    XGraphicalResourceManager* Resources();
    // A grey TGA picture in the scratch folder.
    void WriteTga(const char* name, uint16_t width, uint16_t height);
    // The game's resource tables registered and the loading screen's section loaded, with the
    // test font ('B' one font height wide, 'C' a quarter, everything else 0.75) and two pictures.
    void LoadLoadingSection();
    // Adds a value to the data resource manager.
    template <class T> void AddValue(const char* name, T value, uint32_t section = 0)
    {
        ASSERT_EQ(m_Data->AddResource(XString(name), value, section, 0), S_OK) << name;
    }
    void Pass(uint32_t time) { EXPECT_TRUE(ZefSucceeded(m_Tasks->Update(&time))); }

    std::string m_Folder;
    // The scratch folder (the program's data) and, as the program has them, the user's folder
    // in front of it taking the writes.
    ZefPtr<XFileStorage> m_Storage;
    ZefPtr<XFileStorage> m_UserStorage;
    ZefPtr<XMultiStorage> m_AllStorage;
    ZefPtr<TaskManager> m_Tasks;
    XDataResourceManager* m_Data = nullptr;
    XGraphicalResourceManager* m_Resources = nullptr;
    ZefPtr<MessageRegistrationService> m_Messages;
    std::vector<ZefPtr<MessageNoter>> m_Noters;
};
