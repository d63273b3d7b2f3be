// The cut-scene records: the movie, its tracks and every event kind against their field tables,
// with the editor's hints beside the comments; a movie stored in a bank and read back in both
// encodings, and stored movies that break the rules the players rely on (wrong classes where
// tracks and events belong, classes no program registers) loaded without harm.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"
#include "tests/code/brantle/data/world/EfmvRecordClasses.h"

#include "code/brantle/data/world/EFMV_EventContainers.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "code/brantle/data/world/EFMV_MovieContainer.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Describes the cut-scene movie, track and event classes field by field and offers the table to
// other checks through EfmvRecordClasses. Event classes share three leading fields, so their lists
// are joined from a common piece and an own piece and kept in a deque for the table to refer to.
// The tests then look at the editor hints, at the joypad numbers, and at whole movies, which
// EfmvBankTest saves with one data manager and loads with another. A movie refers to tracks and a
// track to events through reference arrays, and the last test puts wrong classes into those
// arrays.
const ExpectedField kBaseEventFields[] = {
    {0, "Tag", "String", "", "", "Name of this event"},
    {1, "Time", "Uint32", "0", "0", "Time the event fires, in milliseconds from the start of the movie"},
    {2, "Critical", "Boolean", "false", "false", "Fire this event even when the movie is skipped"},
};
const ExpectedField kTrackFields[] = {
    {0, "Tag", "String", "", ""},
    {1, "Event", "Array:Container", "[]", "[]"},
};
// Movie and track are not events: they derive from XContainer directly and have no Time or
// Critical. Their lists are therefore complete as written and go into the table without passing
// through Class, which would put the event fields in front.
const ExpectedField kMovieFields[] = {
    {0, "Tag", "String", "", ""},
    {1, "Track", "Array:Container", "[]", "[]"},
};

