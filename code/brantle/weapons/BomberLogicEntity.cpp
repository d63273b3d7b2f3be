/*
 * Plans a whole bombing run at initialise and then only answers its own queued messages.
 * Initialize works out heading, start point, first drop time and end time, queues one message per
 * bomb and one for the end, and hands the run to the graphic through bank values. DropBomb finds
 * the plane's place from the start point and the time since the first drop, so nothing has to be
 * moved tick by tick. The end message removes the task, and its clean-up lets go of the camera and
 * the registrations.
 */
#include "code/brantle/weapons/BomberLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(BomberLogicEntity, LogicEntity)

namespace {

MessageNameHandle gDropBomb("Bomber.DropBomb", MessageNameHandle::kStatic);
MessageNameHandle gAnimsComplete("Bomber.AnimsComplete", MessageNameHandle::kStatic);
MessageNameHandle gStopFollowingSceneCam("Camera.StopFollowingSceneCam", MessageNameHandle::kStatic);
MessageNameHandle gBomberLogicEntityActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

// More drops than this would flood the relay; a bank asking for more gets this many.
constexpr uint32_t kMaxDrops = 100;

struct AnimLength
{
    const char* Name;
    uint32_t Ms;
};
// Matched by exact name. These lengths set the drop times and the end of the run, so changing one
// shifts the logic as well as the picture.
const AnimLength kAnimLengths[] = {
    {"bombrun_start", 4000}, {"bombrun_start2", 4000}, {"bombrun_start3", 4000}, {"bombrun_start4", 4000},
    {"bombrun_end", 6250},   {"bombrun_end2", 6250},   {"bombrun_end3", 6250},   {"bombrun_end4", 6250},
    {"bombrun_end5", 10409}, {"bombrun_end6", 6250},
};
const char* const kBeginClips[] = {"bombrun_start", "bombrun_start2", "bombrun_start3"};
const char* const kEndClips[] = {"bombrun_end", "bombrun_end2", "bombrun_end3", "bombrun_end4", "bombrun_end5"};
constexpr uint32_t kBeginCount = sizeof(kBeginClips) / sizeof(kBeginClips[0]);
constexpr uint32_t kEndCount = sizeof(kEndClips) / sizeof(kEndClips[0]);
// Points at "bombrun_end5" in kEndClips and must follow it if that list is reordered.
constexpr uint32_t kFatkinsEndIndex = 4;

// The banks keep these as unsigned values; a signed one of the name reads the same.
uint32_t DataUint(const char* name)
{
    return uint32_t(ZNDataWholeOr(name, 0));
}

XVector3 DataVector(const char* name)
{
    XVector3 value{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector(name, &value); // a missing value reads zero
    return value;
}

// A zero or purely vertical direction comes back as zero instead of being divided by its length;
// Initialize tests for that and picks a fallback heading.
XVector3 Horizontal(XVector3 direction)
{
    direction.y = 0.0f;
    if (direction.LengthSquared() > 0.0f)
        direction.Normalise();
    return direction;
}

} // namespace

void BomberLogicEntity::SetWeaponName(const char* weaponName)
{
    // Kept even when no record is found, since the name alone later decides the end clip and what
    // DropBomb drops. It must be set before the task is initialised.
    m_WeaponName = weaponName != nullptr ? weaponName : "";
    (void)BindWeaponProperties(weaponName, &m_pProperties); // no record: a run with the bank defaults
}

const PayloadWeaponPropertiesContainer* BomberLogicEntity::Properties() const
{
    return GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_pProperties);
}

// An unknown or null clip counts as 0 ms, so that part of the run takes no time.
uint32_t BomberLogicEntity::GetAnimDuration(const char* clip)
{
    if (clip != nullptr)
        for (const AnimLength& row : kAnimLengths)
            if (std::strcmp(row.Name, clip) == 0)
                return row.Ms;
    return 0;
}

const char* BomberLogicEntity::BeginClip(uint32_t index)
{
    return index < kBeginCount ? kBeginClips[index] : kBeginClips[0];
}

const char* BomberLogicEntity::EndClip(uint32_t index)
{
    return index < kEndCount ? kEndClips[index] : kEndClips[0];
}

// Finds where a bomb must be let go to land on the target: at the run's height, moved back against
// the flight by the distance the plane covers while the bomb falls. The caller passes a level
// direction, as only x and z are used.
XVector3 BomberLogicEntity::ComputeDropStart(const PayloadWeaponPropertiesContainer* properties, const XVector3& target,
                                             const XVector3& direction)
{
    const bool lowGravity = properties != nullptr && properties->GetIsLowGravity();
    const float gravity = WeaponDataFloat(lowGravity ? "Gravity.Slow" : "Gravity", 0.0f) *
                          WeaponDataFloat("Low.Gravity.Multiplier", 1.0f);
    const float height = WeaponDataFloat("Land.MaxHeight", 0.0f) + WeaponDataFloat("Bomber.ExtraHeight", 0.0f);
    float lead = 0.0f;
    // A target above the run or a world without downward gravity has no fall to lead: the bomb
    // goes straight down from above the target.
    const bool wind = properties != nullptr && properties->GetIsAffectedByWind();
    if (!wind && gravity < 0.0f && height > target.y) {
        // Fall time from rest, the root of twice the height over gravity, cut to whole
        // milliseconds. For example, 110 above the target with gravity -0.5 gives the root of 440,
        // cut to 20 ms; at ground speed 0.25 the lead is 5.
        const float fallMs = std::trunc(std::sqrt(2.0f * (height - target.y) / -gravity));
        lead = fallMs * WeaponDataFloat("Bomber.GroundSpeed", 0.0f);
    }
    XVector3 unit = direction;
    if (unit.LengthSquared() > 0.0f)
        unit.Normalise();
    return {target.x - unit.x * lead, height, target.z - unit.z * lead};
}

