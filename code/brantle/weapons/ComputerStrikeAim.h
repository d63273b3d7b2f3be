#pragma once
// The computer player's airstrike aim handed to the airstrike. The point and flight direction the
// computer chose ("AIStrike.TargetPoint", "AIStrike.Direction") become the strike's target
// ("Airstrike.TargetPoint", "Payload.Target", "Airstrike.Direction", "Airstrike.HasTarget", no
// water target); the seeking ("AIStrike.SeekTarget") ends and the computer player hears that its
// command is done ("AI.GribCommandCompleted" 13), so it fires. The blimp camera does this as it
// frames the target; a program without cameras has the computer player do it itself.
#include "engine/runtime/math/XVector3.h"

// Gives back the point and direction handed over (the origin and +x where the data has none).
void HandComputerStrikeAim(XVector3* point, XVector3* direction);
