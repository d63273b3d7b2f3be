/*
 * Declares each cut-scene event as a field list and a small class derived from
 * EFMV_BaseEventContainer; the list is expanded here for the declaration and in
 * EFMV_EventContainers.cpp for the definition. The events hold data only and never point at each
 * other: they are tied together by plain values, such as the UserId shared by the start and end of
 * a particle effect, or by what came before, such as the Grib selected last. Order in a movie
 * therefore matters, since an effect or graphic has to be created before it can be animated or
 * deleted. Own fields are numbered from 3 in every event that has any.
 */
#pragma once
// The events a cut-scene fires besides the Grib events: camera moves, effects, sounds, Gribs
// entering, leaving and being selected, simulated controller input, HUD graphics, land changes
// and briefing boxes. The cut-scene player turns each into the data values and messages that
// the rest of the game already answers.
#include "code/brantle/data/world/EFMV_MovieContainer.h"

// The controller buttons and stick axes that input events name.
#define ZN_JOYPAD_ENUM_VALUES(VALUE)                                                                                   \
    VALUE(kPad_Triangle)                                                                                               \
    VALUE(kPad_Circle)                                                                                                 \
    VALUE(kPad_Cross)                                                                                                  \
    VALUE(kPad_Square)                                                                                                 \
    VALUE(kPad_L2)                                                                                                     \
    VALUE(kPad_R2)                                                                                                     \
    VALUE(kPad_L1)                                                                                                     \
    VALUE(kPad_R1)                                                                                                     \
    VALUE(kPad_Select)                                                                                                 \
    VALUE(kPad_L3)                                                                                                     \
    VALUE(kPad_R3)                                                                                                     \
    VALUE(kPad_Start)                                                                                                  \
    VALUE(kPad_DPadUp)                                                                                                 \
    VALUE(kPad_DPadRight)                                                                                              \
    VALUE(kPad_DPadDown)                                                                                               \
    VALUE(kPad_DPadLeft)                                                                                               \
    VALUE(kPad_LeftStickX)                                                                                             \
    VALUE(kPad_LeftStickY)                                                                                             \
    VALUE(kPad_RightStickX)                                                                                            \
    VALUE(kPad_RightStickY)
// The order of the list is part of the meaning: the position of a name is its value, 0 for
// kPad_Triangle up to 19 for kPad_RightStickY, and ZnJoypadDeviceNumber uses that value as a table
// index. The first 16 names are buttons and the last 4 are stick axes. Moving a name would also
// change what already stored numbers mean.
ZN_DECLARE_RECORD_ENUM(JoypadEnum, ZN_JOYPAD_ENUM_VALUES)

// The device button (for the buttons) or axis (for the stick axes) of a value; 0 for a value
// outside the enumeration, which stored data may hold.
uint32_t ZnJoypadDeviceNumber(uint32_t value);

// The camera follows a path of detail objects.
#define ZN_EFMV_PATH_CAMERA_EVENT_FIELDS(FIELD, ARRAY)                                                                 \
    FIELD(3, PositionKnotList, XString, "", "")                                                                        \
    FIELD(4, LookAtKnotList, XString, "", "")                                                                          \
    FIELD(5, LoopPosition, bool, false, false)                                                                         \
    FIELD(6, LoopLookAt, bool, false, false)                                                                           \
    FIELD(7, PositionSteps, uint32_t, 0, 0)                                                                            \
    FIELD(8, LookAtSteps, uint32_t, 0, 0)                                                                              \
    FIELD(9, PositionTension, float, 0.0f, 0.0f)                                                                       \
    FIELD(10, LookAtTension, float, 0.0f, 0.0f)                                                                        \
    FIELD(11, DrawDebugDots, bool, false, false)
// Position and look-at are two separate paths, each with its own objects, loop flag, step count
// and tension, so the camera can circle while it keeps looking along another line. With
// PositionSteps 20 and LookAtSteps 10, the camera needs 20 steps from one position point to the
// next, while its aim passes two look-at points in the same time.
class EFMV_PathCameraEventContainer : public EFMV_BaseEventContainer
{
    // The macro receives the class, its base, an identifier in GUID form and the field list. The
    // identifier differs for each class here, so a class made by copying another needs a new one.
    // Class, base and list must agree with the ZN_IMPLEMENT_RECORD line in the .cpp.
    ZN_DECLARE_RECORD(EFMV_PathCameraEventContainer, EFMV_BaseEventContainer, "{5a4eaa2f-97e1-4472-b641-4de655836f35}",
                      ZN_EFMV_PATH_CAMERA_EVENT_FIELDS)
};

