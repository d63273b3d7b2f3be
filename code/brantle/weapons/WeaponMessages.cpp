/*
 * Holds the message names the weapon code uses and the small functions that send them: a broadcast
 * with no value, an integer or a pointer, a direct send to the active Grib, and a delayed send
 * through the relay service. A relayed message gives a handle that CancelRelayedWeaponMessage
 * takes back, with 0 meaning there is nothing to cancel. The remaining functions read the clock
 * and remove or create tasks. The relay, the task manager and the core are looked up on each call,
 * and when one is missing the call does nothing or gives 0 or null.
 */
#include "code/brantle/weapons/WeaponMessages.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/object/ZefCore.h"

namespace WeaponMsg {
// The string is the message's name, and the variable often drops its prefix, so check the string
// before reusing a handle. The handles are not const because the functions below take them by
// non-const reference.
MessageNameHandle WeaponDelete("Weapon.Delete", MessageNameHandle::kStatic);
MessageNameHandle UtilityDelete("Utility.Delete", MessageNameHandle::kStatic);
MessageNameHandle PreSelected("Weapon.PreSelected", MessageNameHandle::kStatic);
MessageNameHandle Create("Weapon.Create", MessageNameHandle::kStatic);
MessageNameHandle JetpackDying("Jetpack.Dying", MessageNameHandle::kStatic);
MessageNameHandle NinjaRopeDying("NinjaRope.Dying", MessageNameHandle::kStatic);
MessageNameHandle ParachuteDying("Parachute.Dying", MessageNameHandle::kStatic);
MessageNameHandle TurnStarted("GameLogic.Turn.Started", MessageNameHandle::kStatic);
MessageNameHandle ResetAimingCursor("Weapon.ResetAimingCursor", MessageNameHandle::kStatic);
MessageNameHandle ActivateAccessory("Weapon.ActivateAccessory", MessageNameHandle::kStatic);
MessageNameHandle Selected("Weapon.Selected", MessageNameHandle::kStatic);
MessageNameHandle EnableGroup("Input.EnableGroup", MessageNameHandle::kStatic);
MessageNameHandle DisableGroup("Input.DisableGroup", MessageNameHandle::kStatic);
MessageNameHandle FirePressed("Input.FirePressed", MessageNameHandle::kStatic);
MessageNameHandle FireReleased("Input.FireReleased", MessageNameHandle::kStatic);
MessageNameHandle PostLaunchDelay("Weapon.PostLaunchDelay", MessageNameHandle::kStatic);
MessageNameHandle DecrementInventory("GameLogic.DecrementInventory", MessageNameHandle::kStatic);
MessageNameHandle LaunchPayload("Weapon.LaunchPayload", MessageNameHandle::kStatic);
MessageNameHandle EndTurn("Timer.EndTurn", MessageNameHandle::kStatic);
MessageNameHandle DisableWeaponChange("Weapon.DisableWeaponChange", MessageNameHandle::kStatic);
MessageNameHandle EnableWeaponChange("Weapon.EnableWeaponChange", MessageNameHandle::kStatic);
MessageNameHandle StartRetreatTimer("Timer.StartRetreatTimer", MessageNameHandle::kStatic);
MessageNameHandle Fired("Weapon.Fired", MessageNameHandle::kStatic);
MessageNameHandle AimUpPressed("Input.AimUpPressed", MessageNameHandle::kStatic);
MessageNameHandle AimUpReleased("Input.AimUpReleased", MessageNameHandle::kStatic);
MessageNameHandle AimDownPressed("Input.AimDownPressed", MessageNameHandle::kStatic);
MessageNameHandle AimDownReleased("Input.AimDownReleased", MessageNameHandle::kStatic);
MessageNameHandle AimMouse("Input.AimMouse", MessageNameHandle::kStatic);
MessageNameHandle FusePressed("Input.FusePressed", MessageNameHandle::kStatic);
MessageNameHandle Fuse1Pressed("Input.Fuse1Pressed", MessageNameHandle::kStatic);
MessageNameHandle BouncePressed("Input.BouncePressed", MessageNameHandle::kStatic);
MessageNameHandle FuseBounceChanged("Weapon.FuseBounceChanged", MessageNameHandle::kStatic);
MessageNameHandle CreateAimingCursor("Weapon.CreateAimingCursor", MessageNameHandle::kStatic);
MessageNameHandle CreateSniperCursor("Weapon.CreateSniperCursor", MessageNameHandle::kStatic);
MessageNameHandle Wield("Weapon.Wield", MessageNameHandle::kStatic);
MessageNameHandle StartFireAnim("Weapon.StartFireAnim", MessageNameHandle::kStatic);
MessageNameHandle PlayFireAnim("Weapon.PlayFireAnim", MessageNameHandle::kStatic);
MessageNameHandle EndFireAnim("Weapon.EndFireAnim", MessageNameHandle::kStatic);
MessageNameHandle GetLaunchPosition("Weapon.GetLaunchPosition", MessageNameHandle::kStatic);
MessageNameHandle LogicEntityCreated("LogicEntity.Created", MessageNameHandle::kStatic);
MessageNameHandle AboutToApplyDamage("GameLogic.AboutToApplyDamage", MessageNameHandle::kStatic);
MessageNameHandle ApplyDamage("GameLogic.ApplyDamage", MessageNameHandle::kStatic);
MessageNameHandle GunWaiting("GameLogic.GunWaiting", MessageNameHandle::kStatic);
MessageNameHandle LandNewShape("Land.NewShape", MessageNameHandle::kStatic);
MessageNameHandle GribPoison("Grib.Poison", MessageNameHandle::kStatic);
MessageNameHandle DamageImpulse("Damage.Impulse", MessageNameHandle::kStatic);
MessageNameHandle OverridePhysics("Grib.OverridePhysics", MessageNameHandle::kStatic);
MessageNameHandle FirepunchEnd("Firepunch.End", MessageNameHandle::kStatic);
MessageNameHandle FireUtilPressed("Input.FireUtilPressed", MessageNameHandle::kStatic);
MessageNameHandle FireUtilReleased("Input.FireUtilReleased", MessageNameHandle::kStatic);
MessageNameHandle ParachuteAutoOpen("Parachute.AutoOpen", MessageNameHandle::kStatic);
MessageNameHandle ParachuteKill("Parachute.Kill", MessageNameHandle::kStatic);
MessageNameHandle TurnEnded("GameLogic.Turn.Ended", MessageNameHandle::kStatic);
// A different message from EndTurn above, whose name is "Timer.EndTurn".
MessageNameHandle GameLogicEndTurn("GameLogic.EndTurn", MessageNameHandle::kStatic);
// Separate from DecrementInventory, whose name is the same without ".Id".
MessageNameHandle DecrementInventoryId("GameLogic.DecrementInventory.Id", MessageNameHandle::kStatic);
MessageNameHandle PackWield("PackAccessory.Wield", MessageNameHandle::kStatic);
MessageNameHandle PackHide("PackAccessory.Hide", MessageNameHandle::kStatic);
MessageNameHandle PackTrigger("PackAccessory.Trigger", MessageNameHandle::kStatic);
MessageNameHandle HatHide("HatAccessory.Hide", MessageNameHandle::kStatic);
MessageNameHandle HeldHide("HeldAccessory.Hide", MessageNameHandle::kStatic);
MessageNameHandle JumpPressed("Input.JumpPressed", MessageNameHandle::kStatic);
MessageNameHandle JumpBackPressed("Input.JumpBackPressed", MessageNameHandle::kStatic);
MessageNameHandle GribAntidote("Grib.Antidote", MessageNameHandle::kStatic);
MessageNameHandle GribResetAnim("Grib.ResetAnim", MessageNameHandle::kStatic);
MessageNameHandle SkipGoLaunched("SkipGo.Launched", MessageNameHandle::kStatic);
MessageNameHandle CommentTaunt("Comment.Taunt", MessageNameHandle::kStatic);
MessageNameHandle ActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);
MessageNameHandle TeamSurrender("Team.Surrender", MessageNameHandle::kStatic);
MessageNameHandle SomeInputFrom("Input.SomeInputFrom", MessageNameHandle::kStatic);
MessageNameHandle GribSelectPressed("Input.GribSelectPressed", MessageNameHandle::kStatic);
MessageNameHandle SelectNextGrib("GribManager.SelectNextGrib", MessageNameHandle::kStatic);
} // namespace WeaponMsg

