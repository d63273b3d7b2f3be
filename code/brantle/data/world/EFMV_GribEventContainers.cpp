/*
 * Supplies the implementation side of the Grib movie events, tying each record class to its base
 * class and its field list. The field lists are macros from the header, the same ones the class
 * declarations expand, so one edit to a list changes both sides together. An event with fields of
 * its own also has a comment list here, which uses the same field names and gives each a line of
 * text with its meaning and, where it matters, its unit. An event's data therefore spans two
 * places: type and values in the header, wording here.
 */
#include "code/brantle/data/world/EFMV_GribEventContainers.h"

// The base has an empty field list, so the events below carry on the numbering of
// EFMV_BaseEventContainer, where Tag, Time and Critical take 0 to 2. The emote event, for example,
// uses 3 to 7 and the look-at event just 3. A field numbered 3 added to either base would share
// its number with the first field of those events. Units also differ between events: the comment
// lists give BlendTime in seconds for an emote, listed as 0.3, but in milliseconds for stopping an
// animation, where 0.3 would be less than a thousandth of a second.
ZN_IMPLEMENT_RECORD(EFMV_GribBaseEventContainer, EFMV_BaseEventContainer, ZN_EFMV_GRIB_BASE_EVENT_FIELDS)

#define ZN_EFMV_GRIB_EMOTE_EVENT_COMMENTS(COMMENT)                                                                     \
    COMMENT(Emote, "Name of the emote")                                                                                \
    COMMENT(PermittedEyeMovement, "Eye movement allowed, in degrees")                                                  \
    COMMENT(BlendTime, "Time to blend into the emote, in seconds")                                                     \
    COMMENT(Coyness, "Coyness: how far the eyes turn away, in degrees")                                                \
    COMMENT(AllowBlink, "Whether the Grib may blink")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_GribEmoteEventContainer, ZN_EFMV_GRIB_EMOTE_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_GribEmoteEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_GRIB_EMOTE_EVENT_FIELDS)

#define ZN_EFMV_GRIB_LOOK_AT_EVENT_COMMENTS(COMMENT)                                                                   \
    COMMENT(TargetCastMember, "Cast member to look at (from 0; -1 is the camera)")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_GribLookAtEventContainer, ZN_EFMV_GRIB_LOOK_AT_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_GribLookAtEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_GRIB_LOOK_AT_EVENT_FIELDS)

#define ZN_EFMV_GRIB_GESTURE_AT_EVENT_COMMENTS(COMMENT)                                                                \
    COMMENT(TargetCastMember, "Cast member to gesture at (from 0; -1 is the camera)")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_GribGestureAtEventContainer, ZN_EFMV_GRIB_GESTURE_AT_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_GribGestureAtEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_GRIB_GESTURE_AT_EVENT_FIELDS)

#define ZN_EFMV_PLAY_ANIMATION_EVENT_COMMENTS(COMMENT) COMMENT(Animation, "Name of the animation")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_PlayAnimationEventContainer, ZN_EFMV_PLAY_ANIMATION_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_PlayAnimationEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_PLAY_ANIMATION_EVENT_FIELDS)

#define ZN_EFMV_STOP_ANIMATION_EVENT_COMMENTS(COMMENT)                                                                 \
    COMMENT(BlendTime, "Time over which the animation blends out, in milliseconds")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_StopAnimationEventContainer, ZN_EFMV_STOP_ANIMATION_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_StopAnimationEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_STOP_ANIMATION_EVENT_FIELDS)

#define ZN_EFMV_CAST_ACTOR_EVENT_COMMENTS(COMMENT) COMMENT(ActorName, "Name of the actor given this track")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_CastActorEventContainer, ZN_EFMV_CAST_ACTOR_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_CastActorEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_CAST_ACTOR_EVENT_FIELDS)

#define ZN_EFMV_TRIGGER_SPEECH_EVENT_COMMENTS(COMMENT)                                                                 \
    COMMENT(Speech, "Id of the speech")                                                                                \
    COMMENT(FullVolume, "Play at full volume, at the camera")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_TriggerSpeechEventContainer, ZN_EFMV_TRIGGER_SPEECH_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_TriggerSpeechEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_TRIGGER_SPEECH_EVENT_FIELDS)

#define ZN_EFMV_SPAWN_ACCESSORY_EVENT_COMMENTS(COMMENT)                                                                \
    COMMENT(ResourceId, "Resource id of the accessory")                                                                \
    COMMENT(AttachmentPoint, "Name of the attachment point")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_SpawnAccessoryEventContainer, ZN_EFMV_SPAWN_ACCESSORY_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_SpawnAccessoryEventContainer, EFMV_GribBaseEventContainer,
                    ZN_EFMV_SPAWN_ACCESSORY_EVENT_FIELDS)

#define ZN_EFMV_SPAWN_PARTICLE_EVENT_COMMENTS(COMMENT)                                                                 \
    COMMENT(ResourceId, "Name of the particle effect")                                                                 \
    COMMENT(AttachmentPoint, "Name of the attachment point")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_SpawnParticleEventContainer, ZN_EFMV_SPAWN_PARTICLE_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_SpawnParticleEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_SPAWN_PARTICLE_EVENT_FIELDS)

ZN_IMPLEMENT_RECORD(EFMV_ClearAccessoryEventContainer, EFMV_GribBaseEventContainer,
                    ZN_EFMV_CLEAR_ACCESSORY_EVENT_FIELDS)

#define ZN_EFMV_THREATEN_GRIB_EVENT_COMMENTS(COMMENT) COMMENT(Threatened, "Whether the actor feels threatened")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_ThreatenGribEventContainer, ZN_EFMV_THREATEN_GRIB_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_ThreatenGribEventContainer, EFMV_GribBaseEventContainer, ZN_EFMV_THREATEN_GRIB_EVENT_FIELDS)
