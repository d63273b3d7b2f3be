#include "code/brantle/weapons/JumpingPayloadLogicEntity.h"

#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(JumpingPayloadLogicEntity, ParabolicPayloadLogicEntity)

namespace {

MessageNameHandle gSmallJump("Payload.SmallJump", MessageNameHandle::kStatic);
MessageNameHandle gBigJump("Payload.BigJump", MessageNameHandle::kStatic);
MessageNameHandle gGetNormal("Land.GetNormal", MessageNameHandle::kStatic);

constexpr uint32_t kJumpingPayloadLogicEntityBubbleFlags = 0x1000u | 0x2000u;
constexpr uint32_t kCrateFlags = 0x02u | 0x04u | 0x20u;
// How far ahead a hop is tested when the sheep has no fuse.
constexpr uint32_t kUnfusedWindow = 10000;
// A hop is never tested further ahead than this (a long fuse from data would make every test sweep
// for minutes); one that lands later counts as not landing.
constexpr int64_t kLongestWindow = 60000;

float Lerp(float from, float to)
{
    return from + (to - from) * LogicEntity::RandomFloat();
}

} // namespace

const JumpingPayloadWeaponPropertiesContainer* JumpingPayloadLogicEntity::JumpingProperties() const
{
    return GetWeaponProperties<JumpingPayloadWeaponPropertiesContainer>(m_pProperties);
}

XVector3 JumpingPayloadLogicEntity::GetDirection(uint32_t time) const
{
    XVector3 direction = GetVelocity(time);
    if (direction.LengthSquared() > 0.0f)
        direction.Normalise();
    // Facing follows the heading, not the flight: a sheep bounced back still looks ahead.
    direction.x = m_vDirection.x > 0.0f ? std::fabs(direction.x) : -std::fabs(direction.x);
    direction.z = m_vDirection.z > 0.0f ? std::fabs(direction.z) : -std::fabs(direction.z);
    return direction;
}

void JumpingPayloadLogicEntity::HandleImpact(bool, uint32_t colliderFlags, uint32_t, const XVector3& normal)
{
    ZefPtr<JumpingPayloadLogicEntity> self(this);
    if (const PayloadWeaponPropertiesContainer* properties = Properties())
        StartEffect(false, properties->GetBounceFx().c_str(), 0);
    if (m_bSunk) {
        // On the sea bed: it lies there harmless until its fuse or the removal plane.
        DisarmInPlace();
        ComeToRest();
        return;
    }
    if ((colliderFlags & kJumpingPayloadLogicEntityBubbleFlags) != 0) {
        m_vDirection.x = -m_vInitialVelocity.x;
        m_vDirection.z = -m_vInitialVelocity.z;
        FindFirstEvent();
        return;
    }
    if ((colliderFlags & kCrateFlags) != 0) {
        // Crates do not stop the sheep: the flight goes on from the contact.
        FindFirstEvent();
        return;
    }
    Hop(normal);
}

JumpingPayloadLogicEntity::TestHop JumpingPayloadLogicEntity::Test(const XVector3& start,
                                                                   const XVector3& velocity) const
{
    uint32_t window = kUnfusedWindow;
    if (m_tTimeOfExpiration >= 0) {
        const int64_t left = static_cast<int64_t>(m_tTimeOfExpiration) - GetInitialTime();
        window = left > 0 ? static_cast<uint32_t>(left < kLongestWindow ? left : kLongestWindow) : 0;
    }
    PayloadArc arc;
    arc.OriginTime = 0;
    arc.Position = start;
    arc.Velocity = velocity;
    arc.Acceleration = m_vAcceleration;
    PayloadLandContact contact;
    TestHop hop;
    hop.Lands = GetLandProbe().SweepArc(arc, window, &contact) && contact.Time <= window;
    hop.Time = hop.Lands ? contact.Time : window + 1;
    hop.Point = contact.Point;
    PostWeaponMessage(gGetNormal);
    return hop;
}

void JumpingPayloadLogicEntity::Hop(const XVector3& normal)
{
    const JumpingPayloadWeaponPropertiesContainer* jumping = JumpingProperties();
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (jumping == nullptr || properties == nullptr) {
        // Not a jumping record: it bounces like any payload.
        ParabolicPayloadLogicEntity::HandleImpact(true, kPayloadLandContact, GetInitialTime(), normal);
        return;
    }
    const XVector3 position = m_vInitialPosition;
    const XVector3 velocity = m_vInitialVelocity;
    XVector3 ahead{m_vDirection.x, 0.0f, m_vDirection.z};
    if (ahead.LengthSquared() > 0.0f)
        ahead.Normalise();
    const float small = jumping->GetSmallJumpHorizontalSpeed();
    const float big = jumping->GetBigJumpHorizontalSpeed();
    const uint32_t safe = jumping->GetMinTimeForSafeJump();
    const auto bigHop = [&] {
        return XVector3{ahead.x * big,
                        Lerp(jumping->GetBigJumpMinVerticalSpeed(), jumping->GetBigJumpMaxVerticalSpeed()),
                        ahead.z * big};
    };
    const auto turnBack = [&](const XVector3& jump) {
        if (RandomFloat() < jumping->GetReturnProbability())
            m_vDirection = jump;
    };

    XVector3 jump;
    bool isBig = false;
    if (normal.y < 0.0f) {
        // Under a ceiling: back the way it came.
        if (properties->GetDetonatesWhenCantJump()) {
            BeginDetonation(position, velocity, normal);
            return;
        }
        jump = -velocity;
        turnBack(jump);
    } else {
        jump = {ahead.x * small, Lerp(jumping->GetSmallJumpMinVerticalSpeed(), jumping->GetSmallJumpMaxVerticalSpeed()),
                ahead.z * small};
        const TestHop first = Test(position, jump);
        if (!first.Lands || position.y - first.Point.y > jumping->GetMaxDrop()) {
            jump = bigHop();
            isBig = true;
        } else if (first.Time < safe) {
            // Something blocks the way ahead.
            if (properties->GetDetonatesWhenCantJump()) {
                BeginDetonation(position, velocity, normal);
                return;
            }
            jump = {-ahead.x * small, jumping->GetSmallJumpMaxVerticalSpeed(), -ahead.z * small};
            if (Test(position, jump).Time < safe)
                jump = -velocity;
            turnBack(jump);
        } else if (Test(first.Point, {ahead.x * small, jumping->GetSmallJumpMinVerticalSpeed(), ahead.z * small}).Time <
                   safe) {
            // The next small hop would hit a wall: clear it with a big one now.
            jump = bigHop();
            isBig = true;
        }
    }
    if (m_bDeleted)
        return;
    const TestHop taken = Test(position, jump);
    if (taken.Time == 0) {
        // Wedged in: it cannot move at all.
        if (m_tTimeOfExpiration < 0)
            DisarmInPlace();
        m_vInitialVelocity = kZeroVector;
        ComeToRest();
        return;
    }
    SendIntToChildren(isBig ? gBigJump : gSmallJump, static_cast<int32_t>(taken.Time));
    if (m_bDeleted)
        return;
    m_vInitialVelocity = jump;
    FindFirstEvent();
}