// Own rows of an event start at 3, after Tag, Time and Critical. BlendTime is in seconds here,
// with 0.3 as default, while the field of the same name in the stop-animation event is in
// milliseconds.
const ExpectedField kGribEmoteEventOwn[] = {
    {3, "Emote", "String", "", "", "Name of the emote"},
    {4, "PermittedEyeMovement", "Float32", "0", "0", "Eye movement allowed, in degrees"},
    {5, "BlendTime", "Float32", "0.3", "0.3", "Time to blend into the emote, in seconds"},
    {6, "Coyness", "Float32", "0", "0", "Coyness: how far the eyes turn away, in degrees"},
    {7, "AllowBlink", "Boolean", "true", "true", "Whether the Grib may blink"},
};
// Int8 and not an unsigned type, since -1 stands for the camera. The default 0 is the first cast
// member, so an event left unfilled still names a target.
const ExpectedField kGribLookAtEventOwn[] = {
    {3, "TargetCastMember", "Int8", "0", "0", "Cast member to look at (from 0; -1 is the camera)"},
};
const ExpectedField kGribGestureAtEventOwn[] = {
    {3, "TargetCastMember", "Int8", "0", "0", "Cast member to gesture at (from 0; -1 is the camera)"},
};
const ExpectedField kPlayAnimationEventOwn[] = {
    {3, "Animation", "String", "", "", "Name of the animation"},
};
const ExpectedField kStopAnimationEventOwn[] = {
    {3, "BlendTime", "Float32", "0", "0", "Time over which the animation blends out, in milliseconds"},
};
const ExpectedField kCastActorEventOwn[] = {
    {3, "ActorName", "String", "", "", "Name of the actor given this track"},
};
const ExpectedField kTriggerSpeechEventOwn[] = {
    {3, "Speech", "String", "", "", "Id of the speech"},
    {4, "FullVolume", "Boolean", "false", "false", "Play at full volume, at the camera"},
};
const ExpectedField kSpawnAccessoryEventOwn[] = {
    {3, "ResourceId", "String", "", "", "Resource id of the accessory"},
    {4, "AttachmentPoint", "String", "", "", "Name of the attachment point"},
};
const ExpectedField kSpawnParticleEventOwn[] = {
    {3, "ResourceId", "String", "", "", "Name of the particle effect"},
    {4, "AttachmentPoint", "String", "", "", "Name of the attachment point"},
};
const ExpectedField kThreatenGribEventOwn[] = {
    {3, "Threatened", "Boolean", "false", "false", "Whether the actor feels threatened"},
};
// Each knot list is one string with commas between the names, not an array of strings, so a name
// cannot itself contain a comma. Position and look-at each have their own list, loop flag, step
// count and tension.
const ExpectedField kPathCameraEventOwn[] = {
    {3, "PositionKnotList", "String", "", "", "Detail objects the camera moves through, separated by commas"},
    {4, "LookAtKnotList", "String", "", "", "Detail objects the camera looks at, separated by commas"},
    {5, "LoopPosition", "Boolean", "false", "false", "Loop the position path"},
    {6, "LoopLookAt", "Boolean", "false", "false", "Loop the look-at path"},
    {7, "PositionSteps", "Uint32", "0", "0", "Steps between two position points (fewer is faster)"},
    {8, "LookAtSteps", "Uint32", "0", "0", "Steps between two look-at points (fewer is faster)"},
    {9, "PositionTension", "Float32", "0", "0", "Tightness of the position curve"},
    {10, "LookAtTension", "Float32", "0", "0", "Tightness of the look-at curve"},
    {11, "DrawDebugDots", "Boolean", "false", "false", "Leave a trail of dots in the editor"},
};
const ExpectedField kCutCameraEventOwn[] = {
    {3, "Position", "String", "", "", "Detail object where the camera is placed"},
    {4, "LookAt", "String", "", "", "Detail object the camera looks at"},
};
const ExpectedField kShakeCameraEventOwn[] = {
    {3, "Duration", "Uint32", "0", "0", "How long to shake"},
    {4, "Magnitude", "Float32", "0", "0", "How strongly to shake"},
};
const ExpectedField kCreateEmitterEventOwn[] = {
    {3, "EmitterName", "String", "", "", "Name of the particle emitter"},
    {4, "Location", "String", "", "", "Detail object where the effect is placed"},
    {5, "Locator", "String", "", "", "Locator on the detail object to attach to (blank: none)"},
    {6, "UserId", "Uint32", "0", "0", "Identifier of this effect, given by the editor"},
};
// Has to carry the number that the creating event holds in its own UserId, which is index 6 there
// and 3 here; no other own field connects the two events.
const ExpectedField kDeleteEmitterEventOwn[] = {
    {3, "UserId", "Uint32", "0", "0", "Identifier given by the creating event"},
};
const ExpectedField kCommentEventOwn[] = {
    {3, "Comment", "String", "", "", "Id of the comment text"},
    {4, "Duration", "Uint32", "0", "0", "How long the comment is shown"},
};
// ImpulseOffset is the one field here that does not start at zero or empty. Being negative, it
// puts the push centre below the explosion: for an explosion at height 100 the default gives 100 -
// 40 = 60.
const ExpectedField kCreateExplosionEventOwn[] = {
    {3, "Location", "String", "", "", "Detail object where the explosion happens"},
    {4, "GribDamageMagnitude", "Float32", "0", "0", "Damage a Grib takes"},
    {5, "ImpulseMagnitude", "Float32", "0", "0", "Force of the push"},
    {6, "GribDamageRadius", "Float32", "0", "0", "Safe distance from the Grib damage"},
    {7, "LandDamageRadius", "Float32", "0", "0", "Size of the land destroyed"},
    {8, "ImpulseRadius", "Float32", "0", "0", "Safe distance from the push"},
    {9, "ParticleEffect", "String", "", "", "Particle effect to use instead of the default one (blank: the default)"},
    {10, "ImpulseOffset", "Float32", "-40.0", "-40.0",
     "Height of the push centre above the explosion (negative: below)"},
};
const ExpectedField kSpawnGribEventOwn[] = {
    {3, "GribId", "Uint32", "0", "0", "Grib slot (from 0)"},
    {4, "DataId", "String", "", "", "Name of the Grib details in the data bank"},
};
const ExpectedField kUnspawnGribEventOwn[] = {
    {3, "GribId", "Uint32", "0", "0", "Grib slot (from 0)"},
};
const ExpectedField kRaiseWaterEventOwn[] = {
    {3, "Delta", "Int32", "0", "0", "How much the water rises"},
};
const ExpectedField kTriggerSoundEffectEventOwn[] = {
    {3, "EffectName", "String", "", "", "Id of the sound effect"},
    {4, "Location", "String", "", "", "Detail object the sound comes from"},
    {5, "Looping", "Boolean", "false", "false", "A looping sound, stopped when the movie ends"},
};
// An array of strings, so one event can carry several ids. An event left as made has an empty
// list, not a list with one blank id.
const ExpectedField kCreateBriefingBoxEventOwn[] = {
    {3, "MessageId", "Array:String", "[]", "[]", "List of the message ids to display"},
};
const ExpectedField kSelectGribEventOwn[] = {
    {3, "GribId", "Uint32", "0", "0", "The Grib that answers the controller"},
};
const ExpectedField kSelectWeaponEventOwn[] = {
    {3, "WeaponId", "Uint32", "0", "0", "Weapon the current Grib selects"},
};
// An event left as made releases the cross button, because the defaults are kPad_Cross and false.
// A press has to be asked for through IsPressed.
const ExpectedField kJoypadButtonEventOwn[] = {
    {3, "Button", "Enum", "kPad_Cross", "kPad_Cross", "Button"},
    {4, "IsPressed", "Boolean", "false", "false", "Press (true) or release (false)"},
};
const ExpectedField kJoypadStickEventOwn[] = {
    {3, "AxisName", "Enum", "kPad_LeftStickX", "kPad_LeftStickX", "Stick axis"},
    {4, "Value", "Float32", "0", "0", "Stick position from -1 to +1"},
};
const ExpectedField kCreateCustomHudGraphicEventOwn[] = {
    {3, "X", "Float32", "0", "0", "X of the centre"},
    {4, "Y", "Float32", "0", "0", "Y of the centre"},
    {5, "GraphicName", "String", "", "", "Name of the graphical resource"},
};
const ExpectedField kAnimateCustomHudGraphicEventOwn[] = {
    {3, "AnimName", "String", "", "", "Name of the animation"},
    {4, "Loop", "Boolean", "false", "false", "Loop the animation"},
    {5, "QueueAtEnd", "Boolean", "false", "false", "Queue after the running animations (false: stop them first)"},
};
const ExpectedField kAnimateDetailEventOwn[] = {
    {3, "FourCC", "String", "", "", "Four-character code of the detail objects"},
    {4, "AnimName", "String", "", "", "Name of the animation"},
};
const ExpectedField kSetPointLightColorEventOwn[] = {
    {3, "Code", "String", "", "", "Code name of the point light"},
    {4, "Red", "Int32", "0", "0", "Red component"},
    {5, "Green", "Int32", "0", "0", "Green component"},
    {6, "Blue", "Int32", "0", "0", "Blue component"},
};
const ExpectedField kDeleteLandframeEventOwn[] = {
    {3, "Code", "String", "", "", "Code name of the land frame to clear"},
};
// The kind of box is given by name in a String field, not as an enumeration, so a check of
// enumeration ranges does not cover a misspelt kind.
const ExpectedField kCreateZNBriefingBoxEventOwn[] = {
    {3, "Type", "String", "", "",
     "Kind of box: ZNFEP.InGameBriefTop, ZNFEP.InGameBriefMiddle or ZNFEP.InGameBriefBottom"},
    {4, "TextId", "String", "", "", "Id of the text to display"},
    {5, "Image", "String", "", "", "Id of the image to display (':n' appended selects frame n)"},
};