// The camera cuts to a detail object.
#define ZN_EFMV_CUT_CAMERA_EVENT_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(3, Position, XString, "", "")                                                                                \
    FIELD(4, LookAt, XString, "", "")
// Holds no coordinates: both the place and the aim come from detail objects, so the shot depends
// on the land having objects with these names. Unlike the path event, each field names one object
// and not a comma-separated list.
class EFMV_CutCameraEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CutCameraEventContainer, EFMV_BaseEventContainer, "{497b42cf-bf60-4bdf-98d2-0873dceddc8e}",
                      ZN_EFMV_CUT_CAMERA_EVENT_FIELDS)
};

// The camera shakes.
#define ZN_EFMV_SHAKE_CAMERA_EVENT_FIELDS(FIELD, ARRAY)                                                                \
    FIELD(3, Duration, uint32_t, 0, 0)                                                                                 \
    FIELD(4, Magnitude, float, 0.0f, 0.0f)
// Carries neither a place nor a target, so it adds a shake without saying where the camera should
// be. Both values start at 0, and an event has to set the two of them to describe a shake.
class EFMV_ShakeCameraEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_ShakeCameraEventContainer, EFMV_BaseEventContainer, "{7aed9f3f-f580-41a0-933e-09f47c1eb877}",
                      ZN_EFMV_SHAKE_CAMERA_EVENT_FIELDS)
};

// A particle effect starts.
#define ZN_EFMV_CREATE_EMITTER_EVENT_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(3, EmitterName, XString, "", "")                                                                             \
    FIELD(4, Location, XString, "", "")                                                                                \
    FIELD(5, Locator, XString, "", "")                                                                                 \
    FIELD(6, UserId, uint32_t, 0, 0)
// UserId is the handle by which a later delete event finds this effect; the editor assigns it and
// shows it as read-only, since two effects with the same number could not be told apart. Location
// and Locator work at two levels: the first names the detail object, the second a point on that
// object.
class EFMV_CreateEmitterEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CreateEmitterEventContainer, EFMV_BaseEventContainer,
                      "{d21e2bea-fe01-4be3-8882-38a70e5ab4ce}", ZN_EFMV_CREATE_EMITTER_EVENT_FIELDS)
};

// A particle effect of this movie ends.
#define ZN_EFMV_DELETE_EMITTER_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, UserId, uint32_t, 0, 0)
// UserId has to repeat the number of the creating event: an effect created with 3 is ended by a 3
// here. Unlike in the creating event the field has no read-only hint, because here the number is a
// choice of which effect to end.
class EFMV_DeleteEmitterEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_DeleteEmitterEventContainer, EFMV_BaseEventContainer,
                      "{c325afc1-4c04-42fa-bba4-02eb38ee61a0}", ZN_EFMV_DELETE_EMITTER_EVENT_FIELDS)
};

// A commentary line is shown.
#define ZN_EFMV_COMMENT_EVENT_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(3, Comment, XString, "", "")                                                                                 \
    FIELD(4, Duration, uint32_t, 0, 0)
// The Comment field holds the id of a text and not the words shown, so the wording can change
// without touching the movie. Duration is unsigned, which leaves no negative value to stand for an
// endless comment.
class EFMV_CommentEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CommentEventContainer, EFMV_BaseEventContainer, "{c2c2be5a-928b-49db-a506-0450ceb68691}",
                      ZN_EFMV_COMMENT_EVENT_FIELDS)
};

// An explosion goes off.
#define ZN_EFMV_CREATE_EXPLOSION_EVENT_FIELDS(FIELD, ARRAY)                                                            \
    FIELD(3, Location, XString, "", "")                                                                                \
    FIELD(4, GribDamageMagnitude, float, 0.0f, 0.0f)                                                                   \
    FIELD(5, ImpulseMagnitude, float, 0.0f, 0.0f)                                                                      \
    FIELD(6, GribDamageRadius, float, 0.0f, 0.0f)                                                                      \
    FIELD(7, LandDamageRadius, float, 0.0f, 0.0f)                                                                      \
    FIELD(8, ImpulseRadius, float, 0.0f, 0.0f)                                                                         \
    FIELD(9, ParticleEffect, XString, "", "")                                                                          \
    FIELD(10, ImpulseOffset, float, -40.0f, -40.0f)
