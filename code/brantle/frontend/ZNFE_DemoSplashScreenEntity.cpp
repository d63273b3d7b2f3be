#include "code/brantle/frontend/ZNFE_DemoSplashScreenEntity.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

namespace {

MessageNameHandle sDemoSplashQuit("FCS.QuitApp", MessageNameHandle::kStatic);

const char* const kDemoSplashPictures[2] = {"ZNFE.DemoSplash1", "ZNFE.DemoSplash2"};

uint32_t DemoSplashTaskTime()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

} // namespace

void ZNFE_DemoSplashScreenEntity::ShowPicture(uint32_t index, bool on)
{
    if (m_Pictures[index & 1])
        (void)m_Pictures[index & 1]->SetVisible(on); // a live instance takes it
}

int32_t ZNFE_DemoSplashScreenEntity::Update(uint32_t timeMs)
{
    // Compared as a distance, so the clock's wrap does not end a picture early.
    if (int32_t(timeMs - m_SwitchTime) <= 0)
        return kTaskEveryFrame;
    if (m_Index == 0) {
        ShowPicture(0, false);
        m_Index = 1;
        m_SwitchTime = timeMs + kPictureMs;
        ShowPicture(1, true);
    } else if (m_QuitPosted == 0) {
        m_QuitPosted = 1;
        (void)ZNBroadcastMessage<TaskMessage>(sDemoSplashQuit); // no registry: nothing to quit
    }
    return kTaskEveryFrame;
}

ZefResult ZNFE_DemoSplashScreenEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        for (uint32_t i = 0; i < 2; ++i) {
            // Without a display (or the picture in the data) the screen only keeps its time.
            if (ZefFailed(ZNSetGraphicalInstance(kDemoSplashPictures[i], &m_Pictures[i], kDefaultSceneBin)))
                continue;
            (void)m_Pictures[i]->SetPosition(0.0f, 0.0f, 0.0f, false);  // looks only
            (void)m_Pictures[i]->SetScale(177.0f, 133.0f, 1.0f, false); // as above
            ShowPicture(i, false);
        }
        ShowPicture(0, true);
        m_Index = 0;
        m_SwitchTime = DemoSplashTaskTime() + kPictureMs;
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Pictures[0].Reset();
        m_Pictures[1].Reset();
    }
    return Entity::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(ZNFE_DemoSplashScreenEntity, Entity)
