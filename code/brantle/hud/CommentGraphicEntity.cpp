/*
 * Takes pages from CommentService's animated queue and shows each as one or two text lines until
 * its clip time is over. Initialise reads the size and place once, while the colours and letter
 * tracks are looked up again for each page. Update ends a finished page before it asks for the
 * next, so a new page can start on the same tick. With no service or an empty queue nothing is
 * shown, and the next Update asks again.
 */
#include "code/brantle/hud/CommentGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/CommentService.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(CommentGraphicEntity, Entity)

ZefResult CommentGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Line1.Release();
        m_Line2.Release();
    }
    return Entity::HandleMessage(message);
}

void CommentGraphicEntity::Initialise()
{
    const float size = ZNDataFloatOr("HUD.Comment.Fontsize", m_FontSize);
    // A size that is zero, negative or not finite becomes 20, and a larger one is cut to 100.
    m_FontSize = std::isfinite(size) && size > 0.0f ? std::min(size, 100.0f) : 20.0f;
    XVector3 place{m_X, m_Y, 0.0f};
    (void)ZNGetDataVector("HUD.Comment.Position", &place); // missing: above the middle
    m_X = std::isfinite(place.x) ? place.x : 0.0f;
    m_Y = std::isfinite(place.y) ? place.y : 0.0f;
    (void)m_Line1.Create(30); // without a display the queue still drains
    (void)m_Line2.Create(30);
    m_Line1.SetAnimation("HUD.FontAnim");
    m_Line2.SetAnimation("HUD.FontAnim");
}

int32_t CommentGraphicEntity::Update(uint32_t t)
{
    // A clip at speed s lasts its length divided by s.
    if (m_Playing && float(t - m_Start) * m_Speed >= float(kClipMs)) {
        m_Playing = false;
        m_Line1.SetVisible(false);
        m_Line2.SetVisible(false);
    }
    if (!m_Playing)
        ShowNextPage(t);
    return 0;
}

void CommentGraphicEntity::ShowNextPage(uint32_t t)
{
    CommentService* comments = CommentService::GetInstance();
    if (comments == nullptr)
        return;
    const size_t waiting = std::min<size_t>(comments->AnimatedLineCount(), 15);
    const float speed = 1.0f - float(waiting) / 16.0f;
    std::string line, clip;
    if (!comments->PopAnimatedLine(&line, &clip))
        return;
    // The marker only separates comments, so the line after it is shown instead; a marker with
    // nothing behind it starts no page.
    if (line == CommentService::kPageMarker && !comments->PopAnimatedLine(&line, &clip))
        return;
    Color4ub text{255, 255, 255, 255}, shadow{0, 0, 0, 255};
    (void)ZNGetDataColour("HUD.Comment.TextColor", &text); // missing: white
    (void)ZNGetDataColour("HUD.Comment.ShadowColor", &shadow);
    // The letters' own dance, beside the holder's clip.
    const char* found = nullptr;
    const std::string tracks =
        ZefSucceeded(ZNGetDataString("HUD.Comment.AnimNames", &found)) && found != nullptr ? found : "";
    m_Speed = speed;
    m_Clip = clip;
    m_Playing = true;
    m_Start = t;
    m_Line1.SetText(line);
    m_Line1.SetColours(text, text);
    m_Line1.SetShadowColour(shadow);
    m_Line1.PlayAnimation(tracks, 1.0f); // none: the letters stand still
    // Emptied first, so that a page of one line does not show the previous page's second line.
    m_Line2.SetText("");
    float offset = 0.0f;
    std::string second, unused;
    // A marker met here is used up and ends the page. The next page then begins directly with
    // text, which is why the marker above is optional.
    if (comments->PopAnimatedLine(&second, &unused) && second != CommentService::kPageMarker) {
        m_Line2.SetText(second);
        m_Line2.SetColours(text, text);
        m_Line2.SetShadowColour(shadow);
        m_Line2.PlayAnimation(tracks, 1.0f);
        offset = m_FontSize / 2.0f;
    }
    // With size 20 and height 60 a single line sits at 70; two lines sit at 80 and 60, one font
    // size apart.
    m_Line1.Place(m_X, m_Y + offset + m_FontSize / 2.0f, m_FontSize);
    m_Line2.Place(m_X, m_Y - offset + m_FontSize / 2.0f, m_FontSize);
    m_Line1.SetVisible(true);
    m_Line2.SetVisible(!m_Line2.GetText().empty());
}
