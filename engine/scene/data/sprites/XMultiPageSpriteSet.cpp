/*
 * Describes sprites with 16-bit frame numbers and an optional colour gradient, and passes count
 * checks and reading to the shared sprite helpers. Schema lists the per-sprite arrays first, then
 * the settings that hold for the whole set. The gradient settings are tied to version 2 of the
 * class, so the version number and the field metadata have to be kept in step.
 */
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/sprites/XSpriteSetChecks.h"

namespace {
// The names stand in the order of the GradientFlags values 0 to 3, and null ends the list. Top is
// 1 and bottom is 2, so both together give 1 + 2 = 3, the last name.
const char* const kGradientNames[] = {"kGradientNone", "kGradientTop", "kGradientBottom", "kGradientBoth", nullptr};
} // namespace

const XEnumInfo kGradientFlagsEnum = {"GradientFlags", 0, kGradientNames};

// Version 2 matches the kFromVersion2 mark on the four gradient fields below; a field added later
// needs a higher version and a mark of its own.
ZEF_IMPLEMENT_CLASS(XMultiPageSpriteSet, XGeometry, .Schema = true, .Version = 2)

ZefResult XMultiPageSpriteSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"FrameNumber",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiPageSpriteSet, m_FrameNumber), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Position",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiPageSpriteSet, m_Position), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Rotation",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiPageSpriteSet, m_Rotation), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Size", ZefFieldWord(ZEF_FIELD_OFFSET(XMultiPageSpriteSet, m_Size), kFieldArray),
                                    &XVT_Vector2f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XMultiPageSpriteSet, m_Color), kFieldArray),
                                    &XVT_Color4ub, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Enable",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiPageSpriteSet, m_Enable), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    cls->Add(ZEF_FIELD_EX(XMultiPageSpriteSet, m_RenderHints, "RenderHints", XVT_Uint8, 0, nullptr, nullptr), 0);
    // Older objects have no such field, so the default must mean no gradient for them to look as
    // before.
    cls->Add(ZEF_FIELD_EX(XMultiPageSpriteSet, m_GradientSettings, "GradientSettings", XVT_Enum, 0, &kGradientFlagsEnum,
                          XSceneMetadata::kFromVersion2),
             kGradientNone);
    {
        // The default is passed by address, and being static it outlives this call. The braces let
        // the next block use the name kDefault again.
        static const ZefColor4ub kDefault = {0, 0, 0, 0};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XMultiPageSpriteSet, m_TopColor, "TopColor", XVT_Color4ub, 0, nullptr,
                                              XSceneMetadata::kFromVersion2)))
            f->SetDefault(&kDefault);
    }
    {
        static const ZefColor4ub kDefault = {0, 0, 0, 0};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XMultiPageSpriteSet, m_BottomColor, "BottomColor", XVT_Color4ub, 0,
                                              nullptr, XSceneMetadata::kFromVersion2)))
            f->SetDefault(&kDefault);
    }
    // With the default 0 no sprite lies below the limit, so a gradient that is switched on covers
    // the whole set; with 5, sprites 0 to 4 stay without it.
    cls->Add(ZEF_FIELD_EX(XMultiPageSpriteSet, m_FirstGradientCharacter, "FirstGradientCharacter", XVT_Uint32, 0,
                          nullptr, XSceneMetadata::kFromVersion2),
             0);
    return cls->FinishSchema();
}

ZefResult XMultiPageSpriteSet::CheckCounts() const
{
    // Color is the one array that may hold a single entry for many sprites; for 20 sprites its
    // count may be 0, 1 or 20.
    return ZefCheckSpriteCounts(*this);
}

ZefResult XMultiPageSpriteSet::Read(XObjectInputStream* stream)
{
    return ZefReadSpriteSet(this, stream);
}
