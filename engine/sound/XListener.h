#pragma once
// The audio manager's listener: the game moves it with its camera. Until the first bank with a
// 3-D sound gives the runtime a listener it only keeps what it is told; once bound, every change
// reaches the runtime under the manager's lock. Positions and directions reach the runtime with x
// negated (the runtime's handedness); the velocity passes unchanged.
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefClass.h"

#include <mutex>

class SoundListenerHolder;

class XListener : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XListener, ZefNoParent, "{8B7F3C2E-41D9-4E6A-B1F0-2C9D5E7A3B14}")
public:
    void SetPosition(const XVector3& position);
    void SetVelocity(const XVector3& velocity);
    void SetOrientation(const XVector3& forward, const XVector3& up);
    const XVector3& GetPosition() const { return m_Position; }

    // The manager binds the runtime's listener (none unbinds) and gives its lock.
    void SetRuntimeListener(SoundListenerHolder* listener, std::recursive_mutex* lock);
    SoundListenerHolder* GetRuntimeListener() const { return m_Runtime; }

private:
    void Push();

    SoundListenerHolder* m_Runtime = nullptr;
    std::recursive_mutex* m_Lock = nullptr;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_Forward{0.0f, 0.0f, 1.0f};
    XVector3 m_Up{0.0f, 1.0f, 0.0f};
};