// Damage to Gribs, the push and the loss of land are set separately, so an explosion can throw
// Gribs without hurting them or hurt them without digging a hole. Damage and push each have a
// strength and a radius, land has a radius alone. ImpulseOffset is the one number that does not
// start at 0: with its default of -40, an explosion at height 100 pushes from height 60, so a Grib
// standing at the explosion is driven upwards.
class EFMV_CreateExplosionEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CreateExplosionEventContainer, EFMV_BaseEventContainer,
                      "{7d653c39-2c7d-4a37-abcc-8a61e2bc2f1e}", ZN_EFMV_CREATE_EXPLOSION_EVENT_FIELDS)
};

// A Grib appears with the details of a data value.
#define ZN_EFMV_SPAWN_GRIB_EVENT_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(3, GribId, uint32_t, 0, 0)                                                                                   \
    FIELD(4, DataId, XString, "", "")
// GribId is a slot number counted from 0, so 3 means the fourth slot. The Grib's details are not
// in the event; DataId names the entry in the data bank that holds them, and that entry has to
// exist when the event fires.
class EFMV_SpawnGribEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_SpawnGribEventContainer, EFMV_BaseEventContainer, "{fc12f4b6-98eb-4eca-a971-13e031b21c75}",
                      ZN_EFMV_SPAWN_GRIB_EVENT_FIELDS)
};

// A Grib leaves the match.
#define ZN_EFMV_UNSPAWN_GRIB_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, GribId, uint32_t, 0, 0)
// Needs the slot number alone, the same one the spawn event used, because the details play no part
// in removing a Grib.
class EFMV_UnspawnGribEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_UnspawnGribEventContainer, EFMV_BaseEventContainer, "{f5c93e45-a6ba-4593-b6a2-480af002eb0b}",
                      ZN_EFMV_UNSPAWN_GRIB_EVENT_FIELDS)
};

// The water level changes.
#define ZN_EFMV_RAISE_WATER_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, Delta, int32_t, 0, 0)
// Delta is a change and not a target level: two events with 10 raise the water by 20 in all. It is
// signed, unlike the counts and durations of the other events.
class EFMV_RaiseWaterEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_RaiseWaterEventContainer, EFMV_BaseEventContainer, "{da1acd4d-d2a9-428b-baea-8feaec9d3b04}",
                      ZN_EFMV_RAISE_WATER_EVENT_FIELDS)
};

// A sound effect plays.
#define ZN_EFMV_TRIGGER_SOUND_EFFECT_EVENT_FIELDS(FIELD, ARRAY)                                                        \
    FIELD(3, EffectName, XString, "", "")                                                                              \
    FIELD(4, Location, XString, "", "")                                                                                \
    FIELD(5, Looping, bool, false, false)
// A looping sound lasts until the movie ends, and no event declared here stops it sooner. A sound
// meant to end earlier therefore should not be marked as looping.
class EFMV_TriggerSoundEffectEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_TriggerSoundEffectEventContainer, EFMV_BaseEventContainer,
                      "{14c97073-7c33-4b32-b67f-fade8eb6e13c}", ZN_EFMV_TRIGGER_SOUND_EFFECT_EVENT_FIELDS)
};

// The older briefing box; nothing plays it.
#define ZN_EFMV_CREATE_BRIEFING_BOX_EVENT_FIELDS(FIELD, ARRAY) ARRAY(3, MessageId, XString)
// MessageId is the one ARRAY field among these events: it holds any number of ids, and its row
// gives a number, name and type but no default values. The box event at the end of the header
// takes a single TextId instead.
class EFMV_CreateBriefingBoxEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CreateBriefingBoxEventContainer, EFMV_BaseEventContainer,
                      "{08f27b68-4716-44a4-8922-c6b12ee51536}", ZN_EFMV_CREATE_BRIEFING_BOX_EVENT_FIELDS)
};

// Pauses the game while a briefing dialog is on screen, until it is confirmed.
#define ZN_EFMV_STOP_EVENT_FIELDS(FIELD, ARRAY)
// The field list is empty but still has to be defined, because the record macros take a list as an
// argument; it simply expands to nothing. The event does not open a dialog itself, so it belongs
// after the event that opens the briefing box it waits for.
class EFMV_StopEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_StopEventContainer, EFMV_BaseEventContainer, "{581abbe3-26ed-40d3-8e14-c3f2278fdc2f}",
                      ZN_EFMV_STOP_EVENT_FIELDS)
};