XVector3 BomberLogicEntity::FlightVelocity(const XVector3& direction)
{
    return direction * WeaponDataFloat("Bomber.GroundSpeed", 0.0f);
}

int32_t BomberLogicEntity::Update(uint32_t)
{
    // The run is driven by relayed messages, so it needs no ticks.
    return kTaskNoMoreUpdates;
}

ZefResult BomberLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        Cleanup();
        return LogicEntity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_DropInterest)) {
        // Takes the present time rather than the planned one: a message handled late drops its
        // bomb where the plane has got to by then.
        DropBomb(WeaponNow());
    } else if (ZNIsInterestMessage(message, m_CompleteInterest)) {
        RemoveWeaponTask(GetTaskId());
    }
    return LogicEntity::HandleMessage(message);
}

void BomberLogicEntity::Initialize()
{
    (void)ZNRegisterInterest(this, "Bomber.DropBomb", &m_DropInterest);
    (void)ZNRegisterInterest(this, "Bomber.AnimsComplete", &m_CompleteInterest);
    (void)ZNBroadcastMessage<ActingTriggerMessage>(gBomberLogicEntityActingTrigger, kActingAirstrike,
                                                   ActingTriggerMessage::kNoActor); // no scenes without it

    const PayloadWeaponPropertiesContainer* properties = Properties();
    const XVector3 target = DataVector("Airstrike.TargetPoint");
    m_fGroundSpeed = WeaponDataFloat("Bomber.GroundSpeed", 0.0f);
    const uint32_t blitz = DataUint("Bomber.BlitzDuration");
    uint32_t drops = DataUint("Bomber.NumBombs");
    // The weapon's own bomb count wins over the bank's; 0 in the record means it has none to give.
    if (properties != nullptr && properties->GetNumStrikeBombs() != 0)
        drops = properties->GetNumStrikeBombs();
    if (drops > kMaxDrops) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "BomberLogicEntity: " << drops << " bombs asked, " << kMaxDrops << " dropped\n";
        drops = kMaxDrops;
    }
    m_uDropCount = drops;

    // The run crosses the cursor's direction at a right angle: direction (1, 0, 0) with up (0, 1,
    // 0) gives a flight along +z.
    const XVector3 across = XVector3::Cross(DataVector("Airstrike.Direction"), DataVector("Airstrike.UpVector"));
    m_vDirection = Horizontal(across);
    if (m_vDirection.LengthSquared() == 0.0f)
        m_vDirection = {0.0f, 0.0f, 1.0f}; // a cursor without a heading: fly along +z
    m_vStart = ComputeDropStart(properties, target, m_vDirection);
    // Several bombs are spread around the target, so the start moves back by half the distance
    // flown during the blitz. With 2000 ms at speed 0.25 that is 250, and four bombs 500 ms apart
    // are aimed at -250, -125, 0 and +125 along the flight. A single bomb is aimed straight at the
    // target.
    if (drops > 1)
        m_vStart -= m_vDirection * (static_cast<float>(blitz) * m_fGroundSpeed / 2.0f);

    // The run's animations advance before use, so three runs in a row fly three different ones.
    uint32_t begin = DataUint("Bomber.Begin.AnimIndex") + 1;
    // Three clips, so a stored index of 2 becomes 3 and wraps to 0.
    if (begin >= kBeginCount)
        begin = 0;
    (void)ZNSetDataInt("Bomber.Begin.AnimIndex", static_cast<int32_t>(begin)); // read by the graphic
    uint32_t end = kFatkinsEndIndex;
    // This weapon has a fixed end clip. Its index 4 is stored as well, so the next ordinary run
    // counts on to 5 and wraps to 0.
    if (m_WeaponName != "kWeaponFatkins") {
        end = DataUint("Bomber.End.AnimIndex") + 1;
        if (end >= kEndCount)
            end = 0;
    }
    (void)ZNSetDataInt("Bomber.End.AnimIndex", static_cast<int32_t>(end)); // read by the graphic

    (void)ZNSetDataVector("Bomber.Direction", m_vDirection); // read by the graphic
    (void)ZNSetDataInt("Bomber.Mesh", 0);                    // the graphic fills it in
    // Posted after the clip indexes and the direction are in the bank, because the graphic reads
    // them. "Bomber.Mesh" is zeroed first so that the read below cannot pick up the graphic of an
    // earlier run.
    PostWeaponInt(WeaponMsg::LogicEntityCreated, static_cast<int32_t>(GetTaskId()));
    const int32_t mesh = ZNDataWholeOr("Bomber.Mesh", 0); // the graphic's task; none: no camera follows the run

    const uint32_t now = WeaponNow();
    const uint32_t beginMs = GetAnimDuration(BeginClip(begin));
    m_tFirstDrop = now + beginMs;
    // Whole milliseconds: 2000 ms for three bombs gives 666, so they fall at 0, 666 and 1332 after
    // the first drop time. No bombs means no division, and the run still flies.
    const uint32_t spacing = drops > 0 ? blitz / drops : 0;
    for (uint32_t i = 0; i < drops; ++i)
        if (RelayWeaponMessage(gDropBomb, m_tFirstDrop + i * spacing) == 0)
            DropBomb(m_tFirstDrop + i * spacing); // no relay: drop at once rather than never

    m_tCompletion = now + beginMs + GetAnimDuration(EndClip(end));
    const int32_t lifeTime = properties != nullptr ? properties->GetLifeTime() : 0;
    if (lifeTime > 0) {
        // The run must outlast its last bomb. With the first drop at 14000, four bombs 500 ms
        // apart and a lifetime of 5000 this gives 22000, which replaces an end of 20250 from a
        // 6250 ms end clip.
        const uint32_t last = m_tFirstDrop + drops * spacing + static_cast<uint32_t>(lifeTime) + 1000u;
        // Compared by signed difference, so the order still holds when the 32-bit clock wraps
        // between the two times.
        if (static_cast<int32_t>(last - m_tCompletion) > 0)
            m_tCompletion = last;
    }
    if (RelayWeaponMessage(gAnimsComplete, m_tCompletion) == 0)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "BomberLogicEntity: the end of the run was not queued\n";

    if (mesh != 0)
        WeaponFollowSceneCamera(TaskId(mesh));
    (void)ZNRegisterActiveObject("BomberLogicEntity exists", __FILE__, __LINE__, &m_hActive); // counted or not
    if (properties != nullptr && (properties->GetRumbleLight() != 0 || properties->GetRumbleHeavy() != 0))
        GetWeaponWorld().StartRumble(properties->GetRumbleLight(), properties->GetRumbleHeavy(), m_vStart);
}

