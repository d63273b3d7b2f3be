#pragma once
// BubbleTroubleGraphicEntity: the bubble machine's picture: the machine ("BubbleTrouble", idling,
// with a point light and the "ZNP_Bubbles_Small" effect at its "bubble" locator) and its bubble
// ("BubbleTrouble.Bubble", scaled to the bubble's radius at the bubble's centre). The bubble
// inflates, then bobs; each knock the machine takes (a blow, a hit, a Grib coming or going) makes
// it wobble. When the bubble's time is over its visuals go; at the end the machine expires in an
// effect. It reads the machine by task id each frame and never changes it; the graphics make it
// as a child of the machine when the machine announces itself.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class BubbleTroubleLogicEntity;

class BubbleTroubleGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(BubbleTroubleGraphicEntity, Entity, "{7a4d91c0-3e58-4b2f-b6a7-08c5e2d9f136}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetLogicTask(TaskId task) { m_BubbleTask = task; }

    const char* GetBubbleClip() const { return m_BubbleClipName; }
    bool HasBubble() const { return bool(m_Bubble); }
    bool IsBubbleOver() const { return m_bOver; }
    int32_t GetWobbles() const { return m_Wobbles; }
    const XVector3& GetPosition() const { return m_Position; }
    XGraphicalInstanceCore* GetMachine() const { return m_Machine.Get(); }
    XGraphicalInstanceCore* GetBubble() const { return m_Bubble.Get(); }

private:
    const BubbleTroubleLogicEntity* Logic() const;
    void Initialise();
    void PlayBubble(const char* clip, bool looping);
    void Follow(const BubbleTroubleLogicEntity& bubble);
    void EndBubble();

    TaskId m_BubbleTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Machine;
    ZefPtr<XGraphicalInstanceCore> m_Bubble;
    uint32_t m_Light = 0;
    int32_t m_Effect = 0;
    int32_t m_MachineClip = -1;
    int32_t m_BubbleClip = -1;
    const char* m_BubbleClipName = "";
    uint32_t m_Bounces = 0;
    int32_t m_Wobbles = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    bool m_bBobbing = false;
    bool m_bBusy = false;
    bool m_bOver = false;
};
