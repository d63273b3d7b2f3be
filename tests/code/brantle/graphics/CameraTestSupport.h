#pragma once
// The camera tests: a fresh data resource manager with the values the cameras read, a task manager
// with the game's message vocabulary, the scene cameras of the application data on request, a
// camera manager on request, and a task that notes the messages it hears.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "engine/scene/display/XCamera.h"

#include <memory>
#include <string>
#include <vector>

// A service that counts the registered messages it was asked to hear, and keeps their texts.
class CameraMessageNoter : public Service
{
    ZEF_DECLARE_CLASS(CameraMessageNoter, Service, "{0c6f1f2e-41a7-4e55-9d0a-5b7c3e2d9a41}")
public:
    void Listen(const std::vector<std::string>& names);
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    size_t Count(const std::string& name) const;

    std::vector<std::string> m_Heard;
    std::vector<std::string> m_Texts;

private:
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<std::string> m_Names;
};

class CameraTest : public GameDataFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the value, adding it when the banks have none.
    void SetInt(const char* name, int32_t value);
    void SetFloat(const char* name, float value);
    void SetVector(const char* name, const XVector3& value);
    void SetText(const char* name, const char* value);
    // The world, sky-layer and screen cameras of the application data, placed as the game does.
    void MakeSceneCameras();
    XCamera* World() const;
    // A camera manager added as a task (initialised, with its clock).
    CameraManagerService* StartManager();
    void StopManager();
    CameraMessageNoter* Noter(const std::vector<std::string>& names);
    // Sends the named message to everyone listening: plain, with a number, two numbers or a text.
    bool Send(const char* name);
    bool SendInt(const char* name, int32_t value);
    bool SendTwoInts(const char* name, int32_t a, int32_t b);
    bool SendText(const char* name, const char* text);
    // One pass of the task manager at the time.
    void Pass(uint32_t time);

    std::unique_ptr<KernelFixtureBase> m_Tasks;
    ZefPtr<MessageRegistrationService> m_Messages;
    ZefPtr<CameraManagerService> m_Cameras;
    std::vector<ZefPtr<CameraMessageNoter>> m_Noters;
};
