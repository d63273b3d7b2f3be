/*
 * Holds the field list of one flare element and the enumeration its Type is drawn from.
 * LensFlareContainer keeps an array of pointers to these records. Both lists are macros that the
 * declarations here and the .cpp expand again, so a row changed here changes both sides together.
 */
#pragma once
// LensFlareElementContainer: one element of the sun's lens flare: its scale, size, fade-in, colour
// and shape. kLens_NumElementTypes counts the shapes and is none itself.
#include "code/brantle/data/records/GameRecord.h"

// Rows carry names and no numbers, so a value follows from its position: kLens_SunGlow is 0 and
// kLens_RainbowRing 6. A new shape goes directly before kLens_NumElementTypes, which then rises to
// 8 and moves the limit in CheckElement with it. Inserted higher up, it would renumber the shapes
// below it.
#define ZN_LENS_ELEMENT_TYPE_VALUES(VALUE)                                                                             \
    VALUE(kLens_SunGlow)                                                                                               \
    VALUE(kLens_Circle)                                                                                                \
    VALUE(kLens_FadedRing)                                                                                             \
    VALUE(kLens_Ring)                                                                                                  \
    VALUE(kLens_FadedHex)                                                                                              \
    VALUE(kLens_Hex)                                                                                                   \
    VALUE(kLens_RainbowRing)                                                                                           \
    VALUE(kLens_NumElementTypes)
ZN_DECLARE_RECORD_ENUM(LensElementType, ZN_LENS_ELEMENT_TYPE_VALUES)

#define ZN_LENS_FLARE_ELEMENT_CONTAINER_FIELDS(FIELD, ARRAY)                                                           \
    FIELD(0, Scale, float, 0.0f, 0.0f)                                                                                 \
    FIELD(1, Size, float, 200.0f, 200.0f)                                                                              \
    FIELD(2, FadeIn, float, 1.0f, 1.0f)                                                                                \
    FIELD(3, Color, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))                          \
    FIELD(4, Type, LensElementType, kLens_SunGlow, kLens_SunGlow)

class LensFlareElementContainer : public XContainer
{
    // The Color row wraps its values in parentheses because the preprocessor does not treat braces
    // as grouping: without them, the commas in Color4ub{255, 255, 255, 255} would split one
    // argument into four.
    ZN_DECLARE_RECORD(LensFlareElementContainer, XContainer, "{4BE9ED7A-11FC-4B23-932E-7D54575F2060}",
                      ZN_LENS_FLARE_ELEMENT_CONTAINER_FIELDS)
public:
    // Refused when read with a Type that is no shape (kLens_NumElementTypes or beyond).
    ZefResult Read(XObjectInputStream* stream) override;
};
