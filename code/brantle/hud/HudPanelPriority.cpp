#include "code/brantle/hud/HudPanelPriority.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/ZNWeaponHelpPanelLogicEntity.h"

namespace {

constexpr int32_t kHudPanelDefaultPriority[kHPC_Count] = {3, 2, 3, 3, 2, 3, 3, 3, 3};

} // namespace

HudPanelPriority::HudPanelPriority()
{
    ResetPriorities();
}

void HudPanelPriority::Attach()
{
    m_Level = kHPL_HideNow;
}

void HudPanelPriority::SetPriority(int32_t slot, int32_t value)
{
    if (slot >= 0 && slot < kHPC_Count)
        m_Priority[slot] = value;
}

void HudPanelPriority::ResetPriorities()
{
    for (int32_t slot = 0; slot < kHPC_Count; ++slot)
        m_Priority[slot] = kHudPanelDefaultPriority[slot];
}

int32_t HudPanelPriority::GetPriority(int32_t slot) const
{
    return slot >= 0 && slot < kHPC_Count ? m_Priority[slot] : 0;
}

uint32_t HudPanelPriority::ReadConditions()
{
    uint32_t held = 0;
    if (ZNDataIntOr("EFMV.BordersActive", 0) != 0)
        held |= 1u << kHPC_EfmvBorders;
    if (ZNDataIntOr("WeaponPanel.Open", 0) != 0)
        held |= 1u << kHPC_WeaponPanelOpen;
    if (ZNDataIntOr("FCS.GameOver", 0) != 0)
        held |= 1u << kHPC_GameOver;
    if (const ZNWeaponHelpPanelLogicEntity* help = ZNWeaponHelpPanelLogicEntity::Get();
        help != nullptr && help->IsOpen())
        held |= 1u << kHPC_WeaponHelpOpen;
    return held;
}

void HudPanelPriority::Update()
{
    Apply(ReadConditions());
}

void HudPanelPriority::Apply(uint32_t conditions)
{
    if (m_Level == kHPL_NotAttached)
        return;
    if (!m_Wanted)
        conditions |= 1u << kHPC_NotWanted;
    int32_t level = kHPL_Show;
    for (int32_t slot = 0; slot < kHPC_Count; ++slot)
        if ((conditions & (1u << slot)) != 0 && m_Priority[slot] > level)
            level = m_Priority[slot];
    if (level == m_Level)
        return;
    if (level == kHPL_Show || level == kHPL_HideNow)
        m_Level = level;
    else if (level == kHPL_AnimateOut && m_Level != kHPL_HideNow)
        m_Level = level; // a panel already hidden at once does not slide out again
    // A slot set above 3 changes nothing.
}

HudPanelStatus HudPanelPriority::GetStatus() const
{
    switch (m_Level) {
    case kHPL_Show:
        return kHPS_Shown;
    case kHPL_AnimateOut:
    case kHPL_HideNow:
        return kHPS_Hidden;
    default:
        return kHPS_NotAttached;
    }
}
