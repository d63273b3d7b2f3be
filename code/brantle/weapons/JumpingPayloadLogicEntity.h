#pragma once
// JumpingPayloadLogicEntity: the sheep. It walks along the land by hops: each land or Grib contact
// starts a small hop, or a big one when the small one would not land, would drop too far or would
// end in front of a wall; a blocked sheep turns back (or goes off when its record says so). Crates
// do not stop it and a bubble turns it round without a hop. Its model always faces along its
// heading, also while it falls back. Hops are tested against the land before they are taken, with
// the logic random generator only.
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"

class JumpingPayloadWeaponPropertiesContainer;

class JumpingPayloadLogicEntity : public ParabolicPayloadLogicEntity
{
    ZEF_DECLARE_CLASS(JumpingPayloadLogicEntity, ParabolicPayloadLogicEntity, ZN_CLASS_GUID_JUMPING_PAYLOAD)
public:
    XVector3 GetDirection(uint32_t time) const override;
    void HandleImpact(bool useMinimumSpeed, uint32_t colliderFlags, uint32_t time, const XVector3& normal) override;

    // The horizontal way the sheep walks.
    const XVector3& GetHeading() const { return m_vDirection; }
    void SetHeading(const XVector3& heading) { m_vDirection = heading; }

private:
    struct TestHop
    {
        bool Lands = false;
        uint32_t Time = 0;
        XVector3 Point{0.0f, 0.0f, 0.0f};
    };
    const JumpingPayloadWeaponPropertiesContainer* JumpingProperties() const;
    TestHop Test(const XVector3& start, const XVector3& velocity) const;
    void Hop(const XVector3& normal);
};