// Selects the Grib the controller moves.
#define ZN_EFMV_SELECT_GRIB_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, GribId, uint32_t, 0, 0)
// Sets the Grib that later events rely on: weapon selection and simulated controller input carry
// no GribId of their own. It has to come before them whenever they are meant for another Grib than
// the current one.
class EFMV_SelectGribEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_SelectGribEventContainer, EFMV_BaseEventContainer, "{53923686-5b42-4344-bcea-47c5ecca251e}",
                      ZN_EFMV_SELECT_GRIB_EVENT_FIELDS)
};

// The current Grib selects a weapon.
#define ZN_EFMV_SELECT_WEAPON_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, WeaponId, uint32_t, 0, 0)
// The weapon is stored as a number, where a crate stores its contents as text, so renumbering the
// weapons would change what existing movies select. The event names no Grib; a select Grib event
// placed before it decides who gets the weapon.
class EFMV_SelectWeaponEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_SelectWeaponEventContainer, EFMV_BaseEventContainer,
                      "{fb687292-e5f5-474e-a909-a08e2270f84c}", ZN_EFMV_SELECT_WEAPON_EVENT_FIELDS)
};

// The cut-scene borders come on.
#define ZN_EFMV_CREATE_BORDERS_EVENT_FIELDS(FIELD, ARRAY)
// Has no fields, so the look of the borders cannot be set from a movie.
class EFMV_CreateBordersEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CreateBordersEventContainer, EFMV_BaseEventContainer,
                      "{7f4f778f-aa06-4352-986a-336ecd158c4e}", ZN_EFMV_CREATE_BORDERS_EVENT_FIELDS)
};

// The cut-scene borders go.
#define ZN_EFMV_DELETE_BORDERS_EVENT_FIELDS(FIELD, ARRAY)
// Needs no id to say which borders it means, as the creating event gives none.
class EFMV_DeleteBordersEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_DeleteBordersEventContainer, EFMV_BaseEventContainer,
                      "{c3c0225f-d46f-4d67-8e92-3689a5788e9e}", ZN_EFMV_DELETE_BORDERS_EVENT_FIELDS)
};

// A controller button is pressed or released.
#define ZN_EFMV_JOYPAD_BUTTON_EVENT_FIELDS(FIELD, ARRAY)                                                               \
    FIELD(3, Button, JoypadEnum, kPad_Cross, kPad_Cross)                                                               \
    FIELD(4, IsPressed, bool, false, false)
// Press and release are two separate events, so a simulated tap needs one with IsPressed true and
// a later one with false; an event left at its defaults is a release of kPad_Cross. The
// enumeration also contains the stick axes, but only its first 16 values make sense here:
// kPad_RightStickX would turn into device number 2, which among buttons is kPad_Triangle.
class EFMV_JoypadButtonEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_JoypadButtonEventContainer, EFMV_BaseEventContainer,
                      "{7153b7a8-178e-4893-aad3-53905bc68cf3}", ZN_EFMV_JOYPAD_BUTTON_EVENT_FIELDS)
};

// A controller stick moves.
#define ZN_EFMV_JOYPAD_STICK_EVENT_FIELDS(FIELD, ARRAY)                                                                \
    FIELD(3, AxisName, JoypadEnum, kPad_LeftStickX, kPad_LeftStickX)                                                   \
    FIELD(4, Value, float, 0.0f, 0.0f)
// AxisName shares its type with the button event, but only the four stick values fit, since the
// device number it turns into is read as an axis. kPad_RightStickY for example gives axis 5. The
// field is a plain float, so keeping Value between -1 and +1 is up to whoever writes the event.
class EFMV_JoypadStickEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_JoypadStickEventContainer, EFMV_BaseEventContainer, "{b884b1a1-797c-4927-bce5-8d1708c99b89}",
                      ZN_EFMV_JOYPAD_STICK_EVENT_FIELDS)
};

// A graphic of the movie appears on the HUD.
#define ZN_EFMV_CREATE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS(FIELD, ARRAY)                                                   \
    FIELD(3, X, float, 0.0f, 0.0f)                                                                                     \
    FIELD(4, Y, float, 0.0f, 0.0f)                                                                                     \
    FIELD(5, GraphicName, XString, "", "")
// X and Y give the centre and not a corner: a graphic 100 units wide at X 200 reaches from 150 to
// 250. The event gives the graphic no id, so the animate and delete events below can only mean the
// graphic of the movie.
class EFMV_CreateCustomHudGraphicEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CreateCustomHudGraphicEventContainer, EFMV_BaseEventContainer,
                      "{a1a7b9ac-bc14-4aad-b14f-b284f7151ffb}", ZN_EFMV_CREATE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS)
};

