/*
 * Builds the world in which camera tests run and gives them short ways to drive it. SetUp starts a
 * task manager, registers the message catalogue and fills in the data values; a test then creates
 * the scene cameras, starts the manager, sends messages by name and passes time. Noters join the
 * same task manager and record what they hear until TearDown. The fixture holds the references, so
 * the raw pointers it hands out last only until the matching stop or TearDown.
 */
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"

void CameraMessageNoter::Listen(const std::vector<std::string>& names)
{
    // m_Interests and m_Names grow together, so one index finds both the interest and its name in
    // HandleMessage.
    for (const std::string& name : names) {
        m_Interests.emplace_back();
        m_Names.push_back(name);
        EXPECT_EQ(ZNRegisterInterest(this, name.c_str(), &m_Interests.back()), S_OK) << name;
    }
}

ZefResult CameraMessageNoter::HandleMessage(TaskMessage* message)
{
    // The loop does not stop at the first match, so a name listened to twice is noted twice per
    // message.
    for (size_t i = 0; i < m_Interests.size(); ++i)
        if (ZNIsInterestMessage(message, m_Interests[i])) {
            m_Heard.push_back(m_Names[i]);
            const auto* pointer = dynamic_cast<const PointerMessage*>(message);
            // A message without a pointer adds an empty text, which keeps m_Texts in step with
            // m_Heard. The text is copied here, so it has to be valid only while the message is
            // handled.
            m_Texts.emplace_back(pointer != nullptr ? reinterpret_cast<const char*>(pointer->GetValue()) : "");
        }
    return Service::HandleMessage(message);
}

size_t CameraMessageNoter::Count(const std::string& name) const
{
    size_t n = 0;
    for (const std::string& heard : m_Heard)
        n += heard == name ? 1 : 0;
    return n;
}

ZEF_IMPLEMENT_CLASS(CameraMessageNoter, Service)

void CameraTest::SetUp()
{
    GameDataFixture::SetUp();
    m_Tasks = std::make_unique<KernelFixtureBase>();
    // The registration service must be a task before the catalogue is registered with it. The
    // ASSERTs end SetUp here if either step fails, as named messages depend on both.
    m_Messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Messages.Get()), kNoTask);
    ASSERT_EQ(ZNRegisterMessageCatalogue(m_Messages.Get()), kZNMessageCount);
    AddMatch();
    SetFloat("Water.Level", 0.0f);
    SetFloat("Land.Radius", 500.0f);
    SetVector("Land.Center", XVector3{0.0f, 0.0f, 0.0f});
    SetFloat("Ninja.MaxLength", 300.0f);
    SetInt("ActiveGribIndex", -1);
    SetInt("LastActiveGribIndex", -1);
    SetInt("Airstrike.HasTarget", 0);
    SetInt("Airstrike.WaterTarget", 0);
    SetInt("Airstrike.IsGribValidTarget", 0);
    // The 9s are no unit vector, so a test can tell an airstrike value that was written from one
    // left alone.
    SetVector("Airstrike.Direction", XVector3{9.0f, 9.0f, 9.0f});
    SetVector("Airstrike.TargetPoint", XVector3{9.0f, 9.0f, 9.0f});
    SetVector("Airstrike.UpVector", XVector3{9.0f, 9.0f, 9.0f});
    SetText("Camera.StartOfTurnCamera", "Default");
    SetText("Camera.Data", "");
    SetInt("Camera.Entity.TaskId", -1);
    SetInt("Camera.LastTrackCam", 0);
    SetInt("RetreatTimeRemaining", 0);
    SetFloat("Camera.Manual.Move.Speed", 2.0f);
    SetFloat("Camera.Manual.Rotate.Speed", 0.05f);
    SetFloat("Camera.Manual.FastScale", 4.0f);
}

void CameraTest::TearDown()
{
    // Teardown runs against the order of SetUp: the camera manager, the noters and the
    // registration service are let go while the task manager still exists, and the data fixture
    // goes last.
    StopManager();
    m_Noters.clear();
    m_Messages.Reset();
    m_Tasks.reset();
    ZNReleaseAppData();
    GameDataFixture::TearDown();
}

