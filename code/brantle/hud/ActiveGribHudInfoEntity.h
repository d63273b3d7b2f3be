#pragma once
// ActiveGribHudInfoEntity: the HUD panel with the picture of the weapon the active Grib holds, and
// a melee marker that pops in while a melee weapon's target is in reach. It only reads the
// weapon manager's choice and the weapon's values.
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>

class ActiveGribHudInfoEntity : public Entity
{
    ZEF_DECLARE_CLASS(ActiveGribHudInfoEntity, Entity, "{7f3c2a91-5d4e-4b8a-9c61-2e0d8b4f6a13}")
public:
    ActiveGribHudInfoEntity();
    ~ActiveGribHudInfoEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static ActiveGribHudInfoEntity* GetInstance();
    // The picture file of an inventory item; "invalid_weapon.tga" for those without one.
    static const char* GetWeaponImageFile(int32_t id);

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    bool IsIconShown() const { return m_IconShown; }
    const std::string& GetIconFile() const { return m_IconFile; }
    bool IsMeleeMarkerShown() const { return m_MarkerShown; }
    // The melee holder's clips played so far ("In_MeleeHit", "Out_MeleeHit").
    int32_t GetMeleeInPlays() const { return m_MeleeIn; }
    int32_t GetMeleeOutPlays() const { return m_MeleeOut; }
    // Where the panel's backing stands now, on its slide.
    XVector3 GetPlace() const;
    // The plate, the weapon's picture and the melee marker (null where the data lacks one).
    XGraphicalInstanceCore* GetBack() const { return m_Back.Get(); }
    XGraphicalInstanceCore* GetIcon() const { return m_Icon.Get(); }
    XGraphicalInstanceCore* GetMarker() const { return m_Marker.Get(); }

private:
    void Initialise();
    void ShowWeapon();
    void HideWeapon();
    void StepMeleeMarker();
    void Show();

    HudPanelPriority m_Panel;
    ZefPtr<XGraphicalInstanceCore> m_Back, m_Icon, m_Marker;
    MessageInterestHolder m_Selected, m_Delete;
    std::string m_IconFile;
    XVector3 m_Place{-250.0f, 190.0f, 0.0f}, m_IconOffset{0.0f, 0.0f, 0.0f};
    bool m_IconShown = false;
    bool m_MarkerShown = false;
    bool m_MeleeShown = false;
    int32_t m_MeleeIn = 0, m_MeleeOut = 0;
};
