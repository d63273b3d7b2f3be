#pragma once
// The queue operations the plans use: each creates one action into the think machine's action
// list (which owns it), appends it to the turn entity's queue and traces it.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class AIAction;

void QueueSetWeapon(int32_t weapon);
void QueueSetLaunchVelocity(const XVector3& velocity);
void QueueSetWeaponTarget(const XVector3& point);
void QueueSetStrikeDirection(const XVector3& direction);
void QueueSetGribOrientation(const XVector3& point);
void QueueSetAimAngle(float radians);
void QueueFireWeapon(int32_t holdMs, int32_t positionCheck);
void QueueSetWeaponFuse(float fuse);
// A path action made by the path following (kind SetMove), ending at the point: the Grib will
// stand there when it acts. The queue takes the action over.
void QueuePath(AIAction* path, const XVector3& lastPoint);
void QueuePathWithMoveDelay(AIAction* path, const XVector3& lastPoint, bool withDelay);
void QueueDelay(int32_t ms);
void QueueSetCamera(const char* name);
void QueueStrafeTowards(int32_t grib, float speed);
void QueueDetonateWhenGoingAwayFrom(const XVector3& point);
void QueueGribSelect(int32_t grib);
void QueueSendSomeInput();
void QueueSendFireWeaponDirect();
void QueueMoveForwardTillInMeleeRange(const XVector3& point);
void QueueWaitForSuperAirstrikeReady();
void QueueRethink();
