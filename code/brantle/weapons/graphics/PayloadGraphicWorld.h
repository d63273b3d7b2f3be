#pragma once
// What the payload's picture asks of the world graphics and the HUD, which are built elsewhere: a
// point light on its model, the trail it leaves, the fuse number drawn above it, and particle
// effects on its model. The world graphics install an implementation while they run; without one
// every call does nothing and answers "none", and the picture still follows its payload. Graphics
// only: nothing here reaches the match. Main thread only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class XGraphicalInstanceCore;

struct PayloadTextColour
{
    uint8_t Red, Green, Blue, Alpha;
};

class PayloadGraphicWorld
{
public:
    virtual ~PayloadGraphicWorld() = default;

    // A point light attached to the model's node (0: none); moved to another model, released.
    virtual uint32_t CreatePointLight(XGraphicalInstanceCore* /*model*/) { return 0; }
    virtual void AttachPointLight(uint32_t /*light*/, XGraphicalInstanceCore* /*model*/) {}
    virtual void ReleasePointLight(uint32_t /*light*/) {}
    virtual void SetPointLightColour(uint32_t /*light*/, float /*red*/, float /*green*/, float /*blue*/) {}
    // Puts a light at a world position (a light that follows something a little above it).
    virtual void SetPointLightPosition(uint32_t /*light*/, const XVector3& /*position*/) {}

    // A trail entity added under the parent task and started with the bitmap and length (kNoTask:
    // none); it takes a pair of world points each frame and fades out by itself once finished.
    virtual TaskId StartTrail(TaskId /*parent*/, const char* /*bitmap*/, float /*length*/) { return kNoTask; }
    virtual void AddTrailPoints(TaskId /*trail*/, const XVector3& /*first*/, const XVector3& /*second*/) {}
    virtual void FinishTrail(TaskId /*trail*/) {}

    // A text entity added under the parent task, hidden, at the scale (kNoTask: none); shown with
    // a text at a world position in a colour with an outline colour, or hidden.
    virtual TaskId CreateText(TaskId /*parent*/, float /*scale*/) { return kNoTask; }
    virtual void ShowText(TaskId /*text*/, const char* /*text*/, const XVector3& /*position*/,
                          const PayloadTextColour& /*colour*/, const PayloadTextColour& /*outline*/)
    {
    }
    virtual void HideText(TaskId /*text*/) {}

    // A particle effect created on the model at the locator, owned by the task (0: none), and
    // whether the named effect holds a collider emitter.
    virtual int32_t CreateEffectAtLocator(XGraphicalInstanceCore* /*model*/, const char* /*locator*/,
                                          const char* /*effect*/, TaskId /*owner*/, uint32_t /*emitterFlags*/)
    {
        return 0;
    }
    virtual bool EffectHasCollider(const char* /*effect*/) { return false; }
    // Ends an effect made above (0: none).
    virtual void DeleteEffect(int32_t /*effect*/) {}
};

// The installed world graphics, or one that does nothing; never null.
PayloadGraphicWorld& GetPayloadGraphicWorld();
void SetPayloadGraphicWorld(PayloadGraphicWorld* world);
