#include "code/brantle/hud/SubtitleGraphicEntity.h"

#include "code/brantle/hud/CommentService.h"
#include "code/brantle/hud/Text2DEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(SubtitleGraphicEntity, Entity)

namespace {

// Low in the middle of the 640 x 480 HUD screen.
constexpr XVector3 kSubtitlePlace{0.0f, -210.0f, 0.0f};

} // namespace

ZefResult SubtitleGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Showing = false;
        m_DisplayTime = 0;
        m_Line.clear();
        // The line's text: without a display it still keeps its state; without a task manager
        // the subtitles only count their time.
        TaskManager* tasks = ZefGetTaskManager();
        ZefPtr<Text2DEntity> text(static_cast<Text2DEntity*>(Text2DEntity::sClass.CreateInstance()));
        m_TextTask = tasks != nullptr && text ? tasks->AddTask(text.Get(), GetTaskId()) : kNoTask;
        if (Text2DEntity* line = GetText()) {
            line->SetPosition(kSubtitlePlace);
            line->SetVisible(false);
        }
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        m_TextTask = kNoTask; // the text goes with this entity, as its child
    return Entity::HandleMessage(message);
}

Text2DEntity* SubtitleGraphicEntity::GetText() const
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && m_TextTask != kNoTask ? tasks->GetTask(m_TextTask) : nullptr;
    return task != nullptr && task->GetClass()->IsDerivedFrom(&Text2DEntity::sClass) ? static_cast<Text2DEntity*>(task)
                                                                                     : nullptr;
}

void SubtitleGraphicEntity::Hide()
{
    m_Showing = false;
    if (Text2DEntity* line = GetText())
        line->SetVisible(false);
}

int32_t SubtitleGraphicEntity::Update(uint32_t t)
{
    CommentService* comments = CommentService::GetInstance();
    if (!m_Showing) {
        std::string line;
        uint32_t time = 0;
        if (comments != nullptr && comments->PopLine(&line, &time)) {
            m_Line = line;
            m_DisplayTime = time;
            m_Showing = true;
            m_Start = t;
            if (Text2DEntity* text = GetText()) {
                // White on a clear second colour: the line carries no outline.
                text->SetColors({255, 255, 255, 255}, {0, 0, 0, 0});
                text->SetText(m_Line.c_str());
                text->SetVisible(true);
            }
        }
    } else if (t - m_Start > m_DisplayTime)
        Hide();
    return 0;
}
