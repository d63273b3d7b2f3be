/*
 * Runs the commentary box as a four-state cycle: idle, coming in, showing, going out. Only the
 * idle state takes text, so a page is popped from the comment service once the previous one has
 * finished sliding out. Setting the panel wanted or unwanted starts each slide, while m_Start
 * marks when the current state began. Each update steps the state first, then the panel, then the
 * layout, which places border and text from the panel's offset.
 */
#include "code/brantle/hud/CommentaryBoxGraphicEntity.h"

#include "code/brantle/data/shared/ZNMatchTimers.h"
#include "code/brantle/hud/CommentLineSplit.h"
#include "code/brantle/hud/CommentService.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(CommentaryBoxGraphicEntity, Entity)

namespace {

constexpr float kCommentaryBoxY = 190.0f;
constexpr float kCommentaryBoxTextScale = 18.0f;

} // namespace

ZefResult CommentaryBoxGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Border.Release();
        m_Line1.Release();
        m_Line2.Release();
    }
    return Entity::HandleMessage(message);
}

void CommentaryBoxGraphicEntity::Initialise()
{
    m_Panel.Attach("Commentary");
    m_Panel.SetName("Commentary");
    (void)m_Line1.Create(34); // without a display the box still runs its pages
    (void)m_Line2.Create(34);
    m_State = kIdle;
    m_DisplayTime = 0;
    m_Panel.SetPriority(kHPC_GameOver, 0);
    m_Panel.SetWanted(false);
    m_Panel.SetSlideFromPlace(0.0f);
    // The communication panel's frame, sized to each page as it comes.
    (void)m_Border.Create(30);
    m_Border.Build(100.0f, 40.0f, false);
}

int32_t CommentaryBoxGraphicEntity::Update(uint32_t t)
{
    switch (m_State) {
    case kIdle:
        ShowNextPage(t);
        break;
    case kComingIn:
        if (t - m_Start >= kSlideMs) {
            m_State = kShowing;
            m_Start = t;
        }
        break;
    case kShowing:
        // The unsigned difference stays right when the millisecond clock wraps. The comparison is
        // strict, so a display time of 0 still holds the page until a later millisecond.
        if (t - m_Start > m_DisplayTime) {
            m_State = kGoingOut;
            m_Panel.SetWanted(false);
            m_Start = t;
        }
        break;
    default:
        if (t - m_Start >= kSlideMs) {
            m_State = kIdle;
            m_Start = t;
        }
        break;
    }
    // The panel runs after the state step, so a change of SetWanted counts in this same update,
    // and Layout then reads the fresh offset.
    m_Panel.Update(t);
    Layout();
    return 0;
}

void CommentaryBoxGraphicEntity::ShowNextPage(uint32_t t)
{
    const ZNMatchTimers* timers = ZNGetMatchTimers();
    CommentService* comments = CommentService::GetInstance();
    // Nothing is popped while the hot-seat timer runs, so waiting lines stay queued for later.
    if ((timers != nullptr && timers->IsHotSeatRunning()) || comments == nullptr)
        return;
    std::string line;
    uint32_t time = 0;
    if (!comments->PopLine(&line, &time))
        return;
    // A marker at the head only separates pages, so it is dropped and the line after it opens the
    // page. If nothing follows, the box stays idle.
    if (line == CommentService::kPageMarker && !comments->PopLine(&line, &time))
        return;
    const Color4ub white{255, 255, 255, 255};
    m_Line1.SetText(line);
    m_Line1.SetColours(white, white);
    m_DisplayTime = time;
    m_State = kComingIn;
    m_Start = t;
    m_Panel.SetWanted(true);
    const CommentTextMeasure& font = CommentFontMeasure();
    float w = font.Width(line.c_str()) * kCommentaryBoxTextScale;
    m_Line2.SetText("");
    m_Height = 18.0f;
    m_LineY = 0.0f;
    std::string second;
    uint32_t secondTime = 0;
    // The pop removes the entry even when it is a marker, which ends a one-line page. A third line
    // stays queued for the next page.
    if (comments->PopLine(&second, &secondTime) && second != CommentService::kPageMarker) {
        // A longer second time replaces the first, otherwise the first is doubled: 2000 and 5000
        // give 5000, while 3000 and 3000 give 6000.
        m_DisplayTime = secondTime > time ? secondTime : time * 2u;
        m_Line2.SetText(second);
        m_Line2.SetColours(white, white);
        w = std::max(w, font.Width(second.c_str()) * kCommentaryBoxTextScale);
        m_Height = 32.4f;
        m_LineY = 9.0f;
    }
    // The margin is 18 on each side: a widest line of 164 gives a half width of 100.
    m_HalfWidth = (w + 36.0f) / 2.0f;
    m_Border.Build(m_HalfWidth, m_Height, true);
}

void CommentaryBoxGraphicEntity::Layout()
{
    const bool shown = m_Panel.IsVisible() && m_State != kIdle;
    // Where the box stands on its slide.
    const float x = m_Panel.GetOffsetX(), y = kCommentaryBoxY + m_Panel.GetOffsetY();
    m_Border.SetPosition(x, y);
    m_Border.SetVisible(shown);
    // Text stands on its position: lift each line by half its height to centre it.
    const float half = kCommentaryBoxTextScale / 2.0f;
    m_Line1.Place(x, y + m_LineY + half, kCommentaryBoxTextScale);
    m_Line1.SetVisible(shown);
    m_Line2.Place(x, y - m_LineY + half, kCommentaryBoxTextScale);
    m_Line2.SetVisible(shown && !m_Line2.GetText().empty());
}
