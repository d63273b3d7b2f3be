/*
 * Supplies the defining half of the cut-scene event records, and turns the joypad values that
 * input events store into device numbers. An event with fields first gets a list of descriptions,
 * with editor hints where a field names something to pick, and then its record definition, which
 * expands the field list from the header. Events without fields get the definition alone. The
 * joypad lookup stands apart from the records: it depends on nothing but its argument and a
 * constant table, whose order must follow the enumeration in the header.
 */
#include "code/brantle/data/world/EFMV_EventContainers.h"

// Expands the same value list as the declaration in the header, so a name added there reaches both
// places by itself. The table in ZnJoypadDeviceNumber does not follow by itself: it is indexed by
// the position of the value in that list, so an entry inserted in the middle needs a table entry
// at the same place, or each later button and axis would turn into its neighbour's number.
ZN_IMPLEMENT_RECORD_ENUM(JoypadEnum, ZN_JOYPAD_ENUM_VALUES)

uint32_t ZnJoypadDeviceNumber(uint32_t value)
{
    // Buttons 0 to 15, then the four axes; the right stick's vertical axis is device axis 5.
    static constexpr uint8_t kDeviceNumbers[] = {2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 5};
    // The entries are single bytes, so sizeof gives their count, 20, and the last valid value is
    // 19. For example kPad_Triangle is value 0 and gives button 2, kPad_Cross is value 2 and gives
    // button 0, and kPad_RightStickY is value 19 and gives axis 5. The parameter is unsigned, so a
    // negative number converted to it becomes very large and also ends at 0. That 0 is the number
    // of kPad_Cross and kPad_LeftStickX too, so a caller cannot recognise a bad value from the
    // result.
    return value < sizeof kDeviceNumbers ? kDeviceNumbers[value] : 0;
}

// The list takes the names of two macros and applies one of them to each field: COMMENT passes a
// field and its description, HINTED adds the kind of thing the field names and an extra word. Here
// "list" marks the two fields that hold several detail objects in one string, where the
// single-object fields of later events pass an empty word. The field names must be spelled as in
// the header's list. The backslashes join the rows into one line, so a // comment inside would
// swallow the rows after it.
#define ZN_EFMV_PATH_CAMERA_EVENT_METADATA(COMMENT, HINTED)                                                            \
    HINTED(PositionKnotList, "Detail objects the camera moves through, separated by commas", "detailobject", "list")   \
    HINTED(LookAtKnotList, "Detail objects the camera looks at, separated by commas", "detailobject", "list")          \
    COMMENT(LoopPosition, "Loop the position path")                                                                    \
    COMMENT(LoopLookAt, "Loop the look-at path")                                                                       \
    COMMENT(PositionSteps, "Steps between two position points (fewer is faster)")                                      \
    COMMENT(LookAtSteps, "Steps between two look-at points (fewer is faster)")                                         \
    COMMENT(PositionTension, "Tightness of the position curve")                                                        \
    COMMENT(LookAtTension, "Tightness of the look-at curve")                                                           \
    COMMENT(DrawDebugDots, "Leave a trail of dots in the editor")
// This pair is the pattern for the events below: descriptions first, then the record.
// ZN_IMPLEMENT_RECORD_METADATA goes with a list that takes both COMMENT and HINTED,
// ZN_IMPLEMENT_RECORD_COMMENTS with a list that takes COMMENT alone. The two are not
// interchangeable, because a macro has to be called with as many arguments as it has parameters.
// So giving the first hint to an event that has only comments means changing its list's parameters
// and the macro that uses it together. The four events with empty field lists have no descriptions
// and use ZN_IMPLEMENT_RECORD alone.
ZN_IMPLEMENT_RECORD_METADATA(EFMV_PathCameraEventContainer, ZN_EFMV_PATH_CAMERA_EVENT_METADATA)
ZN_IMPLEMENT_RECORD(EFMV_PathCameraEventContainer, EFMV_BaseEventContainer, ZN_EFMV_PATH_CAMERA_EVENT_FIELDS)

