/*
 * Declares the records that describe a dressed Grib and its shop as plain data, each class being a
 * field list handed to ZN_DECLARE_RECORD. A character names its accessories by string, while the
 * accessory record holds the mesh names and leads to the offsets, so no pointer links a character
 * to its accessories. Field numbers run on through the class chain: ZNFE_GribDesc takes 18 to 30
 * and ZNFE_ShopDesc, derived from it, goes on at 31. A field added to a base must therefore not
 * take a number that a derived class already uses.
 */
#pragma once
// The front end shows Gribs as animated characters wearing accessories: a ZNFE_GribDesc item
// describes such a character, a ZNFE_ShopDesc the shop whose shopkeeper is a Grib, one
// ZNFE_GribAttachments record each accessory (hat, gloves, glasses, moustache), with
// ZNFE_AttachmentOffsets records giving where it sits.
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

// kAttachmentPartialHat is a value of its own, so a test for kAttachmentHat alone does not match
// it.
#define ZNFE_ATTACHMENT_TYPES(VALUE)                                                                                   \
    VALUE(kAttachmentHat)                                                                                              \
    VALUE(kAttachmentGloves) VALUE(kAttachmentGlasses) VALUE(kAttachmentMustache) VALUE(kAttachmentPartialHat)
ZN_DECLARE_RECORD_ENUM(AttachmentTypeEnum, ZNFE_ATTACHMENT_TYPES)

// ZNFE_AttachmentOffsets: where an accessory sits relative to its locator on the Grib.
#define ZNFE_ATTACHMENT_OFFSETS_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(0, PositionOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                     \
    FIELD(1, OrientationOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                  \
    FIELD(2, ScaleOffset, XVector3, (XVector3{1.0f, 1.0f, 1.0f}), (XVector3{1.0f, 1.0f, 1.0f}))

class ZNFE_AttachmentOffsets : public XContainer
{
    // The defaults leave an accessory as it is: no shift, no turn and a scale of 1 on each axis.
    // Scale has to start at 1 and not 0, because a zero scale would shrink the mesh to nothing.
    ZN_DECLARE_RECORD(ZNFE_AttachmentOffsets, XContainer, "{02258054-7093-4593-92CE-062EA403CFCD}",
                      ZNFE_ATTACHMENT_OFFSETS_FIELDS)
};

// ZNFE_GribAttachments: one accessory.
#define ZNFE_GRIB_ATTACHMENTS_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(0, MeshID, XString, "", "")                                                                                  \
    FIELD(1, FrontEndMeshID, XString, "", "")                                                                          \
    FIELD(2, MeshTextNameID, XString, "", "")                                                                          \
    FIELD(3, Glasses, bool, true, true)                                                                                \
    FIELD(4, Tash, bool, true, true)                                                                                   \
    FIELD(5, Type, AttachmentTypeEnum, kAttachmentHat, kAttachmentHat)                                                 \
    ARRAY(6, Offsets, ZNFE_AttachmentOffsets*)                                                                         \
    FIELD(7, FrontEndOffsets, ZnRecordRef<ZNFE_AttachmentOffsets>, nullptr, nullptr)                                   \
    FIELD(8, Lock, XString, "", "")                                                                                    \
    FIELD(9, Eyebrow, bool, true, true)

// Glasses, Tash and Eyebrow are flags here and start true, whereas ZNFE_GribDesc uses the names
// Glasses and Tash for strings. Type starts as kAttachmentHat, so a record that leaves it out
// counts as a hat.
class ZNFE_GribAttachments : public XContainer
{
    // Offsets is an array and can hold several records, while FrontEndOffsets is a single
    // reference that starts null and has to be tested before use.
    ZN_DECLARE_RECORD(ZNFE_GribAttachments, XContainer, "{12EFA2E6-5C40-4E65-B31B-EDA1447493DF}",
                      ZNFE_GRIB_ATTACHMENTS_FIELDS)
};

// ZNFE_GribDesc: a front-end Grib.
#define ZNFE_GRIB_DESC_FIELDS(FIELD, ARRAY)                                                                            \
    FIELD(18, Hat, XString, "", "")                                                                                    \
    FIELD(19, Glasses, XString, "", "")                                                                                \
    FIELD(20, Tash, XString, "", "")                                                                                   \
    FIELD(21, Gloves, XString, "", "")                                                                                 \
    FIELD(22, Interest, XString, "", "")                                                                               \
    FIELD(23, Mood, XString, "", "")                                                                                   \
    FIELD(24, Anim, XString, "", "")                                                                                   \
    FIELD(25, Coyness, float, 40.0f, 40.0f)                                                                            \
    FIELD(26, EyeZone, float, 40.0f, 40.0f)                                                                            \
    FIELD(27, BlendRate, float, 0.3f, 0.3f)                                                                            \
    ARRAY(28, RandomAnims, XString)                                                                                    \
    FIELD(29, MinElapsTimeSecs, uint32_t, 5, 5)                                                                        \
    FIELD(30, MaxElapsTimeSecs, uint32_t, 15, 15)

// MinElapsTimeSecs and MaxElapsTimeSecs form a range, 5 to 15 seconds by default. The record does
// not compare them, so data that changes one has to keep the minimum at or below the maximum.
class ZNFE_GribDesc : public ZNFE_BaseGfxItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_GribDesc, ZNFE_BaseGfxItemDesc, "{3253DF16-DAEB-484B-8197-C3A9A79BA88F}",
                      ZNFE_GRIB_DESC_FIELDS)
};

// ZNFE_ShopDesc: the item shop; its Grib is the shopkeeper.
#define ZNFE_SHOP_DESC_FIELDS(FIELD, ARRAY)                                                                            \
    FIELD(31, ShopMeshName, XString, "", "")                                                                           \
    FIELD(32, DissapointingSale, uint32_t, 20, 20)                                                                     \
    FIELD(33, ExceptionalSale, uint32_t, 100, 100)

// A shop can stand wherever a ZNFE_GribDesc is expected, and its shopkeeper is dressed through the
// inherited fields. The spelling DissapointingSale is part of the field's name, so code has to use
// it as it stands.
class ZNFE_ShopDesc : public ZNFE_GribDesc
{
    ZN_DECLARE_RECORD(ZNFE_ShopDesc, ZNFE_GribDesc, "{6D7FB2A4-E92A-438E-8AA5-87A141D1B24B}", ZNFE_SHOP_DESC_FIELDS)
};
