/*
 * Keeps the listener's position, velocity and axes, and copies them to the runtime listener while
 * one is bound. Each setter stores its value first and then forwards it under the lock, so values
 * given before binding are not lost. SetRuntimeListener replays them all through Push.
 */
#include "engine/sound/XListener.h"

#include "engine/sound/SoundSystem.h"

namespace {
SoundVector ListenerMirrored(const XVector3& v)
{
    return SoundVector{-v.x, v.y, v.z};
}
} // namespace

void XListener::SetRuntimeListener(SoundListenerHolder* listener, std::recursive_mutex* lock)
{
    m_Runtime = listener;
    m_Lock = lock;
    // A newly bound listener has none of the stored values yet, so all of them are sent at once.
    // With null the setters only store.
    if (m_Runtime)
        Push();
}

void XListener::Push()
{
    // m_Lock is dereferenced without a check, so a non-null listener must come with a non-null
    // lock.
    std::lock_guard<std::recursive_mutex> hold(*m_Lock);
    m_Runtime->SetPosition(ListenerMirrored(m_Position));
    m_Runtime->SetVelocity(SoundVector{m_Velocity.x, m_Velocity.y, m_Velocity.z});
    m_Runtime->SetOrientation(ListenerMirrored(m_Forward), ListenerMirrored(m_Up));
}

void XListener::SetPosition(const XVector3& position)
{
    m_Position = position;
    if (m_Runtime) {
        std::lock_guard<std::recursive_mutex> hold(*m_Lock);
        m_Runtime->SetPosition(ListenerMirrored(position));
    }
}

void XListener::SetVelocity(const XVector3& velocity)
{
    m_Velocity = velocity;
    if (m_Runtime) {
        std::lock_guard<std::recursive_mutex> hold(*m_Lock);
        m_Runtime->SetVelocity(SoundVector{velocity.x, velocity.y, velocity.z});
    }
}

void XListener::SetOrientation(const XVector3& forward, const XVector3& up)
{
    m_Forward = forward;
    m_Up = up;
    if (m_Runtime) {
        std::lock_guard<std::recursive_mutex> hold(*m_Lock);
        m_Runtime->SetOrientation(ListenerMirrored(forward), ListenerMirrored(up));
    }
}

ZEF_IMPLEMENT_CLASS(XListener, ZefNoParent)