// The field chains live as long as the program.
std::deque<std::vector<ExpectedField>> sEfmvChains;

// Builds the table entry of an event class. Own rows must start at 3, since the three base rows go
// in front; an empty piece gives a class with just those three. Each call adds a chain to
// sEfmvChains, and a deque keeps its elements in place when more are pushed at the end, so entries
// made earlier still refer to valid chains.
ExpectedClass Class(const char* name, const char* guid, XContainerClass* cls, XContainerClass* parent,
                    std::span<const ExpectedField> own)
{
    sEfmvChains.push_back(JoinFields({kBaseEventFields, own}));
    return ExpectedClass{name, guid, cls, parent, sEfmvChains.back()};
}

// Builds the table on the first call and returns the same vector afterwards, so the chains are
// added once. The first call must come after this file's globals are set up, because Class pushes
// into sEfmvChains; a call while another file's globals are being initialized could find the deque
// not yet constructed.
const std::vector<ExpectedClass>& EfmvClasses()
{
    // Events for a Grib's track name EFMV_GribBaseEventContainer as parent, the others the base
    // event itself. The Grib base adds no field, so own rows start at 3 on both branches. A new
    // event class needs an entry here for the table's users to see it.
    static const std::vector<ExpectedClass> classes = {
        {"EFMV_MovieContainer", "{3f3cb912-0af9-40d8-97de-995479746ddd}", EFMV_MovieContainer::StaticClass(),
         &XContainer::sClass, kMovieFields},
        {"EFMV_TrackContainer", "{7c00266b-f84f-4a1a-b155-09fb46b4c583}", EFMV_TrackContainer::StaticClass(),
         &XContainer::sClass, kTrackFields},
        Class("EFMV_BaseEventContainer", "{55eb8b41-9172-4a15-92d0-792701337f39}",
              EFMV_BaseEventContainer::StaticClass(), &XContainer::sClass, {}),
        Class("EFMV_GribBaseEventContainer", "{f3018e72-7a9d-4ebe-9448-c5a76b7d407d}",
              EFMV_GribBaseEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), {}),
        Class("EFMV_GribEmoteEventContainer", "{5374b83d-2da8-4a79-a3ab-c9755abed7f1}",
              EFMV_GribEmoteEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kGribEmoteEventOwn),
        Class("EFMV_GribLookAtEventContainer", "{72dd7488-bab0-42d7-a9a6-62f672e76dce}",
              EFMV_GribLookAtEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kGribLookAtEventOwn),
        Class("EFMV_GribGestureAtEventContainer", "{4d0f64a9-5e54-4210-85f4-7a792daa8f3b}",
              EFMV_GribGestureAtEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kGribGestureAtEventOwn),
        Class("EFMV_PlayAnimationEventContainer", "{5b60e54e-10fc-4aff-9720-29df3fbb30d7}",
              EFMV_PlayAnimationEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kPlayAnimationEventOwn),
        Class("EFMV_StopAnimationEventContainer", "{cdc3cb77-eaf2-499b-be64-022746df1797}",
              EFMV_StopAnimationEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kStopAnimationEventOwn),
        Class("EFMV_CastActorEventContainer", "{c502d0df-e37c-41cc-a2c2-3e50b2b479ea}",
              EFMV_CastActorEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kCastActorEventOwn),
        Class("EFMV_TriggerSpeechEventContainer", "{022f37ef-955c-4750-b494-8665ed182f72}",
              EFMV_TriggerSpeechEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kTriggerSpeechEventOwn),
        Class("EFMV_SpawnAccessoryEventContainer", "{75d7cd93-e273-4253-9f92-957fcc8e46ad}",
              EFMV_SpawnAccessoryEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kSpawnAccessoryEventOwn),
        Class("EFMV_SpawnParticleEventContainer", "{b43f95b4-92a6-4b09-8f4b-cd3569a70bb8}",
              EFMV_SpawnParticleEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kSpawnParticleEventOwn),
        Class("EFMV_ClearAccessoryEventContainer", "{9aa59378-c138-4320-b790-8350d4818cf1}",
              EFMV_ClearAccessoryEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(), {}),
        Class("EFMV_ThreatenGribEventContainer", "{12992931-84a0-4b3b-bdb5-873af44d0e3b}",
              EFMV_ThreatenGribEventContainer::StaticClass(), EFMV_GribBaseEventContainer::StaticClass(),
              kThreatenGribEventOwn),
        Class("EFMV_PathCameraEventContainer", "{5a4eaa2f-97e1-4472-b641-4de655836f35}",
              EFMV_PathCameraEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kPathCameraEventOwn),
        Class("EFMV_CutCameraEventContainer", "{497b42cf-bf60-4bdf-98d2-0873dceddc8e}",
              EFMV_CutCameraEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), kCutCameraEventOwn),
        Class("EFMV_ShakeCameraEventContainer", "{7aed9f3f-f580-41a0-933e-09f47c1eb877}",
              EFMV_ShakeCameraEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kShakeCameraEventOwn),
        Class("EFMV_CreateEmitterEventContainer", "{d21e2bea-fe01-4be3-8882-38a70e5ab4ce}",
              EFMV_CreateEmitterEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kCreateEmitterEventOwn),
        Class("EFMV_DeleteEmitterEventContainer", "{c325afc1-4c04-42fa-bba4-02eb38ee61a0}",
              EFMV_DeleteEmitterEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kDeleteEmitterEventOwn),
        Class("EFMV_CommentEventContainer", "{c2c2be5a-928b-49db-a506-0450ceb68691}",
              EFMV_CommentEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), kCommentEventOwn),
        Class("EFMV_CreateExplosionEventContainer", "{7d653c39-2c7d-4a37-abcc-8a61e2bc2f1e}",
              EFMV_CreateExplosionEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kCreateExplosionEventOwn),
        Class("EFMV_SpawnGribEventContainer", "{fc12f4b6-98eb-4eca-a971-13e031b21c75}",
              EFMV_SpawnGribEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), kSpawnGribEventOwn),
        Class("EFMV_UnspawnGribEventContainer", "{f5c93e45-a6ba-4593-b6a2-480af002eb0b}",
              EFMV_UnspawnGribEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kUnspawnGribEventOwn),
        Class("EFMV_RaiseWaterEventContainer", "{da1acd4d-d2a9-428b-baea-8feaec9d3b04}",
              EFMV_RaiseWaterEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kRaiseWaterEventOwn),
        Class("EFMV_TriggerSoundEffectEventContainer", "{14c97073-7c33-4b32-b67f-fade8eb6e13c}",
              EFMV_TriggerSoundEffectEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kTriggerSoundEffectEventOwn),
        Class("EFMV_CreateBriefingBoxEventContainer", "{08f27b68-4716-44a4-8922-c6b12ee51536}",
              EFMV_CreateBriefingBoxEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kCreateBriefingBoxEventOwn),
        Class("EFMV_StopEventContainer", "{581abbe3-26ed-40d3-8e14-c3f2278fdc2f}",
              EFMV_StopEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), {}),
        Class("EFMV_SelectGribEventContainer", "{53923686-5b42-4344-bcea-47c5ecca251e}",
              EFMV_SelectGribEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kSelectGribEventOwn),
        Class("EFMV_SelectWeaponEventContainer", "{fb687292-e5f5-474e-a909-a08e2270f84c}",
              EFMV_SelectWeaponEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kSelectWeaponEventOwn),
        Class("EFMV_CreateBordersEventContainer", "{7f4f778f-aa06-4352-986a-336ecd158c4e}",
              EFMV_CreateBordersEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), {}),
        Class("EFMV_DeleteBordersEventContainer", "{c3c0225f-d46f-4d67-8e92-3689a5788e9e}",
              EFMV_DeleteBordersEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), {}),
        Class("EFMV_JoypadButtonEventContainer", "{7153b7a8-178e-4893-aad3-53905bc68cf3}",
              EFMV_JoypadButtonEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kJoypadButtonEventOwn),
        Class("EFMV_JoypadStickEventContainer", "{b884b1a1-797c-4927-bce5-8d1708c99b89}",
              EFMV_JoypadStickEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kJoypadStickEventOwn),
        Class("EFMV_CreateCustomHudGraphicEventContainer", "{a1a7b9ac-bc14-4aad-b14f-b284f7151ffb}",
              EFMV_CreateCustomHudGraphicEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kCreateCustomHudGraphicEventOwn),
        Class("EFMV_AnimateCustomHudGraphicEventContainer", "{4c6a47ec-630c-4d34-bbbd-eaa48c45b164}",
              EFMV_AnimateCustomHudGraphicEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kAnimateCustomHudGraphicEventOwn),
        Class("EFMV_AnimateDetailEventContainer", "{aa91e300-d4a7-43b2-8c66-eb5114fb8dab}",
              EFMV_AnimateDetailEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kAnimateDetailEventOwn),
        Class("EFMV_DeleteCustomHudGraphicEventContainer", "{e6784f28-66a9-47d9-8f3b-8044dea56605}",
              EFMV_DeleteCustomHudGraphicEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(), {}),
        Class("EFMV_SetPointLightColorEventContainer", "{1acb397e-2a77-41a5-857c-85ec8459c4c1}",
              EFMV_SetPointLightColorEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kSetPointLightColorEventOwn),
        Class("EFMV_DeleteLandframeEventContainer", "{096bb929-d39f-43e2-b33a-fa43abab0d98}",
              EFMV_DeleteLandframeEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kDeleteLandframeEventOwn),
        Class("EFMV_CreateZNBriefingBoxEventContainer", "{aef7b58b-4353-4881-88ef-25fb2c279f02}",
              EFMV_CreateZNBriefingBoxEventContainer::StaticClass(), EFMV_BaseEventContainer::StaticClass(),
              kCreateZNBriefingBoxEventOwn),
    };
    return classes;
}

