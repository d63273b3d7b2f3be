/*
 * Describes XSpriteSet's per-sprite arrays and transient render values to the class system, and
 * checks the arrays after loading. Position sets the number of sprites. Read loads through
 * XGeometry first, then runs CheckCounts, and empties Position if the other arrays do not match
 * it.
 */
#include "engine/scene/XSpriteSet.h"

#include "engine/runtime/XValueType.h"
#include "engine/scene/XGeoSetChecks.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XSpriteSet, XGeometry, 0)

ZefResult XSpriteSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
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
    // This field and the three after it are marked transient and start at 0, unlike the arrays
    // above.
    cls->AddUint32Field(
        ZEF_FIELD_EX(XSpriteSet, m_CurrentVBStride, "CurrentVBStride", XVT_Uint32, kFieldTransient, nullptr, nullptr),
        0);
    cls->AddUint32Field(
        ZEF_FIELD_EX(XSpriteSet, m_IndexAPIHandle, "IndexAPIHandle", XVT_Uint32, kFieldTransient, nullptr, nullptr), 0);
    cls->AddUint32Field(ZEF_FIELD_EX(XSpriteSet, m_CurrentMaxSpriteCount, "CurrentMaxSpriteCount", XVT_Uint32,
                                     kFieldTransient, nullptr, nullptr),
                        0);
    cls->AddUint8Field(
        ZEF_FIELD_EX(XSpriteSet, m_RenderHints, "RenderHints", XVT_Uint8, kFieldTransient, nullptr, nullptr), 0);
    return cls->FinishSchema();
}

// Compares the other arrays with Position and reports one error for the whole set, whichever array
// is at fault.
ZefResult XSpriteSet::CheckCounts() const
{
    const uint32_t n = m_Position.GetCount();
    // FrameNumber needs an entry for every position, while Color may also be empty or hold a
    // single entry. With 4 positions, 3 frame numbers are refused; 0, 1 or 4 colours pass, and 2
    // or 3 do not.
    if (m_FrameNumber.GetCount() < n || !ZefParallelArrayFits(m_Rotation.GetCount(), n) ||
        !ZefParallelArrayFits(m_Size.GetCount(), n) || !ZefParallelArrayFits(m_Enable.GetCount(), n) ||
        (m_Color.GetCount() > 1 && m_Color.GetCount() < n))
        return ZefReportBadSet(this, "a per-sprite array is shorter than Position");
    return S_OK;
}

ZefResult XSpriteSet::Read(XObjectInputStream* stream)
{
    ZefResult result = XGeometry::Read(stream);
    if (ZefFailed(result))
        return result;
    // Runs only after a successful base read, since the counts mean nothing until the fields are
    // loaded.
    result = CheckCounts();
    // A refused set holds no items, so nothing reads past its arrays.
    if (ZefFailed(result))
        m_Position.Edit(0, kMFieldFreeEmpty);
    // Still the error from CheckCounts when the set was emptied, so the caller learns of the
    // refusal.
    return result;
}
