#pragma once
// ZNWeaponHelpPanelLogicEntity: the help beside the weapon panel. The weapon panel makes it its
// child and, once the panel has stayed open for the scheme's help delay, asks it to open on every
// beat; while open it follows the panel's highlight within one 100 ms beat, titling itself with
// the weapon's name and writing the weapon's help ("HelpText.<enumerator>0") into
// "ZND.WeaponHelpText", which it also shows. Closing empties that value.
#include "code/brantle/hud/HudPanelBorder.h"
#include "code/brantle/hud/HudQuad.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <array>
#include <cstdint>
#include <string>

class ZNWeaponHelpPanelLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ZNWeaponHelpPanelLogicEntity, LogicEntity, "{2f6b9d84-5e13-4a7c-8d20-b4c1e97a3f56}")
public:
    static constexpr int32_t kUpdateMs = 100;
    static constexpr size_t kHelpLines = 7;

    ZNWeaponHelpPanelLogicEntity();
    ~ZNWeaponHelpPanelLogicEntity() override;

    // The live help panel, or null; the HUD panels hide behind it while it is open.
    static ZNWeaponHelpPanelLogicEntity* Get();

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void Open();
    void Close();
    // Titles and fills the help for the shown weapon.
    void Refresh();

    bool IsOpen() const { return m_Open; }
    int32_t GetShownWeapon() const { return m_Shown; }
    const std::string& GetTitle() const { return m_Title.GetText(); }
    uint8_t GetPendingOpens() const { return m_PendingOpens; }

private:
    void Build();
    void ShowHelpText(const std::string& text);

    MessageInterestHolder m_OpenInterest;
    MessageInterestHolder m_CloseInterest;
    HudComPanelBorder m_Back;
    HudQuad m_Divider;
    HudTextLine m_Title;
    std::array<HudTextLine, kHelpLines> m_Lines;
    int32_t m_Shown = 66; // none
    uint8_t m_PendingOpens = 0;
    uint8_t m_PendingCloses = 0;
    bool m_Open = false;
    bool m_Built = false;
};