// A new record of class T appended to a reference array, returned for filling.
template <class T, class Array> T* AddNew(Array& array)
{
    ZefPtr<T> record = NewRecord<T>();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(array.Append(record.Get()), S_OK);
    // The local pointer lets go of the record on return, so the array's own reference is what
    // keeps it alive. The returned pointer is good as long as the record stays in the array, and
    // callers do not release it.
    return record.Get();
}

struct EditorHint
{
    XContainerClass* Class;
    const char* Field;
    const char* Key;
    // Three cases: null means the key must be missing, an empty string means it must be present
    // without text, and other text must match.
    const char* Value;
};

TEST(EfmvRecords, EditorHintsStandBesideTheComments)
{
    // The two knot lists name several detail objects and carry "list" as the text of their hint;
    // the fields that name a single object have the same hint with empty text.
    const EditorHint hints[] = {
        {EFMV_PathCameraEventContainer::StaticClass(), "PositionKnotList", "detailobject", "list"},
        {EFMV_PathCameraEventContainer::StaticClass(), "LookAtKnotList", "detailobject", "list"},
        {EFMV_CutCameraEventContainer::StaticClass(), "Position", "detailobject", ""},
        {EFMV_CutCameraEventContainer::StaticClass(), "LookAt", "detailobject", ""},
        {EFMV_CreateEmitterEventContainer::StaticClass(), "Location", "detailobject", ""},
        {EFMV_CreateExplosionEventContainer::StaticClass(), "Location", "detailobject", ""},
        {EFMV_TriggerSoundEffectEventContainer::StaticClass(), "Location", "detailobject", ""},
        {EFMV_CreateEmitterEventContainer::StaticClass(), "EmitterName", "emitter", ""},
        {EFMV_CreateEmitterEventContainer::StaticClass(), "UserId", "readonly", ""},
        // A field without a hint has its comment only.
        {EFMV_CreateEmitterEventContainer::StaticClass(), "Locator", "detailobject", nullptr},
        {EFMV_PathCameraEventContainer::StaticClass(), "LoopPosition", "detailobject", nullptr},
    };
    for (const EditorHint& h : hints) {
        // Without an instance FindField could run on a class whose fields are not there yet. The
        // record has no other use and is released at the end of the turn.
        ZefPtr<XContainer> instance(static_cast<XContainer*>(h.Class->CreateInstance())); // builds the schema
        const XField* field = h.Class->FindField(h.Field);
        ASSERT_NE(field, nullptr) << h.Field;
        EXPECT_NE(field->FindMetadata("comment"), nullptr) << h.Field;
        const char* value = static_cast<const char*>(field->FindMetadata(h.Key));
        // Absence is tested apart from emptiness. EXPECT_STREQ treats null and an empty string as
        // different, so a row with an empty value fails when the hint is missing altogether.
        if (h.Value == nullptr)
            EXPECT_EQ(value, nullptr) << h.Class->GetName() << "." << h.Field;
        else
            EXPECT_STREQ(value, h.Value) << h.Class->GetName() << "." << h.Field;
    }
}

