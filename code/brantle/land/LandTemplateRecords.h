/*
 * Declares the lump records as field lists that macros turn into classes, together with the enum
 * of lump types they share. A ZNTemplateSet refers to ZNTemplate objects, and each of those refers
 * to its connectors, its boxes and a stored frame tree. The reference arrays are filled by the
 * generic reader, so the Read overrides of the set and the template check the classes afterwards.
 * Connector matching is the one piece of logic here.
 */
#pragma once
// The prefabricated land pieces (lumps) a random landscape is assembled from: a ZNTemplateSet
// lists the ZNTemplate records of one theme; each holds the piece's land (Outline, a stored frame
// tree as in a level file), the oriented boxes it occupies and the connectors where other pieces
// may attach. The generators read them; only the generic container machinery touches them here.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/land/LandFrameStore.h"
#include "engine/scene/graph/XNode.h"

// kLT_NumTypes has to stay last: it closes the list and also stands for "no type", being both the
// default of LumpType and the value ZNTemplate::Read falls back to. A new type goes in front of
// it.
#define ZN_LUMP_TYPES(VALUE)                                                                                           \
    VALUE(kLT_SmallFlatLand)                                                                                           \
    VALUE(kLT_SmallMedLand)                                                                                            \
    VALUE(kLT_SmallTallLand)                                                                                           \
    VALUE(kLT_MedFlatLand)                                                                                             \
    VALUE(kLT_MedMedLand)                                                                                              \
    VALUE(kLT_MedTallLand)                                                                                             \
    VALUE(kLT_BigFlatLand)                                                                                             \
    VALUE(kLT_BigMedLand)                                                                                              \
    VALUE(kLT_BigTallLand)                                                                                             \
    VALUE(kLT_SmallBeach)                                                                                              \
    VALUE(kLT_MedBeach)                                                                                                \
    VALUE(kLT_BigBeach)                                                                                                \
    VALUE(kLT_SmallGap)                                                                                                \
    VALUE(kLT_MedGap)                                                                                                  \
    VALUE(kLT_LongGap)                                                                                                 \
    VALUE(kLT_SmallPillarGap)                                                                                          \
    VALUE(kLT_MedPillarGap)                                                                                            \
    VALUE(kLT_TallPillarGap)                                                                                           \
    VALUE(kLT_SmallBridge)                                                                                             \
    VALUE(kLT_MedBridge)                                                                                               \
    VALUE(kLT_LongBridge)                                                                                              \
    VALUE(kLT_SmallObject)                                                                                             \
    VALUE(kLT_LargeObject)                                                                                             \
    VALUE(kLT_NumTypes)
ZN_DECLARE_RECORD_ENUM(LumpTypeEnum, ZN_LUMP_TYPES)

// A connection point. Bit 31 of Flags marks an open connector, which matches a connector whose
// whole Flags equal its low 31 bits.
#define ZN_LUMP_CONNECTOR_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(0, Flags, uint32_t, 0, 0)                                                                                    \
    FIELD(1, Position, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                             \
    FIELD(2, Size, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                                 \
    FIELD(3, Orientation, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))

class ZNLumpConnector : public XContainer
{
    ZN_DECLARE_RECORD(ZNLumpConnector, XContainer, "{91D6AC92-FFEE-4FC6-826E-359F44F8BD09}", ZN_LUMP_CONNECTOR_FIELDS)
public:
    // The top bit is only a mark; the other 31 bits carry the value that is matched.
    static constexpr uint32_t kOpen = 0x80000000u;
    // True when this connector is open and the other's Flags equal its low 31 bits.
    bool Accepts(const ZNLumpConnector& other) const
    {
        // The test runs one way. Flags 0x80000005 accepts a connector whose Flags are exactly 5,
        // but that one does not accept it back, since its own top bit is clear. Two open
        // connectors never match, because the right side has the top bit removed. An open
        // connector with no other bit set accepts Flags 0, the default of a connector.
        return (m_Flags & kOpen) != 0 && other.m_Flags == (m_Flags & ~kOpen);
    }
};

// An oriented box a placed piece occupies (extents Size x 2.3809526 once placed).
#define ZN_LUMP_BOUND_BOX_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(0, Position, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                             \
    FIELD(1, Size, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                                 \
    FIELD(2, Orientation, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                          \
    FIELD(3, Type, uint8_t, 0, 0)

// It has no Read of its own; the class of the objects in a template's Bounds array is checked by
// ZNTemplate::Read.
class ZNLumpBoundBox : public XContainer
{
    ZN_DECLARE_RECORD(ZNLumpBoundBox, XContainer, "{74D9ABBE-CA6F-419E-85CE-608931D9AE53}", ZN_LUMP_BOUND_BOX_FIELDS)
};

// Connectors and Bounds are plain pointer arrays and need the class check in ZNTemplate::Read,
// while Outline names its class in the reference type. LandCost has 32 bits, but Complexity and
// EmitterCost are signed 16-bit values and end at 32,767. A new array of references needs its own
// check in Read.
#define ZN_TEMPLATE_FIELDS(FIELD, ARRAY)                                                                               \
    ARRAY(0, Connectors, ZNLumpConnector*)                                                                             \
    ARRAY(1, Bounds, ZNLumpBoundBox*)                                                                                  \
    FIELD(2, Outline, ZnRecordRef<LandFrameStore>, nullptr, nullptr)                                                   \
    FIELD(3, PreviewPos, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                           \
    FIELD(4, PreviewOrientation, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                   \
    FIELD(5, PreviewScale, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                         \
    FIELD(6, PreviewName, XString, "", "")                                                                             \
    FIELD(7, RandomRoot, bool, false, false)                                                                           \
    FIELD(8, LandCost, int32_t, 0, 0)                                                                                  \
    FIELD(9, Complexity, int16_t, 0, 0)                                                                                \
    FIELD(10, EmitterCost, int16_t, 0, 0)                                                                              \
    FIELD(11, LumpType, LumpTypeEnum, kLT_NumTypes, kLT_NumTypes)                                                      \
    FIELD(12, YPlacement, float, 0.0f, 0.0f)

// One land piece with its connectors, boxes, frame tree, preview settings and costs.
class ZNTemplate : public XContainer
{
    ZN_DECLARE_RECORD(ZNTemplate, XContainer, "{6B8CB789-D310-49E7-8B21-367D28432643}", ZN_TEMPLATE_FIELDS)
public:
    // Loads the base fields first and stops if that fails. A connector or box of a foreign class
    // gives E_NOINTERFACE, and Bounds is not looked at once Connectors has failed. The lump type
    // is put right in either case. LumpType is the only enum in the field list, so resetting it is
    // enough; a second enum field would need its own reset.
    ZefResult Read(XObjectInputStream* stream) override;
};

#define ZN_TEMPLATE_SET_FIELDS(FIELD, ARRAY) ARRAY(0, Templates, ZNTemplate*)

// A node that owns no logic beyond its load check and holds its pieces in one array of references.
class ZNTemplateSet : public XNode
{
    ZN_DECLARE_RECORD(ZNTemplateSet, XNode, "{B5167887-A9C4-41EB-BDF8-9CCD30A002A8}", ZN_TEMPLATE_SET_FIELDS)
public:
    // Answers E_NOINTERFACE when an entry of Templates is not a ZNTemplate; a failure of the base
    // read is passed on as it is.
    ZefResult Read(XObjectInputStream* stream) override;
};
