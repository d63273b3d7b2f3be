#pragma once
// What the arrows over a Grib share: where the world camera sees a point, how far it is, and the
// drawing of one arrow picture whose tip stands at a place of the arrows' space (480 units reach
// the screen's edge) and which points down, turned with the place. Graphics only.
#include "code/brantle/hud/HudBarPicture.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <array>

class BaseTask;
class GribDataContainer;

// The player's inputs that make an arrow over the Grib give way: fire, aim, turn, first person.
using HudGribArrowInputs = std::array<MessageInterestHolder, 6>;
// Registers the task's interest in those inputs; one whose name is unknown stays empty (that
// input then leaves the arrow alone).
void HudRegisterGribArrowInputs(BaseTask* task, HudGribArrowInputs* inputs);
// Whether the message is one of those inputs.
bool HudIsGribArrowInput(const TaskMessage* message, const HudGribArrowInputs& inputs);

// Where an arrow stands for a point the world camera sees at (x, y) with depth d: X and Y in
// units of which 480 is the screen's edge, its turn, and whether the point is on screen.
struct HudArrowPlace
{
    float x = 0.0f, y = 0.0f, z = 500.0f;
    float turn = 0.0f;
    bool on = true;
};

// Whether the Grib stands ready for its player: its animation state says so (10), or, while no
// logic has chosen a state for it (0), it is on its feet.
bool HudGribStandsReady(const GribDataContainer& grib);
// The point in the world camera's projected space (x, y and depth), lifted first by up units up
// the view; false without a world camera.
bool HudGribArrowProject(const XVector3& point, float up, XVector3* projected);
// The squared distance from the world camera's eye; false without a world camera.
bool HudGribArrowCameraDistanceSquared(const XVector3& point, float* distanceSquared);
// Draws the arrow: its tip at the place, a picture 24 x 48 units at scale 1.
void HudDrawGribArrow(HudBarPicture& arrow, const HudArrowPlace& place, float scale);
