/*
 * Declares data-only records, one class for each kind of front-end item, built from a field-list
 * macro that ZN_DECLARE_RECORD expands inside the class. Field numbers continue from the parent:
 * ZNFE_BaseGfxItemDesc ends at 17 and ZNFE_BaseInputItemDesc at 26, so their direct children start
 * at 18 or 27. The same number can therefore mean different fields in sibling classes. The choice
 * of parent decides whether an item has the tooltip, Navigate_ and activation fields. A record
 * type that another record's fields name is declared before that record.
 */
#pragma once
// The front-end items that are buttons, bare input catchers, 3-D meshes (with or without
// particle effects), team flags, images, landscape previews, list-detail buttons, the trophy
// cabinet and its trophies, the Gribpot slot machine, the weapon-factory preview and the
// controller-input capture.
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

// ZNFE_MenuButtonDesc: a bordered text button.
#define ZNFE_MENU_BUTTON_DESC_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(27, ResourceName, XString, "", "")                                                                           \
    ARRAY(28, Messages_Highlighted, XString)                                                                           \
    ARRAY(29, Messages_Selected, XString)                                                                              \
    FIELD(30, Border_Normal, ZNFE_BorderTypeEnum, kMT_ButtonBigNormal, kMT_ButtonBigNormal)                            \
    FIELD(31, Border_Disabled, ZNFE_BorderTypeEnum, kMT_ButtonBigDisabled, kMT_ButtonBigDisabled)                      \
    FIELD(32, Border_Highlight, ZNFE_BorderTypeEnum, kMT_ButtonBigHighlight, kMT_ButtonBigHighlight)                   \
    FIELD(33, SquareButton, bool, false, false)                                                                        \
    FIELD(34, BorderBehind, bool, true, true)                                                                          \
    FIELD(35, OnRelease, bool, false, false)                                                                           \
    FIELD(36, ColourFRONT_Normal, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                              \
    FIELD(37, ColourFRONT_Highlight, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                           \
    FIELD(38, ColourFRONT_Disabled, ZNFE_GradientColours, kGC_Disabled_Grey, kGC_Disabled_Grey)                        \
    FIELD(39, ColourBACK_Normal, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                         \
    FIELD(40, ColourBACK_Highlight, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                      \
    FIELD(41, ColourBACK_Disabled, ZNFE_BackgroundColours, kBC_Black, kBC_Black)

// Each of the three states has its own border, front colour and back colour, so a new state needs
// a field in all three groups. With the defaults, the normal and highlighted states share white on
// black and differ only in their border, while the disabled state also turns the front grey.
class ZNFE_MenuButtonDesc : public ZNFE_BaseInputItemDesc
{
    // Fields 27 to 41 follow the parent's last number, 26. Messages_Highlighted and
    // Messages_Selected are separate arrays, so moving onto the button and choosing it can post
    // different actions.
    ZN_DECLARE_RECORD(ZNFE_MenuButtonDesc, ZNFE_BaseInputItemDesc, "{F7B36378-2255-4D96-B580-905FFD84E072}",
                      ZNFE_MENU_BUTTON_DESC_FIELDS)
};

// ZNFE_InputDesc: an item without graphics of its own that turns controller input into action strings.
#define ZNFE_INPUT_DESC_FIELDS(FIELD, ARRAY)                                                                           \
    ARRAY(27, Messages_Selected, XString)                                                                              \
    ARRAY(28, Messages_Cancel, XString)                                                                                \
    ARRAY(29, Messages_Left, XString)                                                                                  \
    ARRAY(30, Messages_Right, XString)                                                                                 \
    ARRAY(31, Messages_Up, XString)                                                                                    \
    ARRAY(32, Messages_Down, XString)

// The inherited Navigate_ fields and the Messages_ arrays here are different things: Navigate_Left
// holds the name of another item, while Messages_Left holds action strings to post. Position,
// scale and the other graphical fields are still inherited, although the item draws nothing
// itself.
class ZNFE_InputDesc : public ZNFE_BaseInputItemDesc
{
    // All six fields are arrays without a default in the macro. Messages_Selected is number 27
    // here but 29 in ZNFE_MenuButtonDesc, so a field number means something only together with its
    // class.
    ZN_DECLARE_RECORD(ZNFE_InputDesc, ZNFE_BaseInputItemDesc, "{3D2D5A5B-6FF6-46B1-930A-0FE3C8DFFE18}",
                      ZNFE_INPUT_DESC_FIELDS)
};

// ZNFE_MeshObjectDesc: a 3-D mesh with its own named animations and sounds for coming in, a spot event,
// going out and looping.
#define ZNFE_MESH_OBJECT_DESC_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(18, MeshName, XString, "", "")                                                                               \
    FIELD(19, Anim_In_Mesh, XString, "", "")                                                                           \
    FIELD(20, Audio_In_Mesh, XString, "", "")                                                                          \
    FIELD(21, Delay_In_Mesh, uint32_t, 0, 0)                                                                           \
    FIELD(22, Anim_Spot_Mesh, XString, "", "")                                                                         \
    FIELD(23, Audio_Spot_Mesh, XString, "", "")                                                                        \
    FIELD(24, Anim_Out_Mesh, XString, "", "")                                                                          \
    FIELD(25, Audio_Out_Mesh, XString, "", "")                                                                         \
    FIELD(26, Delay_Out_Mesh, uint32_t, 0, 0)                                                                          \
    FIELD(27, Anim_Looping_Mesh, XString, "", "")                                                                      \
    FIELD(28, Audio_Looping_Mesh, XString, "", "")                                                                     \
    FIELD(29, Lighting, bool, false, false)                                                                            \
    FIELD(30, ScaleResourceID, XString, "", "")                                                                        \
    FIELD(31, PositionResourceID, XString, "", "")                                                                     \
    FIELD(32, OrientationResourceID, XString, "", "")                                                                  \
    FIELD(33, WaitingGfxResource, XString, "ZNFE.Waiting", "ZNFE.Waiting")                                             \
    FIELD(34, WaitingScale, XVector3, (XVector3{40.0f, 40.0f, 1.0f}), (XVector3{40.0f, 40.0f, 1.0f}))                  \
    FIELD(35, WaitingPosition, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                   \
    FIELD(36, WaitTime, uint32_t, 0, 0)

// Deriving from the graphical base leaves out highlighting and navigation, which is why numbering
// starts at 18. The _Mesh animation and sound fields are free strings, unlike the inherited
// Anim_Incoming and Audio_Incoming, which take enumerators; the two sets are separate fields and
// setting one does not set the other.
class ZNFE_MeshObjectDesc : public ZNFE_BaseGfxItemDesc
{
    // The three ResourceID fields hold names rather than vectors and are empty by default, while
    // the inherited Position, Scale and Orientation hold the values themselves. The waiting
    // graphic has its own scale of 40 by 40, apart from the inherited default of 50 by 50.
    ZN_DECLARE_RECORD(ZNFE_MeshObjectDesc, ZNFE_BaseGfxItemDesc, "{84918BED-AF97-4D9F-B414-F2FE52F5EAAF}",
                      ZNFE_MESH_OBJECT_DESC_FIELDS)
};

// ZNFE_MeshObjectParticleDesc: a mesh that spawns particle effects at its locators; the four arrays are
// parallel (element i of each belongs to effect i).
#define ZNFE_MESH_OBJECT_PARTICLE_DESC_FIELDS(FIELD, ARRAY)                                                            \
    ARRAY(37, EffectNames, XString)                                                                                    \
    ARRAY(38, LocatorNames, XString)                                                                                   \
    ARRAY(39, SpawnDelay, uint32_t)                                                                                    \
    ARRAY(40, SpawnLoopTime, uint32_t)                                                                                 \
    FIELD(41, ParticleLayerOffset, int32_t, 4, 4)

// The schema declares four independent arrays, so whoever edits them must keep their lengths and
// order in step. Effect 2, for example, is EffectNames[2] with LocatorNames[2], SpawnDelay[2] and
// SpawnLoopTime[2]; removing an element from just one array would pair every later effect with
// another's data.
class ZNFE_MeshObjectParticleDesc : public ZNFE_MeshObjectDesc
{
    // Numbering goes on from the mesh's last field, 36, so a field added to ZNFE_MeshObjectDesc as
    // number 37 would clash with EffectNames. ParticleLayerOffset defaults to 4, whereas the
    // inherited LayerOffset defaults to 0.
    ZN_DECLARE_RECORD(ZNFE_MeshObjectParticleDesc, ZNFE_MeshObjectDesc, "{700EF95C-141F-4DAD-803F-5A3EF1B4E185}",
                      ZNFE_MESH_OBJECT_PARTICLE_DESC_FIELDS)
};

// ZNFE_FlagObjectDesc: a selectable team flag.
#define ZNFE_FLAG_OBJECT_DESC_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(27, FlagID, XString, "", "")                                                                                 \
    FIELD(28, Lighting, bool, false, false)                                                                            \
    FIELD(29, FlagScale, XVector3, (XVector3{1.0f, 1.0f, 1.0f}), (XVector3{1.0f, 1.0f, 1.0f}))                         \
    FIELD(30, FlagPosition, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                      \
    FIELD(31, FlagOrientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                   \
    ARRAY(32, Messages_Highlighted, XString)                                                                           \
    ARRAY(33, Messages_Selected, XString)                                                                              \
    FIELD(34, Border_Normal, ZNFE_BorderTypeEnum, kMT_ButtonBigNormal, kMT_ButtonBigNormal)                            \
    FIELD(35, Border_Disabled, ZNFE_BorderTypeEnum, kMT_ButtonBigDisabled, kMT_ButtonBigDisabled)                      \
    FIELD(36, Border_Highlight, ZNFE_BorderTypeEnum, kMT_ButtonBigHighlight, kMT_ButtonBigHighlight)

// The flag has a scale, position and orientation of its own beside the inherited ones of the item.
// Their defaults differ: FlagScale is 1 on each axis, while the item's Scale is 50, 50, 1, so
// values cannot be copied from one to the other unchanged.
class ZNFE_FlagObjectDesc : public ZNFE_BaseInputItemDesc
{
    // The three borders default to the same values as a menu button's but are numbered 34 to 36
    // here instead of 30 to 32.
    ZN_DECLARE_RECORD(ZNFE_FlagObjectDesc, ZNFE_BaseInputItemDesc, "{AD824964-E95A-48EC-8D0A-9E6D794E842A}",
                      ZNFE_FLAG_OBJECT_DESC_FIELDS)
};

// ZNFE_ImageViewDesc: an image.
#define ZNFE_IMAGE_VIEW_DESC_FIELDS(FIELD, ARRAY)                                                                      \
    FIELD(18, Border, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)                                                 \
    FIELD(19, ImageId, XString, "", "")                                                                                \
    FIELD(20, DefaultImageId, XString, "", "")                                                                         \
    FIELD(21, Colour, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))                        \
    FIELD(22, WaitTime, uint32_t, 0, 0)

// An image derives from the graphical base, so it has no tooltip, Navigate_ or Messages_ fields.
// ImageId and DefaultImageId are both empty by default, which by the naming convention means that
// neither names a resource.
class ZNFE_ImageViewDesc : public ZNFE_BaseGfxItemDesc
{
    // Colour defaults to 255 in all four components, their largest value. The border is off unless
    // a descriptor asks for one.
    ZN_DECLARE_RECORD(ZNFE_ImageViewDesc, ZNFE_BaseGfxItemDesc, "{FFABD5F7-4D16-4A3D-B491-99F369D42676}",
                      ZNFE_IMAGE_VIEW_DESC_FIELDS)
};

// ZNFE_LandscapeBoxDesc: a selectable preview of a landscape.
#define ZNFE_LANDSCAPE_BOX_DESC_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(27, ResourceId, XString, "", "")                                                                             \
    FIELD(28, SeedId, XString, "", "")                                                                                 \
    ARRAY(29, Messages_Highlighted, XString)                                                                           \
    ARRAY(30, Messages_Selected, XString)                                                                              \
    ARRAY(31, Messages_RightMouse, XString)                                                                            \
    FIELD(32, FinishedRenderingID, XString, "", "")                                                                    \
    FIELD(33, Border_Normal, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)                                          \
    FIELD(34, Border_Highlight, ZNFE_BorderTypeEnum, kMT_TextCharcoalBorder, kMT_TextCharcoalBorder)                   \
    FIELD(35, Border_Disabled, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)

// By default only the highlighted state has a border, so the frame itself marks the highlighted
// preview. Besides the highlight and selection messages there is a separate array for the right
// mouse button.
class ZNFE_LandscapeBoxDesc : public ZNFE_BaseInputItemDesc
{
    // The borders are numbered Normal, Highlight, Disabled here, while the button and the flag use
    // Normal, Disabled, Highlight. Copying field numbers across from those classes would swap the
    // last two.
    ZN_DECLARE_RECORD(ZNFE_LandscapeBoxDesc, ZNFE_BaseInputItemDesc, "{F4FAF0BC-9826-448C-A814-E77CD40D9289}",
                      ZNFE_LANDSCAPE_BOX_DESC_FIELDS)
};

// ZNFE_ListDetailDesc: a button that shows one entry of a data list.
#define ZNFE_LIST_DETAIL_DESC_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(27, ListDataId, XString, "", "")                                                                             \
    ARRAY(28, Messages_Highlighted, XString)                                                                           \
    FIELD(29, Index, int32_t, 0, 0)

// ListDataId and Index work as a pair: the first names the list and the second the entry. Index is
// signed and the record sets no limit on it, so its range depends on the list named. There is a
// highlight message array but none for selection.
class ZNFE_ListDetailDesc : public ZNFE_BaseInputItemDesc
{
    // ListDataId defaults to empty, which names no list, so the default Index of 0 points at
    // nothing until a descriptor sets the name.
    ZN_DECLARE_RECORD(ZNFE_ListDetailDesc, ZNFE_BaseInputItemDesc, "{9A3EE3AF-972E-4423-8A69-0951762C1661}",
                      ZNFE_LIST_DETAIL_DESC_FIELDS)
};

// ZNFE_TrophyDesc: one trophy.
#define ZNFE_TROPHY_DESC_FIELDS(FIELD, ARRAY) FIELD(27, AwardIndex, uint32_t, 0, 0)

// Must stay above ZNFE_TrophyCabinetDesc, whose Trophies array names this type. It is a full input
// item, so each trophy can have its own tooltip, navigation names and position.
class ZNFE_TrophyDesc : public ZNFE_BaseInputItemDesc
{
    // AwardIndex defaults to 0, so a trophy whose index was never set cannot be told from one that
    // was deliberately set to 0.
    ZN_DECLARE_RECORD(ZNFE_TrophyDesc, ZNFE_BaseInputItemDesc, "{5733AA3B-FC87-4080-AFB5-429FC6670F49}",
                      ZNFE_TROPHY_DESC_FIELDS)
};

// ZNFE_TrophyCabinetDesc: the trophy cabinet.
#define ZNFE_TROPHY_CABINET_DESC_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(27, Mesh, ZnRecordRef<ZNFE_MeshObjectDesc>, nullptr, nullptr)                                                \
    ARRAY(28, Trophies, ZNFE_TrophyDesc*)

// Trophies is a separate array from the inherited ChildrenItems, field 3, so code that walks only
// ChildrenItems does not meet the trophies or the cabinet's mesh.
class ZNFE_TrophyCabinetDesc : public ZNFE_BaseInputItemDesc
{
    // Mesh is null unless the data supplies one, so users must test it first. Its element type is
    // limited to ZNFE_MeshObjectDesc, and a ZNFE_MeshObjectParticleDesc fits too, being derived
    // from it.
    ZN_DECLARE_RECORD(ZNFE_TrophyCabinetDesc, ZNFE_BaseInputItemDesc, "{D0CF6B19-EB17-4B35-AA5E-BC64BF2D1CEA}",
                      ZNFE_TROPHY_CABINET_DESC_FIELDS)
};

// ZNFE_GribPotControlDesc: the Gribpot slot machine.
#define ZNFE_GRIB_POT_CONTROL_DESC_FIELDS(FIELD, ARRAY)                                                                \
    FIELD(27, Mesh, ZnRecordRef<ZNFE_MeshObjectDesc>, nullptr, nullptr)

// The machine is an input item that refers to a mesh descriptor instead of deriving from one,
// since the mesh class lacks the input fields. That keeps the mesh's fields 18 to 36 from clashing
// with the input fields 18 to 26.
class ZNFE_GribPotControlDesc : public ZNFE_BaseInputItemDesc
{
    // Mesh is the only field added and defaults to null, as in the trophy cabinet.
    ZN_DECLARE_RECORD(ZNFE_GribPotControlDesc, ZNFE_BaseInputItemDesc, "{28DA8483-144F-49B1-BDEB-E0A2804ECE42}",
                      ZNFE_GRIB_POT_CONTROL_DESC_FIELDS)
};

// ZNFE_WeaponFactoryMeshDesc: the weapon-factory preview; it declares no fields of its own (its schema
// function only finishes the schema).
#define ZNFE_WEAPON_FACTORY_MESH_DESC_FIELDS(FIELD, ARRAY)

// The class exists although it adds no data, because the front end chooses the item to build by
// the descriptor's class. The empty macro is still needed as the field-list argument of
// ZN_DECLARE_RECORD.
class ZNFE_WeaponFactoryMeshDesc : public ZNFE_BaseGfxItemDesc
{
    // A first field of its own would take number 18, the next after the graphical base.
    ZN_DECLARE_RECORD(ZNFE_WeaponFactoryMeshDesc, ZNFE_BaseGfxItemDesc, "{1C128EA0-A1E0-4ABA-8F4F-FCD080A6E8E2}",
                      ZNFE_WEAPON_FACTORY_MESH_DESC_FIELDS)
};

// ZNFE_GetControllerInputDesc: the pop-up that captures the next key, button or axis for a control
// binding; it declares no fields of its own.
#define ZNFE_GET_CONTROLLER_INPUT_DESC_FIELDS(FIELD, ARRAY)

// Like the weapon-factory preview, this record differs from its parent only by its class. It
// derives from the graphical base, so the pop-up has no Navigate_ names or activation fields, even
// though it deals with input.
class ZNFE_GetControllerInputDesc : public ZNFE_BaseGfxItemDesc
{
    // Everything a descriptor can set here is inherited: fields 0 to 17, from ItemName to LOCKED.
    ZN_DECLARE_RECORD(ZNFE_GetControllerInputDesc, ZNFE_BaseGfxItemDesc, "{14349DE5-162F-4F5D-8662-BF4CFAB9D9BB}",
                      ZNFE_GET_CONTROLLER_INPUT_DESC_FIELDS)
};
