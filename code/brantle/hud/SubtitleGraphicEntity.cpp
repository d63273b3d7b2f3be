#include "code/brantle/hud/SubtitleGraphicEntity.h"

#include "code/brantle/hud/CommentService.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(SubtitleGraphicEntity, Entity)

ZefResult SubtitleGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        (void)m_Text.Create(60); // without a display the line still runs
        m_Text.Place(0.0f, -200.0f, 20.0f);
        m_Text.SetVisible(false);
        m_Showing = false;
        m_DisplayTime = 0;
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        m_Text.Release();
    return Entity::HandleMessage(message);
}

void SubtitleGraphicEntity::Hide()
{
    m_Showing = false;
    m_Text.SetVisible(false);
}

int32_t SubtitleGraphicEntity::Update(uint32_t t)
{
    CommentService* comments = CommentService::GetInstance();
    if (!m_Showing) {
        std::string line;
        uint32_t time = 0;
        if (comments != nullptr && comments->PopLine(&line, &time)) {
            const Color4ub white{255, 255, 255, 255};
            m_Text.SetText(line);
            m_Text.SetColours(white, white);
            m_DisplayTime = time;
            m_Showing = true;
            m_Start = t;
            m_Text.SetVisible(true);
        }
    } else if (t - m_Start > m_DisplayTime)
        Hide();
    return 0;
}
