/*
 * Puts itself in front of the current world presentation and passes sounds and impacts on to the
 * one it displaced, dropping them when there is none.
 */
#include "code/brantle/graphics/WorldObjectGraphics.h"

#include "code/brantle/data/shared/ZNGameServices.h"

void WorldObjectGraphics::Install()
{
    if (m_Installed)
        return;
    WorldPresentation& current = GetWorldPresentation();
    // Saving this object as its own predecessor would make PlaySoundAt and PlayImpact call
    // themselves without end.
    m_Previous = &current != this ? &current : nullptr;
    SetWorldPresentation(this);
    m_Installed = true;
}

void WorldObjectGraphics::Uninstall()
{
    if (!m_Installed)
        return;
    // Only the presentation in front is put back; one installed after this one stays.
    if (&GetWorldPresentation() == this)
        SetWorldPresentation(m_Previous);
    m_Previous = nullptr;
    m_Installed = false;
}

void WorldObjectGraphics::PlaySoundAt(const char* sound, const XVector3& position)
{
    if (m_Previous != nullptr)
        m_Previous->PlaySoundAt(sound, position);
}

void WorldObjectGraphics::PlayImpact(const XVector3& position, float volume)
{
    if (m_Previous != nullptr)
        m_Previous->PlayImpact(position, volume);
}
