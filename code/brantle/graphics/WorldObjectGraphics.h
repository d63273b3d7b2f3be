#pragma once
// WorldObjectGraphics: the world graphics' place in what crates, oil drums and triggers ask of the
// presentation (WorldPresentation). The particle effects and a falling crate's track camera are the
// match's and start the same without it (the base class, the crate itself); sounds go to the
// presentation installed before it. The lighting service installs it while it lives, in front of
// that presentation, which it puts back when it goes. Nothing here reaches the match. Main thread
// only.
#include "code/brantle/rules/WorldObjectSupport.h"

class WorldObjectGraphics : public WorldPresentation
{
public:
    void Install();
    void Uninstall();
    bool IsInstalled() const { return m_Installed; }

    void PlaySoundAt(const char* sound, const XVector3& position) override;
    void PlayImpact(const XVector3& position, float volume) override;

private:
    WorldPresentation* m_Previous = nullptr;
    bool m_Installed = false;
};