// The HUD graphic of the movie animates.
#define ZN_EFMV_ANIMATE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS(FIELD, ARRAY)                                                  \
    FIELD(3, AnimName, XString, "", "")                                                                                \
    FIELD(4, Loop, bool, false, false)                                                                                 \
    FIELD(5, QueueAtEnd, bool, false, false)
// Does not name a graphic, so the create event has to come first. QueueAtEnd decides between two
// animations in a row: with true the second waits for the first to finish, with false it cuts the
// first off.
class EFMV_AnimateCustomHudGraphicEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_AnimateCustomHudGraphicEventContainer, EFMV_BaseEventContainer,
                      "{4c6a47ec-630c-4d34-bbbd-eaa48c45b164}", ZN_EFMV_ANIMATE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS)
};

// Detail objects animate.
#define ZN_EFMV_ANIMATE_DETAIL_EVENT_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(3, FourCC, XString, "", "")                                                                                  \
    FIELD(4, AnimName, XString, "", "")
// Picks its targets by a four-character code and not by the name of one object, so a single event
// can animate several detail objects at once. The code is kept as text.
class EFMV_AnimateDetailEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_AnimateDetailEventContainer, EFMV_BaseEventContainer,
                      "{aa91e300-d4a7-43b2-8c66-eb5114fb8dab}", ZN_EFMV_ANIMATE_DETAIL_EVENT_FIELDS)
};

// The HUD graphic of the movie goes.
#define ZN_EFMV_DELETE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS(FIELD, ARRAY)
// Empty like the border events, because the graphic of the movie is the only one it can mean.
// Animate events for that graphic belong before it.
class EFMV_DeleteCustomHudGraphicEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_DeleteCustomHudGraphicEventContainer, EFMV_BaseEventContainer,
                      "{e6784f28-66a9-47d9-8f3b-8044dea56605}", ZN_EFMV_DELETE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS)
};

// A point light of the land changes colour.
#define ZN_EFMV_SET_POINT_LIGHT_COLOR_EVENT_FIELDS(FIELD, ARRAY)                                                       \
    FIELD(3, Code, XString, "", "")                                                                                    \
    FIELD(4, Red, int32_t, 0, 0)                                                                                       \
    FIELD(5, Green, int32_t, 0, 0)                                                                                     \
    FIELD(6, Blue, int32_t, 0, 0)
// The three components are set together, and one that is not filled in is 0 and not the light's
// present value. To change only the red of a light, the event still has to repeat its green and
// blue.
class EFMV_SetPointLightColorEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_SetPointLightColorEventContainer, EFMV_BaseEventContainer,
                      "{1acb397e-2a77-41a5-857c-85ec8459c4c1}", ZN_EFMV_SET_POINT_LIGHT_COLOR_EVENT_FIELDS)
};

// A land frame is cleared.
#define ZN_EFMV_DELETE_LANDFRAME_EVENT_FIELDS(FIELD, ARRAY) FIELD(3, Code, XString, "", "")
// Code here names a land frame, whereas the field of the same name in the point light event names
// a light. Nothing in this header brings a cleared frame back.
class EFMV_DeleteLandframeEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_DeleteLandframeEventContainer, EFMV_BaseEventContainer,
                      "{096bb929-d39f-43e2-b33a-fa43abab0d98}", ZN_EFMV_DELETE_LANDFRAME_EVENT_FIELDS)
};

// A briefing box opens.
#define ZN_EFMV_CREATE_ZNBRIEFING_BOX_EVENT_FIELDS(FIELD, ARRAY)                                                       \
    FIELD(3, Type, XString, "", "")                                                                                    \
    FIELD(4, TextId, XString, "", "")                                                                                  \
    FIELD(5, Image, XString, "", "")
// Type chooses among three kinds of box by name, so it has to be spelled exactly as in the field's
// description. TextId and Image are ids as well, not the content itself; an Image written as an id
// followed by ":2" shows frame 2 of that image. The box does not hold up the game by itself: a
// stop event after it does the waiting until the player confirms.
class EFMV_CreateZNBriefingBoxEventContainer : public EFMV_BaseEventContainer
{
    ZN_DECLARE_RECORD(EFMV_CreateZNBriefingBoxEventContainer, EFMV_BaseEventContainer,
                      "{aef7b58b-4353-4881-88ef-25fb2c279f02}", ZN_EFMV_CREATE_ZNBRIEFING_BOX_EVENT_FIELDS)
};