void BomberLogicEntity::DropBomb(uint32_t now)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const XVector3 plane = FlightVelocity(m_vDirection);
    const bool wind = properties != nullptr && properties->GetIsAffectedByWind();
    // Must agree with ComputeDropStart: a bomb that wind moves gets no lead there and so no
    // forward speed here, while the others keep the plane's speed and need the lead.
    const XVector3 velocity = wind ? XVector3{0.0f, 0.0f, 0.0f} : plane;
    // The time must not lie before the first drop: the subtraction is unsigned, and an earlier
    // time would put the bomb absurdly far away.
    const XVector3 position = m_vStart + plane * static_cast<float>(now - m_tFirstDrop);
    // This strike drops health crates in place of bombs, and needs neither a payload nor the
    // weapon record.
    if (m_WeaponName == "kWeaponDoctorsStrike") {
        ZNCreateHealthCrateAt(position);
        return;
    }
    // With camera ids in the weapon's record the scene camera is let go at the first drop;
    // otherwise it follows the run until the clean-up.
    if (properties != nullptr && properties->m_CameraId.GetCount() > 0)
        PostWeaponMessage(gStopFollowingSceneCam);
    const bool fatkins = m_WeaponName == "kWeaponFatkins";
    ZefPtr<BaseTask> task(CreateWeaponTaskOfClass(fatkins ? PayloadClass::kFatkinsStrike : PayloadClass::kParabolic));
    if (!task && fatkins) // the strike payload not built in: its bombs still fall
        task = ZefPtr<BaseTask>(CreateWeaponTaskOfClass(PayloadClass::kParabolic));
    auto* bomb = dynamic_cast<PayloadLogicEntity*>(task.Get());
    // A failure costs only this bomb; the other queued drops and the end of the run go on.
    if (bomb == nullptr || !bomb->SetWeaponProperties(m_WeaponName.c_str())) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "BomberLogicEntity: no bomb for " << m_WeaponName.c_str() << "\n";
        return;
    }
    // Speed, place and heading are set before the bomb joins the world, so it does not start there
    // without them.
    bomb->SetVelocity(velocity);
    bomb->SetPosition(position);
    bomb->SetDirection(m_vDirection);
    if (ZNAddWorldObject(bomb) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "BomberLogicEntity: a bomb was refused\n";
}

void BomberLogicEntity::Cleanup()
{
    // A repeated clean-up must not post the camera stop again, as by then another scene may have
    // the camera.
    if (m_bCleanedUp)
        return;
    m_bCleanedUp = true;
    PostWeaponMessage(gStopFollowingSceneCam);
    m_DropInterest.Reset();
    m_CompleteInterest.Reset();
    m_hActive.Reset();
}
