#pragma once
// BomberLogicEntity: the airstrike run. It flies an invisible straight line over the target that
// the bomber cursor chose, drops its bombs at fixed times as payloads under the rule service, and
// ends when its flight animations are over. The run is timed by the authored lengths of those
// animations, so the drop schedule and the graphic's clips agree without the logic reading any
// graphics. While it lives it counts as a moving object, so the turn cannot end under it.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class PayloadWeaponPropertiesContainer;

class BomberLogicEntity : public LogicEntity, public WeaponNamedEntity
{
    ZEF_DECLARE_CLASS(BomberLogicEntity, LogicEntity, ZN_CLASS_GUID_BOMBER)
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // Binds the weapon's property record; before the task is added.
    void SetWeaponName(const char* weaponName) override;

    // Where the bomber must be when it lets a bomb go so that it falls on the target: the lead
    // of the fall time along the flight direction, at the run's height. Computer players predict
    // a run with it too.
    static XVector3 ComputeDropStart(const PayloadWeaponPropertiesContainer* properties, const XVector3& target,
                                     const XVector3& direction);
    static XVector3 FlightVelocity(const XVector3& direction);
    // The authored length of a flight animation (ms); 0 for a name the run does not know.
    static uint32_t GetAnimDuration(const char* clip);
    static const char* BeginClip(uint32_t index);
    static const char* EndClip(uint32_t index);

    const XVector3& GetStartPoint() const { return m_vStart; }
    const XVector3& GetFlightDirection() const { return m_vDirection; }
    uint32_t GetFirstDropTime() const { return m_tFirstDrop; }
    uint32_t GetCompletionTime() const { return m_tCompletion; }
    uint32_t GetDropCount() const { return m_uDropCount; }
    bool HasActiveRegistration() const { return m_hActive.Get() != nullptr; }

private:
    void Initialize();
    void DropBomb(uint32_t now);
    void Cleanup();
    const PayloadWeaponPropertiesContainer* Properties() const;

    ZefPtr<XDataResource> m_pProperties;
    std::string m_WeaponName;
    XVector3 m_vStart{0.0f, 0.0f, 0.0f};
    XVector3 m_vDirection{0.0f, 0.0f, 1.0f};
    float m_fGroundSpeed = 0.0f;
    uint32_t m_tFirstDrop = 0;
    uint32_t m_tCompletion = 0;
    uint32_t m_uDropCount = 0;
    MessageInterestHolder m_DropInterest;
    MessageInterestHolder m_CompleteInterest;
    ActiveObjectHandle m_hActive;
    bool m_bCleanedUp = false;
};