TEST(EfmvRecords, JoypadValuesNameTheirDeviceButtonOrAxis)
{
    // Each pair is a joypad value and its device number. Buttons run from 0 to 15 and axes use 0,
    // 1, 2 and 5, so one number can mean either: kPad_Cross and kPad_LeftStickX both give 0, and
    // the caller has to know which kind it asked about. The last two inputs have no name and give
    // 0 as well, so 0 cannot be read as a sign of failure.
    const uint32_t expected[][2] = {{kPad_Triangle, 2},    {kPad_Circle, 1},      {kPad_Cross, 0},
                                    {kPad_Square, 3},      {kPad_L2, 4},          {kPad_R2, 5},
                                    {kPad_L1, 6},          {kPad_R1, 7},          {kPad_Select, 8},
                                    {kPad_L3, 9},          {kPad_R3, 10},         {kPad_Start, 11},
                                    {kPad_DPadUp, 12},     {kPad_DPadRight, 13},  {kPad_DPadDown, 14},
                                    {kPad_DPadLeft, 15},   {kPad_LeftStickX, 0},  {kPad_LeftStickY, 1},
                                    {kPad_RightStickX, 2}, {kPad_RightStickY, 5}, {20, 0},
                                    {0xffffffffu, 0}};
    for (const auto& row : expected)
        EXPECT_EQ(ZnJoypadDeviceNumber(row[0]), row[1]) << row[0];
}