void CameraTest::SetInt(const char* name, int32_t value)
{
    // A failed set is taken to mean that the value does not exist yet, so the same call serves for
    // the first value and for later changes. The other setters work alike.
    if (ZefFailed(ZNSetDataInt(name, value))) {
        EXPECT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
    }
}

void CameraTest::SetFloat(const char* name, float value)
{
    if (ZefFailed(ZNSetDataFloat(name, value))) {
        EXPECT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
    }
}

void CameraTest::SetVector(const char* name, const XVector3& value)
{
    if (ZefFailed(ZNSetDataVector(name, value))) {
        // A missing vector is added as an array of three floats in the order x, y, z.
        const float v[3] = {value.x, value.y, value.z};
        EXPECT_EQ(m_Manager->AddResource(XString(name), v, kMatchSection, 0), S_OK) << name;
    }
}

void CameraTest::SetText(const char* name, const char* value)
{
    if (ZefFailed(ZNSetDataString(name, value))) {
        EXPECT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
    }
}

void CameraTest::MakeSceneCameras()
{
    AppData* data = GetAppData();
    auto make = [] { return ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(XCamera::sClass.CreateInstance())); };
    data->WorldCamera = make();
    data->SkyCamera = make();
    data->ScreenCamera = make();
    const XCameraFrustum frustum{-0.64f, 0.64f, -0.48f, 0.48f, 5.0f, 15000.0f, false};
    for (XUnknown* held : {data->WorldCamera.Get(), data->SkyCamera.Get(), data->ScreenCamera.Get()})
        EXPECT_EQ(static_cast<XCamera*>(static_cast<ZefObjectBase*>(held))->SetFrustum(frustum), S_OK);
}

XCamera* CameraTest::World() const
{
    AppData* data = ZNPeekAppData();
    // The camera is held as an XUnknown, so the cast goes back through ZefObjectBase, the way it
    // was stored. Without application data the result is null.
    return data != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(data->WorldCamera.Get())) : nullptr;
}

CameraManagerService* CameraTest::StartManager()
{
    m_Cameras = static_cast<CameraManagerService*>(CameraManagerService::sClass.CreateInstance());
    // EXPECT is used because ASSERT cannot be used in a function that returns a value; a test has
    // to check what it gets.
    EXPECT_NE(m_Tasks->m_Manager->AddTask(m_Cameras.Get()), kNoTask);
    return m_Cameras.Get();
}

void CameraTest::StopManager()
{
    // The reset empties m_Cameras, so a test may stop the manager itself and TearDown then does
    // nothing here.
    if (m_Cameras) {
        (void)m_Cameras->RemoveTask(); // gone already: nothing to remove
        m_Cameras.Reset();
    }
}

CameraMessageNoter* CameraTest::Noter(const std::vector<std::string>& names)
{
    ZefPtr<CameraMessageNoter> noter(static_cast<CameraMessageNoter*>(CameraMessageNoter::sClass.CreateInstance()));
    EXPECT_NE(m_Tasks->m_Manager->AddTask(noter.Get()), kNoTask);
    noter->Listen(names);
    // The stored reference keeps the noter alive, so the returned pointer stays good until
    // TearDown clears the list.
    m_Noters.push_back(noter);
    return noter.Get();
}

bool CameraTest::Send(const char* name)
{
    MessageNameHandle handle(name);
    return ZNBroadcastMessage<TaskMessage>(handle);
}

bool CameraTest::SendInt(const char* name, int32_t value)
{
    MessageNameHandle handle(name);
    return ZNBroadcastMessage<IntMessage>(handle, value);
}

bool CameraTest::SendTwoInts(const char* name, int32_t a, int32_t b)
{
    MessageNameHandle handle(name);
    return ZNBroadcastMessage<TwoIntMessage>(handle, a, b);
}

bool CameraTest::SendText(const char* name, const char* text)
{
    MessageNameHandle handle(name);
    // Only the address of the text travels in the message, so the text must stay valid during the
    // broadcast. CameraMessageNoter turns the value back into a pointer in the same way.
    return ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

void CameraTest::Pass(uint32_t time)
{
    m_Tasks->Pass(time);
}
