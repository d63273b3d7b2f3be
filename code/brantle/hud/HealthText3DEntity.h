#pragma once
// HealthText3DEntity: the health number of a Grib's label, with the armour, vital and vampire
// icons standing left of it. The label owns it and writes its icon flags.
#include "code/brantle/hud/Text3DEntity.h"

enum HealthIconFlag : int32_t
{
    kHealthIconArmour = 0x1,
    kHealthIconVital = 0x2,
    kHealthIconVampire = 0x4,
};

class HealthText3DEntity : public Text3DEntity
{
    ZEF_DECLARE_CLASS(HealthText3DEntity, Text3DEntity, "{b7d35e90-1c4a-4e82-a6f3-58d90e2b7c41}")
public:
    ~HealthText3DEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    void SetVisible(bool on) override;
    void CreateGraphics() override;
    void ApplyDistanceScale() override;

    int32_t IconFlags = 0;
    // The icon of a kind (0 armour, 1 vital, 2 vampire) for the normal or the blimp view; none
    // when its resource is missing.
    XGraphicalInstanceCore* GetIcon(int32_t kind, bool blimp) const
    {
        return kind >= 0 && kind < 3 ? m_Icons[2 * kind + (blimp ? 1 : 0)].Get() : nullptr;
    }

private:
    void ReleaseIcons();

    ZefPtr<XGraphicalInstanceCore> m_Icons[6];
};
