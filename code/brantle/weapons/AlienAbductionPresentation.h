#pragma once
// What the alien abduction asks of its picture (the saucer's model, warp gate, beam effects, light
// and sounds). The picture is made when the abduction announces itself and hands itself to the
// abduction (AlienAbductionLogicEntity::SetPresentation); without a display there is none and the
// abduction runs alone. Main thread only.
#include "engine/runtime/math/XVector3.h"

class AlienAbductionPresentation
{
public:
    virtual void SetPosition(const XVector3& position) = 0;
    virtual void StartArrival() = 0;
    virtual void StartFailure() = 0;
    virtual void PlayBeamLoop() = 0;
    virtual void PlayHoldLoop() = 0;
    virtual void CloseBeam() = 0;
    virtual void StartLeaving() = 0;
    // Broadcasts "Camera.FollowSceneCam" with the saucer's camera node; nothing without the model.
    virtual void FollowSaucerCamera() = 0;

protected:
    ~AlienAbductionPresentation() = default;
};