void PostWeaponMessage(MessageNameHandle& name)
{
    ZNBroadcastMessage<TaskMessage>(name);
}

void PostWeaponInt(MessageNameHandle& name, int32_t value)
{
    ZNBroadcastMessage<IntMessage>(name, value);
}

// The message carries only the address as an integer. Nothing here keeps the object alive, so the
// caller must see that it lasts until the message has been handled.
void PostWeaponPointer(MessageNameHandle& name, const void* value)
{
    ZNBroadcastMessage<PointerMessage>(name, reinterpret_cast<uintptr_t>(value));
}

void SendWeaponIntToActiveGrib(MessageNameHandle& name, int32_t value)
{
    const int16_t id = name.GetId(true);
    // The test must come before the cast below, which would turn -1 into the ordinary-looking id
    // 65535.
    if (id == -1)
        return;
    // This message lives on the stack and is gone when the function returns, so the receiver must
    // not keep its address.
    IntMessage message(uint16_t(id), value);
    (void)GetWeaponWorld().SendMessageToActiveGrib(&message); // E_FAIL only means no active Grib
}

// The result is a handle for CancelRelayedWeaponMessage, or 0 when the relay did not take the
// message. Service and id are both checked before the message is allocated, so those early returns
// have nothing to free.
int32_t RelayWeaponMessage(MessageNameHandle& name, uint32_t dueTime)
{
    XMessageRelayService* relay = XMessageRelayService::Get();
    const int16_t id = name.GetId(true);
    if (relay == nullptr || id == -1)
        return 0;
    // Allocated rather than put on the stack, since a relayed message has to outlive this call.
    TaskMessage* record = ZefNewMessage<TaskMessage>(uint16_t(id));
    if (record == nullptr)
        return 0;
    const int32_t handle = relay->RelayMessage(record, dueTime);
    // A negative handle becomes 0 as well, so callers have one failure value: 7 stays 7, -1 gives
    // 0.
    return handle > 0 ? handle : 0;
}