#define ZN_EFMV_CUT_CAMERA_EVENT_METADATA(COMMENT, HINTED)                                                             \
    HINTED(Position, "Detail object where the camera is placed", "detailobject", "")                                   \
    HINTED(LookAt, "Detail object the camera looks at", "detailobject", "")
ZN_IMPLEMENT_RECORD_METADATA(EFMV_CutCameraEventContainer, ZN_EFMV_CUT_CAMERA_EVENT_METADATA)
ZN_IMPLEMENT_RECORD(EFMV_CutCameraEventContainer, EFMV_BaseEventContainer, ZN_EFMV_CUT_CAMERA_EVENT_FIELDS)

#define ZN_EFMV_SHAKE_CAMERA_EVENT_COMMENTS(COMMENT)                                                                   \
    COMMENT(Duration, "How long to shake")                                                                             \
    COMMENT(Magnitude, "How strongly to shake")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_ShakeCameraEventContainer, ZN_EFMV_SHAKE_CAMERA_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_ShakeCameraEventContainer, EFMV_BaseEventContainer, ZN_EFMV_SHAKE_CAMERA_EVENT_FIELDS)

#define ZN_EFMV_CREATE_EMITTER_EVENT_METADATA(COMMENT, HINTED)                                                         \
    HINTED(EmitterName, "Name of the particle emitter", "emitter", "")                                                 \
    HINTED(Location, "Detail object where the effect is placed", "detailobject", "")                                   \
    COMMENT(Locator, "Locator on the detail object to attach to (blank: none)")                                        \
    HINTED(UserId, "Identifier of this effect, given by the editor", "readonly", "")
ZN_IMPLEMENT_RECORD_METADATA(EFMV_CreateEmitterEventContainer, ZN_EFMV_CREATE_EMITTER_EVENT_METADATA)
ZN_IMPLEMENT_RECORD(EFMV_CreateEmitterEventContainer, EFMV_BaseEventContainer, ZN_EFMV_CREATE_EMITTER_EVENT_FIELDS)

#define ZN_EFMV_DELETE_EMITTER_EVENT_COMMENTS(COMMENT) COMMENT(UserId, "Identifier given by the creating event")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_DeleteEmitterEventContainer, ZN_EFMV_DELETE_EMITTER_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_DeleteEmitterEventContainer, EFMV_BaseEventContainer, ZN_EFMV_DELETE_EMITTER_EVENT_FIELDS)

#define ZN_EFMV_COMMENT_EVENT_COMMENTS(COMMENT)                                                                        \
    COMMENT(Comment, "Id of the comment text")                                                                         \
    COMMENT(Duration, "How long the comment is shown")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_CommentEventContainer, ZN_EFMV_COMMENT_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_CommentEventContainer, EFMV_BaseEventContainer, ZN_EFMV_COMMENT_EVENT_FIELDS)

#define ZN_EFMV_CREATE_EXPLOSION_EVENT_METADATA(COMMENT, HINTED)                                                       \
    HINTED(Location, "Detail object where the explosion happens", "detailobject", "")                                  \
    COMMENT(GribDamageMagnitude, "Damage a Grib takes")                                                                \
    COMMENT(ImpulseMagnitude, "Force of the push")                                                                     \
    COMMENT(GribDamageRadius, "Safe distance from the Grib damage")                                                    \
    COMMENT(LandDamageRadius, "Size of the land destroyed")                                                            \
    COMMENT(ImpulseRadius, "Safe distance from the push")                                                              \
    COMMENT(ParticleEffect, "Particle effect to use instead of the default one (blank: the default)")                  \
    COMMENT(ImpulseOffset, "Height of the push centre above the explosion (negative: below)")
ZN_IMPLEMENT_RECORD_METADATA(EFMV_CreateExplosionEventContainer, ZN_EFMV_CREATE_EXPLOSION_EVENT_METADATA)
ZN_IMPLEMENT_RECORD(EFMV_CreateExplosionEventContainer, EFMV_BaseEventContainer, ZN_EFMV_CREATE_EXPLOSION_EVENT_FIELDS)

