#pragma once
// The Grib events of a movie: each acts on the cast member whose number is the index of its
// track (the track names its actor first with a cast event, unless the scene was started with a
// ready cast). The Grib scene player applies them, for acting scenes and for cut-scenes alike.
#include "code/brantle/data/world/EFMV_MovieContainer.h"

// An event addressed to the cast member of its track.
#define ZN_EFMV_GRIB_BASE_EVENT_FIELDS(FIELD, ARRAY)
class EFMV_GribBaseEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_GribBaseEventContainer, EFMV_BaseEventContainer, "{f3018e72-7a9d-4ebe-9448-c5a76b7d407d}",
                      ZN_EFMV_GRIB_BASE_EVENT_FIELDS)
};

// The actor shows an emote.
#define ZN_EFMV_GRIB_EMOTE_EVENT_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(3, Emote, XString, "", "")                                                                                   \
    FIELD(4, PermittedEyeMovement, float, 0.0f, 0.0f)                                                                  \
    FIELD(5, BlendTime, float, 0.3f, 0.3f)                                                                             \
    FIELD(6, Coyness, float, 0.0f, 0.0f)                                                                               \
    FIELD(7, AllowBlink, bool, true, true)
class EFMV_GribEmoteEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_GribEmoteEventContainer, EFMV_GribBaseEventContainer,
                      "{5374b83d-2da8-4a79-a3ab-c9755abed7f1}", ZN_EFMV_GRIB_EMOTE_EVENT_FIELDS)
};

// The actor looks at a cast member or the camera.
#define ZN_EFMV_GRIB_LOOK_AT_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, TargetCastMember, int8_t, 0, 0)
class EFMV_GribLookAtEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_GribLookAtEventContainer, EFMV_GribBaseEventContainer,
                      "{72dd7488-bab0-42d7-a9a6-62f672e76dce}", ZN_EFMV_GRIB_LOOK_AT_EVENT_FIELDS)
};

// The actor gestures at a cast member or the camera.
#define ZN_EFMV_GRIB_GESTURE_AT_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, TargetCastMember, int8_t, 0, 0)
class EFMV_GribGestureAtEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_GribGestureAtEventContainer, EFMV_GribBaseEventContainer,
                      "{4d0f64a9-5e54-4210-85f4-7a792daa8f3b}", ZN_EFMV_GRIB_GESTURE_AT_EVENT_FIELDS)
};

// The actor plays an animation.
#define ZN_EFMV_PLAY_ANIMATION_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, Animation, XString, "", "")
class EFMV_PlayAnimationEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_PlayAnimationEventContainer, EFMV_GribBaseEventContainer,
                      "{5b60e54e-10fc-4aff-9720-29df3fbb30d7}", ZN_EFMV_PLAY_ANIMATION_EVENT_FIELDS)
};

// The actor stops its animation.
#define ZN_EFMV_STOP_ANIMATION_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, BlendTime, float, 0.0f, 0.0f)
class EFMV_StopAnimationEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_StopAnimationEventContainer, EFMV_GribBaseEventContainer,
                      "{cdc3cb77-eaf2-499b-be64-022746df1797}", ZN_EFMV_STOP_ANIMATION_EVENT_FIELDS)
};

// Names the actor of its track.
#define ZN_EFMV_CAST_ACTOR_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, ActorName, XString, "", "")
class EFMV_CastActorEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CastActorEventContainer, EFMV_GribBaseEventContainer,
                      "{c502d0df-e37c-41cc-a2c2-3e50b2b479ea}", ZN_EFMV_CAST_ACTOR_EVENT_FIELDS)
};

// The actor speaks.
#define ZN_EFMV_TRIGGER_SPEECH_EVENT_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(3, Speech, XString, "", "")                                                                                  \
    FIELD(4, FullVolume, bool, false, false)
class EFMV_TriggerSpeechEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_TriggerSpeechEventContainer, EFMV_GribBaseEventContainer,
                      "{022f37ef-955c-4750-b494-8665ed182f72}", ZN_EFMV_TRIGGER_SPEECH_EVENT_FIELDS)
};

// The actor puts on an accessory.
#define ZN_EFMV_SPAWN_ACCESSORY_EVENT_FIELDS(FIELD, ARRAY)                                                             \
    FIELD(3, ResourceId, XString, "", "")                                                                              \
    FIELD(4, AttachmentPoint, XString, "", "")
class EFMV_SpawnAccessoryEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_SpawnAccessoryEventContainer, EFMV_GribBaseEventContainer,
                      "{75d7cd93-e273-4253-9f92-957fcc8e46ad}", ZN_EFMV_SPAWN_ACCESSORY_EVENT_FIELDS)
};

// A particle effect starts on the actor.
#define ZN_EFMV_SPAWN_PARTICLE_EVENT_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(3, ResourceId, XString, "", "")                                                                              \
    FIELD(4, AttachmentPoint, XString, "", "")
class EFMV_SpawnParticleEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_SpawnParticleEventContainer, EFMV_GribBaseEventContainer,
                      "{b43f95b4-92a6-4b09-8f4b-cd3569a70bb8}", ZN_EFMV_SPAWN_PARTICLE_EVENT_FIELDS)
};

// The actor takes its accessory off.
#define ZN_EFMV_CLEAR_ACCESSORY_EVENT_FIELDS(FIELD, ARRAY)
class EFMV_ClearAccessoryEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_ClearAccessoryEventContainer, EFMV_GribBaseEventContainer,
                      "{9aa59378-c138-4320-b790-8350d4818cf1}", ZN_EFMV_CLEAR_ACCESSORY_EVENT_FIELDS)
};

// The actor feels threatened, or no longer does.
#define ZN_EFMV_THREATEN_GRIB_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, Threatened, bool, false, false)
class EFMV_ThreatenGribEventContainer : public EFMV_GribBaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_ThreatenGribEventContainer, EFMV_GribBaseEventContainer,
                      "{12992931-84a0-4b3b-bdb5-873af44d0e3b}", ZN_EFMV_THREATEN_GRIB_EVENT_FIELDS)
};
