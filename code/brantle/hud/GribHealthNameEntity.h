#pragma once
// GribHealthNameEntity: the two labels over a Grib, its name and its health, in its team's
// colours. The health counts down or up to the Grib's energy, shows the armour, vital and vampire
// icons, and both labels hide whenever the scene should be clear (a cut-scene, the open weapon
// panel, the pause, the active Grib itself, the hot seat's screen, the end of the game) or the
// player switched them off; labels of Gribs standing close are stacked so none covers another.
// Each Grib's graphic makes one by class GUID (GribLabel.h) as its own child.
#include "code/brantle/grib/graphics/GribLabel.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"

#include <string>

class HealthText3DEntity;
class Text3DEntity;

class GribHealthNameEntity : public Entity, public GribLabel
{
    ZEF_DECLARE_CLASS(GribHealthNameEntity, Entity, "{9c4e2a61-5d38-4f0b-a7c1-3e6b8d02f5a9}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    void SetGrib(int32_t slot) override;

    HealthText3DEntity* GetHealthText() const;
    Text3DEntity* GetNameText() const;
    int32_t GetShownHealth() const { return m_ShownHealth; }
    int32_t GetTargetHealth() const { return m_TargetHealth; }

private:
    void Initialise();
    void SetName(const char* text);
    void Recolour();
    void Reposition();
    void UpdateVisibility();
    void UpdateHealthText(uint32_t now);
    // Tells the labels' stack where this label stands and takes the raise that keeps it clear of
    // the labels of Gribs standing close.
    void StackLabels();

    int32_t m_TargetHealth = 0;
    int32_t m_ShownHealth = 0;
    int32_t m_Team = 0;
    MessageInterestHolder m_BuffaloOn, m_BuffaloOff;
    TaskId m_HealthText = kNoTask;
    TaskId m_NameText = kNoTask;
    int32_t m_Grib = -1;
    std::string m_ShownName;
    std::string m_ShownHealthText;
    bool m_Raised = false;
};