#define ZN_EFMV_SPAWN_GRIB_EVENT_COMMENTS(COMMENT)                                                                     \
    COMMENT(GribId, "Grib slot (from 0)")                                                                              \
    COMMENT(DataId, "Name of the Grib details in the data bank")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_SpawnGribEventContainer, ZN_EFMV_SPAWN_GRIB_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_SpawnGribEventContainer, EFMV_BaseEventContainer, ZN_EFMV_SPAWN_GRIB_EVENT_FIELDS)

#define ZN_EFMV_UNSPAWN_GRIB_EVENT_COMMENTS(COMMENT) COMMENT(GribId, "Grib slot (from 0)")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_UnspawnGribEventContainer, ZN_EFMV_UNSPAWN_GRIB_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_UnspawnGribEventContainer, EFMV_BaseEventContainer, ZN_EFMV_UNSPAWN_GRIB_EVENT_FIELDS)

#define ZN_EFMV_RAISE_WATER_EVENT_COMMENTS(COMMENT) COMMENT(Delta, "How much the water rises")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_RaiseWaterEventContainer, ZN_EFMV_RAISE_WATER_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_RaiseWaterEventContainer, EFMV_BaseEventContainer, ZN_EFMV_RAISE_WATER_EVENT_FIELDS)

#define ZN_EFMV_TRIGGER_SOUND_EFFECT_EVENT_METADATA(COMMENT, HINTED)                                                   \
    COMMENT(EffectName, "Id of the sound effect")                                                                      \
    HINTED(Location, "Detail object the sound comes from", "detailobject", "")                                         \
    COMMENT(Looping, "A looping sound, stopped when the movie ends")
ZN_IMPLEMENT_RECORD_METADATA(EFMV_TriggerSoundEffectEventContainer, ZN_EFMV_TRIGGER_SOUND_EFFECT_EVENT_METADATA)
ZN_IMPLEMENT_RECORD(EFMV_TriggerSoundEffectEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_TRIGGER_SOUND_EFFECT_EVENT_FIELDS)

#define ZN_EFMV_CREATE_BRIEFING_BOX_EVENT_COMMENTS(COMMENT) COMMENT(MessageId, "List of the message ids to display")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_CreateBriefingBoxEventContainer, ZN_EFMV_CREATE_BRIEFING_BOX_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_CreateBriefingBoxEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_CREATE_BRIEFING_BOX_EVENT_FIELDS)

ZN_IMPLEMENT_RECORD(EFMV_StopEventContainer, EFMV_BaseEventContainer, ZN_EFMV_STOP_EVENT_FIELDS)

#define ZN_EFMV_SELECT_GRIB_EVENT_COMMENTS(COMMENT) COMMENT(GribId, "The Grib that answers the controller")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_SelectGribEventContainer, ZN_EFMV_SELECT_GRIB_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_SelectGribEventContainer, EFMV_BaseEventContainer, ZN_EFMV_SELECT_GRIB_EVENT_FIELDS)

#define ZN_EFMV_SELECT_WEAPON_EVENT_COMMENTS(COMMENT) COMMENT(WeaponId, "Weapon the current Grib selects")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_SelectWeaponEventContainer, ZN_EFMV_SELECT_WEAPON_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_SelectWeaponEventContainer, EFMV_BaseEventContainer, ZN_EFMV_SELECT_WEAPON_EVENT_FIELDS)

ZN_IMPLEMENT_RECORD(EFMV_CreateBordersEventContainer, EFMV_BaseEventContainer, ZN_EFMV_CREATE_BORDERS_EVENT_FIELDS)

ZN_IMPLEMENT_RECORD(EFMV_DeleteBordersEventContainer, EFMV_BaseEventContainer, ZN_EFMV_DELETE_BORDERS_EVENT_FIELDS)

#define ZN_EFMV_JOYPAD_BUTTON_EVENT_COMMENTS(COMMENT)                                                                  \
    COMMENT(Button, "Button")                                                                                          \
    COMMENT(IsPressed, "Press (true) or release (false)")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_JoypadButtonEventContainer, ZN_EFMV_JOYPAD_BUTTON_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_JoypadButtonEventContainer, EFMV_BaseEventContainer, ZN_EFMV_JOYPAD_BUTTON_EVENT_FIELDS)