// Gives the movie tests a round trip through a bank file in the encoding of the current run.
// Failed EXPECT lines in the helper are reported but do not stop the calling test, which has to
// check the returned pointer itself.
class EfmvBankTest : public ::testing::TestWithParam<Encoding>
{
protected:
    // Stores the movie as "Movie" and reads it back (null when the bank did not load).
    ZefPtr<XContainer> StoreAndLoad(EFMV_MovieContainer* movie)
    {
        // Saving and loading use separate managers, so what comes back must have been read from
        // the file and cannot be the object that was added.
        ZefPtr<XDataResourceManager> source = MakeDataManager();
        EXPECT_EQ(source->AddResource(XString("Movie"), movie, 5, 0), S_OK);
        // The extension and the flag come from the same parameter and serve both the save and the
        // load, so the name and the format of the file agree.
        const std::string path = m_Folder.Path(std::string("Movie") + GetParam().Extension);
        EXPECT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);
        EXPECT_EQ(source->Reset(), S_OK);
        ZefPtr<XDataResourceManager> loaded = MakeDataManager();
        ZefPtr<XContainer> result;
        XContainer* read = nullptr;
        // A load that fails gives null without a test failure, because for the movies with wrong
        // classes a refusal is a permitted outcome. GetContainer is called only after a successful
        // load.
        if (ZefSucceeded(loaded->LoadBank(path.c_str(), 5, GetParam().Flag)) &&
            ZefSucceeded(loaded->GetContainer(XString("Movie"), &read)))
            result = ZefPtr<XContainer>(read);
        // Comes after the result has taken hold of the record, which has to outlive the manager's
        // contents. It runs after a failed load too.
        EXPECT_EQ(loaded->Reset(), S_OK);
        return result;
    }

    BankFolder m_Folder;
};

