/*
 * Registers the per-sprite arrays and the renderer's buffer state as described fields, and checks
 * a set when it is loaded. Read and CheckCounts both hand over to shared templates, and the
 * reading template calls back CheckCounts once the geometry part is in. Position gives the number
 * of sprites, so emptying it is enough to turn a refused set into one without sprites.
 */
#include "engine/scene/data/sprites/XSpriteSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/sprites/XSpriteSetChecks.h"

ZEF_IMPLEMENT_CLASS(XSpriteSet, XGeometry, .Schema = true)

ZefResult XSpriteSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"FrameNumber",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XSpriteSet, m_FrameNumber), kFieldArray), &XVT_Uint8,
                                    nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Position", ZefFieldWord(ZEF_FIELD_OFFSET(XSpriteSet, m_Position), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Rotation", ZefFieldWord(ZEF_FIELD_OFFSET(XSpriteSet, m_Rotation), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Size", ZefFieldWord(ZEF_FIELD_OFFSET(XSpriteSet, m_Size), kFieldArray),
                                    &XVT_Vector2f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XSpriteSet, m_Color), kFieldArray),
                                    &XVT_Color4ub, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Enable", ZefFieldWord(ZEF_FIELD_OFFSET(XSpriteSet, m_Enable), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    cls->Add(
        ZEF_FIELD_EX(XSpriteSet, m_CurrentVBStride, "CurrentVBStride", XVT_Uint32, kFieldTransient, nullptr, nullptr),
        0);
    cls->Add(
        ZEF_FIELD_EX(XSpriteSet, m_IndexAPIHandle, "IndexAPIHandle", XVT_Uint32, kFieldTransient, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XSpriteSet, m_CurrentMaxSpriteCount, "CurrentMaxSpriteCount", XVT_Uint32, kFieldTransient,
                          nullptr, nullptr),
             0);
    cls->Add(ZEF_FIELD_EX(XSpriteSet, m_RenderHints, "RenderHints", XVT_Uint8, kFieldTransient, nullptr, nullptr), 0);
    return cls->FinishSchema();
}

ZefResult XSpriteSet::CheckCounts() const
{
    // With 10 positions, 9 frame numbers are refused; one colour passes as shared, 2 to 9 colours
    // are refused.
    return ZefCheckSpriteCounts(*this);
}

ZefResult XSpriteSet::Read(XObjectInputStream* stream)
{
    // The template calls XGeometry::Read by its qualified name; a plain virtual call there would
    // come back to this override without end.
    return ZefReadSpriteSet(this, stream);
}
