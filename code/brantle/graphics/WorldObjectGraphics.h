#pragma once
// WorldObjectGraphics: the world graphics' answer to what crates, oil drums and triggers ask of
// the presentation (WorldPresentation): particle effects start through the particle handler (a
// falling crate's track camera is the match's: the crate asks the camera director itself). The
// lighting service installs it while it lives, in front
// of the presentation installed before it, which it puts back when it goes. Sounds go to the
// presentation behind it. Presentation only: nothing here reaches the match. Main thread only.
#include "code/brantle/rules/WorldObjectSupport.h"

class WorldObjectGraphics : public WorldPresentation
{
public:
    void Install();
    void Uninstall();
    bool IsInstalled() const { return m_Installed; }

    void CreateEffect(const char* effect, const XVector3& position) override;
    void PlaySoundAt(const char* sound, const XVector3& position) override;
    void PlayImpact(const XVector3& position, float volume) override;

private:
    WorldPresentation* m_Previous = nullptr;
    bool m_Installed = false;
};