// Fills three tracks with three, three and no events, using many values that differ from the
// defaults so that lost fields show up. Events must come back in the order they were added, not
// sorted by time: the second track has the times 0, 1000 and 0, which sorting would reorder.
TEST_P(EfmvBankTest, MovieComesBackWithItsTracksAndEventsInOrder)
{
    ZefPtr<EFMV_MovieContainer> movie = NewRecord<EFMV_MovieContainer>();
    movie->SetTag(XString("Intro"));
    EFMV_TrackContainer* actor = AddNew<EFMV_TrackContainer>(movie->m_Track);
    actor->SetTag(XString("Professor"));
    AddNew<EFMV_CastActorEventContainer>(actor->m_Event)->SetActorName(XString("Professor"));
    auto* look = AddNew<EFMV_GribLookAtEventContainer>(actor->m_Event);
    look->SetTime(250);
    // Checks the sign as well: -1 would come back as 255 if the byte were read as unsigned.
    look->SetTargetCastMember(-1);
    auto* emote = AddNew<EFMV_GribEmoteEventContainer>(actor->m_Event);
    // Above the signed 32-bit limit of 2147483647; read as signed it would come back as
    // -294967296.
    emote->SetTime(4000000000u);
    emote->SetCritical(true);
    emote->SetEmote(XString("Smug"));
    EFMV_TrackContainer* scene = AddNew<EFMV_TrackContainer>(movie->m_Track);
    auto* path = AddNew<EFMV_PathCameraEventContainer>(scene->m_Event);
    path->SetPositionKnotList(XString("CAM1,CAM2,CAM3"));
    path->SetPositionTension(0.5f);
    auto* pad = AddNew<EFMV_JoypadButtonEventContainer>(scene->m_Event);
    pad->SetTime(1000);
    // Neither the button nor the pressed state is a default, so an event rebuilt from its defaults
    // would not match.
    pad->SetButton(kPad_Start);
    pad->SetIsPressed(true);
    auto* box = AddNew<EFMV_CreateBriefingBoxEventContainer>(scene->m_Event);
    XString* ids = box->m_MessageId.Edit(2);
    ids[0] = XString("Brief.One");
    ids[1] = XString("Brief.Two");
    AddNew<EFMV_TrackContainer>(movie->m_Track); // a track without events

    ZefPtr<XContainer> back = StoreAndLoad(movie.Get());
    ASSERT_NE(back.Get(), nullptr);
    // The cast below is unchecked, so the class has to be confirmed first.
    ASSERT_EQ(back->GetClass(), EFMV_MovieContainer::StaticClass());
    auto* read = static_cast<EFMV_MovieContainer*>(back.Get());
    // Three, not two: the track without events must not be dropped. The count is asserted because
    // the lines below index into the array.
    ASSERT_EQ(read->m_Track.GetCount(), 3u);
    // Covers the first two tracks; the third has no events and is checked by its count. The array
    // gives events as pointers to a common type, so their actual class has to be asked for to see
    // that each came back as the right kind.
    const XContainerClass* expected[2][3] = {
        {EFMV_CastActorEventContainer::StaticClass(), EFMV_GribLookAtEventContainer::StaticClass(),
         EFMV_GribEmoteEventContainer::StaticClass()},
        {EFMV_PathCameraEventContainer::StaticClass(), EFMV_JoypadButtonEventContainer::StaticClass(),
         EFMV_CreateBriefingBoxEventContainer::StaticClass()}};
    for (uint32_t t = 0; t < 2; ++t) {
        ASSERT_EQ(read->m_Track[t]->m_Event.GetCount(), 3u);
        for (uint32_t e = 0; e < 3; ++e)
            EXPECT_EQ(read->m_Track[t]->m_Event[e]->GetClass(), expected[t][e]) << t << "," << e;
    }
    EXPECT_EQ(read->m_Track[2]->m_Event.GetCount(), 0u);
    // Covers the fields not named here. The two checks after it use literal values, so they do not
    // depend on how SameRecord compares.
    EXPECT_TRUE(SameRecord(movie.Get(), read));
    EXPECT_EQ(static_cast<EFMV_GribLookAtEventContainer*>(read->m_Track[0]->m_Event[1])->GetTargetCastMember(), -1);
    EXPECT_EQ(read->m_Track[0]->m_Event[2]->GetTime(), 4000000000u);
}

