#pragma once
// BuffaloOfLiesGraphicEntity: a show without logic, played at a mystery crate whose effect it is:
// the "BuffaloOfLies" model flies (its "Fly" clip looping) and spirals (its "Spiral" clip once),
// with its sound, light and effects, and removes itself when the spiral is over. Its creator sets
// the position and direction before adding the task. Presentation only.
#include "code/brantle/weapons/BuffaloOfLiesShow.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class BuffaloOfLiesGraphicEntity : public Entity, public BuffaloOfLiesShow
{
    ZEF_DECLARE_CLASS(BuffaloOfLiesGraphicEntity, Entity, ZN_CLASS_GUID_BUFFALO_OF_LIES)
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set before the task is added.
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Direction{1.0f, 0.0f, 0.0f};
    void PlaceShow(const XVector3& position, const XVector3& direction) override
    {
        m_Position = position;
        m_Direction = direction;
    }

    // Its sound fades out over this long when the show is over.
    static constexpr uint32_t kSoundFadeMs = 3000;
    // The heading the model takes from a direction (its ground projection).
    static float YawOf(const XVector3& direction);
    float GetFlyTime() const { return m_FlyTime; }
    float GetSpiralTime() const { return m_SpiralTime; }

private:
    void Initialise(uint32_t now);

    ZefPtr<XGraphicalInstanceCore> m_Model;
    uint32_t m_Light = 0;
    uint32_t m_Sound = 0;
    uint32_t m_Fly = 0;
    uint32_t m_Spiral = 0;
    bool m_bHasClips = false;
    float m_SpiralTime = 0.0f;
    float m_FlyTime = 0.0f;
    uint32_t m_LastUpdate = 0;
};
