#pragma once
// The messages the weapons handle and post, by name, and posting them in one call. A post that
// cannot be built (the name is not registered, no registration service) does nothing. Main
// thread only.
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class BaseTask;
class TaskMessage;

namespace WeaponMsg {
extern MessageNameHandle WeaponDelete;
extern MessageNameHandle UtilityDelete;
extern MessageNameHandle PreSelected;
extern MessageNameHandle Create;
extern MessageNameHandle JetpackDying;
extern MessageNameHandle NinjaRopeDying;
extern MessageNameHandle ParachuteDying;
extern MessageNameHandle TurnStarted;
extern MessageNameHandle ResetAimingCursor;
extern MessageNameHandle ActivateAccessory;
extern MessageNameHandle Selected;
extern MessageNameHandle EnableGroup;
extern MessageNameHandle DisableGroup;
extern MessageNameHandle FirePressed;
extern MessageNameHandle FireReleased;
extern MessageNameHandle PostLaunchDelay;
extern MessageNameHandle DecrementInventory;
extern MessageNameHandle LaunchPayload;
extern MessageNameHandle EndTurn;
extern MessageNameHandle DisableWeaponChange;
extern MessageNameHandle EnableWeaponChange;
extern MessageNameHandle StartRetreatTimer;
extern MessageNameHandle Fired;
extern MessageNameHandle AimUpPressed;
extern MessageNameHandle AimUpReleased;
extern MessageNameHandle AimDownPressed;
extern MessageNameHandle AimDownReleased;
extern MessageNameHandle AimMouse;
extern MessageNameHandle FusePressed;
extern MessageNameHandle Fuse1Pressed;
extern MessageNameHandle BouncePressed;
extern MessageNameHandle FuseBounceChanged;
extern MessageNameHandle CreateAimingCursor;
extern MessageNameHandle CreateSniperCursor;
extern MessageNameHandle Wield;
extern MessageNameHandle StartFireAnim;
extern MessageNameHandle PlayFireAnim;
extern MessageNameHandle EndFireAnim;
extern MessageNameHandle GetLaunchPosition;
extern MessageNameHandle LogicEntityCreated;
extern MessageNameHandle AboutToApplyDamage;
extern MessageNameHandle ApplyDamage;
extern MessageNameHandle GunWaiting;
extern MessageNameHandle LandNewShape;
extern MessageNameHandle GribPoison;
extern MessageNameHandle DamageImpulse;
extern MessageNameHandle OverridePhysics;
extern MessageNameHandle FirepunchEnd;
extern MessageNameHandle FireUtilPressed;
extern MessageNameHandle FireUtilReleased;
extern MessageNameHandle ParachuteAutoOpen;
extern MessageNameHandle ParachuteKill;
extern MessageNameHandle TurnEnded;
extern MessageNameHandle GameLogicEndTurn;
extern MessageNameHandle DecrementInventoryId;
extern MessageNameHandle PackWield;
extern MessageNameHandle PackHide;
extern MessageNameHandle PackTrigger;
extern MessageNameHandle HatHide;
extern MessageNameHandle HeldHide;
extern MessageNameHandle JumpPressed;
extern MessageNameHandle JumpBackPressed;
extern MessageNameHandle GribAntidote;
extern MessageNameHandle GribResetAnim;
extern MessageNameHandle SkipGoLaunched;
extern MessageNameHandle CommentTaunt;
extern MessageNameHandle ActingTrigger;
extern MessageNameHandle TeamSurrender;
extern MessageNameHandle SomeInputFrom;
extern MessageNameHandle GribSelectPressed;
extern MessageNameHandle SelectNextGrib;
} // namespace WeaponMsg

// Broadcasts a plain record, an IntMessage, a PointerMessage of the name.
void PostWeaponMessage(MessageNameHandle& name);
void PostWeaponInt(MessageNameHandle& name, int32_t value);
void PostWeaponPointer(MessageNameHandle& name, const void* value);
// Hands an IntMessage of the name to the active Grib's own handler (nothing without one).
void SendWeaponIntToActiveGrib(MessageNameHandle& name, int32_t value);
// Relays a plain record of the name for broadcast at the task-manager time; the relay handle,
// or 0 when it could not be queued (no relay service, the name unknown, the relay full).
int32_t RelayWeaponMessage(MessageNameHandle& name, uint32_t dueTime);
// Drops a pending relayed message (0 does nothing).
void CancelRelayedWeaponMessage(int32_t handle);
// The task manager's current logic time (0 without one).
uint32_t WeaponNow();
// Removes the task (and its children) from the task manager, if it is there.
void RemoveWeaponTask(TaskId id);
// A new task of the registered class (not yet referenced, as the core makes it); null, without
// the core's report, while no class has the GUID or the class makes no task.
BaseTask* CreateWeaponTaskOfClass(const ZefGuid& guid);