// Whether every track of the movie read back is none or a track, and every event none or an event.
::testing::AssertionResult HoldsOnlyTracksAndEvents(XContainer* record)
{
    // The argument must be a movie, as nothing checks the cast; the test passes what was loaded
    // under the name of a stored movie.
    auto* movie = static_cast<EFMV_MovieContainer*>(record);
    for (uint32_t t = 0; t < movie->m_Track.GetCount(); ++t) {
        // The array's element type promises a track, but another class may be behind the pointer.
        // Until the class is known, nothing beyond the common base, such as GetClass, may be used
        // on it.
        EFMV_TrackContainer* track = movie->m_Track[t];
        if (track == nullptr)
            continue;
        // Asks for the exact class, so a class derived from the track would fail as well. Events
        // are tested with IsDerivedFrom, because the many kinds of event all derive from the base
        // event.
        if (track->GetClass() != EFMV_TrackContainer::StaticClass())
            return ::testing::AssertionFailure() << "track " << t << " is a " << track->GetClass()->GetName();
        // Reached only for a real track, since m_Event means nothing in another class. Null
        // entries pass, as they are what the reader may leave in place of a wrong record.
        for (uint32_t e = 0; e < track->m_Event.GetCount(); ++e)
            if (track->m_Event[e] != nullptr &&
                !track->m_Event[e]->GetClass()->IsDerivedFrom(EFMV_BaseEventContainer::StaticClass()))
                return ::testing::AssertionFailure()
                       << "event " << e << " of track " << t << " is a " << track->m_Event[e]->GetClass()->GetName();
    }
    return ::testing::AssertionSuccess();
}

// Three turns: a flag record among the tracks, a movie among the events, and the track among its
// own events. Either answer of the reader passes, so the test is about what must not happen: a
// record handed out as a track or an event when it is neither.
TEST_P(EfmvBankTest, OtherClassesWhereTracksOrEventsBelongNeverReachThePlayers)
{
    // A record of another class as a track, a movie or a track (here the track itself, a cycle)
    // as an event: the reader refuses the bank, or reads none in its place, with a log line.
    for (int strange = 0; strange < 3; ++strange) {
        ZefPtr<EFMV_MovieContainer> movie = NewRecord<EFMV_MovieContainer>();
        ZefPtr<FlagDataContainer> flag = NewRecord<FlagDataContainer>();
        ZefPtr<EFMV_MovieContainer> inner = NewRecord<EFMV_MovieContainer>();
        EFMV_TrackContainer* track = AddNew<EFMV_TrackContainer>(movie->m_Track);
        // Takes event index 0, so a stranger added to this track lands at index 1.
        AddNew<EFMV_StopEventContainer>(track->m_Event)->SetTime(10);
        XContainer* stranger = strange == 0   ? static_cast<XContainer*>(flag.Get())
                               : strange == 1 ? static_cast<XContainer*>(inner.Get())
                                              : static_cast<XContainer*>(track);
        // Appends through the raw slot with a plain XContainer pointer, so the element type of the
        // array does not stand in the way. In turn 0 the slot is the movie's track array, where
        // the flag record becomes track 1; otherwise it is the track's event array.
        ASSERT_EQ(MField::AppendRef(strange == 0 ? movie->m_Track.GetSlot() : track->m_Event.GetSlot(), stranger),
                  S_OK);
        ZefPtr<XContainer> back = StoreAndLoad(movie.Get());
        if (strange != 0) {
            // Has to wait until the bank is written, or there would be nothing strange in it. In
            // the last turn the track refers to itself, and with counted references it would not
            // be freed while that entry stays. For the inner movie the removal just drops the
            // entry.
            EXPECT_EQ(track->m_Event.Remove(1), S_OK); // unties the cycle
        }
        // A refused bank gives null and passes without a further check. The turn number in the
        // message tells which stranger got through.
        if (back.Get() != nullptr) {
            EXPECT_TRUE(HoldsOnlyTracksAndEvents(back.Get())) << strange;
        }
    }
}

// The prefix may be the same as in the weapon tests, since the fixture's name is also part of the
// full test name.
INSTANTIATE_TEST_SUITE_P(Encodings, EfmvBankTest, ::testing::ValuesIn(kEncodings), EncodingName);

} // namespace

// Stands outside the unnamed namespace so that other source files can link to it. The span stays
// valid until the program ends, because the vector behind it is a function-local static that does
// not change once built.
std::span<const ExpectedClass> EfmvRecordClasses()
{
    return EfmvClasses();
}