// A caller may pass on whatever RelayWeaponMessage returned, because 0 leaves before the service
// is asked.
void CancelRelayedWeaponMessage(int32_t handle)
{
    if (handle == 0)
        return;
    if (XMessageRelayService* relay = XMessageRelayService::Get())
        (void)relay->CancelMessage(handle);
}

// A missing task manager also gives 0, so a caller cannot tell that from a clock standing at 0.
uint32_t WeaponNow()
{
    const TaskManager* manager = ZefGetTaskManager();
    return manager != nullptr ? manager->GetCurrentTime() : 0;
}

// Taking an id rather than a pointer lets a caller name a task that may already be gone: the id is
// looked up first, and an unknown task or kNoTask makes the call do nothing.
void RemoveWeaponTask(TaskId id)
{
    TaskManager* manager = ZefGetTaskManager();
    if (manager != nullptr && id != kNoTask && manager->GetTask(id) != nullptr)
        manager->RemoveTask(id);
}

// Each step runs only if the one before gave something, so an unknown class or a failed creation
// ends in null. No reference is taken on the returned task, so the caller has to hold it, as
// BuildWeapon does with a ZefPtr.
BaseTask* CreateWeaponTaskOfClass(const ZefGuid& guid)
{
    ZefCore* core = ZefGetCore();
    ZefClass* cls = core != nullptr ? core->FindClass(guid) : nullptr;
    ZefObjectBase* object = cls != nullptr ? cls->CreateInstance() : nullptr;
    BaseTask* task = dynamic_cast<BaseTask*>(object);
    // An object of another class is let go by taking one reference and dropping it again. When
    // creation failed, the object is null too and there is nothing to release.
    if (object != nullptr && task == nullptr) {
        // Not a task: let it go.
        object->AddRef();
        object->Release();
    }
    return task;
}