#define ZN_EFMV_JOYPAD_STICK_EVENT_COMMENTS(COMMENT)                                                                   \
    COMMENT(AxisName, "Stick axis")                                                                                    \
    COMMENT(Value, "Stick position from -1 to +1")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_JoypadStickEventContainer, ZN_EFMV_JOYPAD_STICK_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_JoypadStickEventContainer, EFMV_BaseEventContainer, ZN_EFMV_JOYPAD_STICK_EVENT_FIELDS)

#define ZN_EFMV_CREATE_CUSTOM_HUD_GRAPHIC_EVENT_COMMENTS(COMMENT)                                                      \
    COMMENT(X, "X of the centre")                                                                                      \
    COMMENT(Y, "Y of the centre")                                                                                      \
    COMMENT(GraphicName, "Name of the graphical resource")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_CreateCustomHudGraphicEventContainer,
                             ZN_EFMV_CREATE_CUSTOM_HUD_GRAPHIC_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_CreateCustomHudGraphicEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_CREATE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS)

#define ZN_EFMV_ANIMATE_CUSTOM_HUD_GRAPHIC_EVENT_COMMENTS(COMMENT)                                                     \
    COMMENT(AnimName, "Name of the animation")                                                                         \
    COMMENT(Loop, "Loop the animation")                                                                                \
    COMMENT(QueueAtEnd, "Queue after the running animations (false: stop them first)")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_AnimateCustomHudGraphicEventContainer,
                             ZN_EFMV_ANIMATE_CUSTOM_HUD_GRAPHIC_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_AnimateCustomHudGraphicEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_ANIMATE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS)

#define ZN_EFMV_ANIMATE_DETAIL_EVENT_COMMENTS(COMMENT)                                                                 \
    COMMENT(FourCC, "Four-character code of the detail objects")                                                       \
    COMMENT(AnimName, "Name of the animation")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_AnimateDetailEventContainer, ZN_EFMV_ANIMATE_DETAIL_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_AnimateDetailEventContainer, EFMV_BaseEventContainer, ZN_EFMV_ANIMATE_DETAIL_EVENT_FIELDS)

ZN_IMPLEMENT_RECORD(EFMV_DeleteCustomHudGraphicEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_DELETE_CUSTOM_HUD_GRAPHIC_EVENT_FIELDS)

#define ZN_EFMV_SET_POINT_LIGHT_COLOR_EVENT_COMMENTS(COMMENT)                                                          \
    COMMENT(Code, "Code name of the point light")                                                                      \
    COMMENT(Red, "Red component")                                                                                      \
    COMMENT(Green, "Green component")                                                                                  \
    COMMENT(Blue, "Blue component")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_SetPointLightColorEventContainer, ZN_EFMV_SET_POINT_LIGHT_COLOR_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_SetPointLightColorEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_SET_POINT_LIGHT_COLOR_EVENT_FIELDS)

#define ZN_EFMV_DELETE_LANDFRAME_EVENT_COMMENTS(COMMENT) COMMENT(Code, "Code name of the land frame to clear")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_DeleteLandframeEventContainer, ZN_EFMV_DELETE_LANDFRAME_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_DeleteLandframeEventContainer, EFMV_BaseEventContainer, ZN_EFMV_DELETE_LANDFRAME_EVENT_FIELDS)

#define ZN_EFMV_CREATE_ZNBRIEFING_BOX_EVENT_COMMENTS(COMMENT)                                                          \
    COMMENT(Type, "Kind of box: ZNFEP.InGameBriefTop, ZNFEP.InGameBriefMiddle or ZNFEP.InGameBriefBottom")             \
    COMMENT(TextId, "Id of the text to display")                                                                       \
    COMMENT(Image, "Id of the image to display (':n' appended selects frame n)")
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_CreateZNBriefingBoxEventContainer, ZN_EFMV_CREATE_ZNBRIEFING_BOX_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_CreateZNBriefingBoxEventContainer, EFMV_BaseEventContainer,
                    ZN_EFMV_CREATE_ZNBRIEFING_BOX_EVENT_FIELDS)
