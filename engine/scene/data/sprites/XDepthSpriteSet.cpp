/*
 * Describes the per-sprite arrays, the depth image and some renderer values, and hands counting
 * and reading to helpers shared with other sprite sets. The arrays run in parallel: one index
 * picks the same sprite in each, which is why their lengths have to agree. The m_Rebuild flag has
 * no field in Schema, so it is not part of the described data and starts at 1 in a new object.
 */
#include "engine/scene/data/sprites/XDepthSpriteSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/sprites/XSpriteSetChecks.h"

namespace {
const XContainerRefInfo kDepthImageRef = {"XImage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XDepthSpriteSet, XGeometry, .Schema = true)

XDepthSpriteSet::~XDepthSpriteSet()
{
    // The image is held by a raw pointer, so the reference taken by SetDepthImage is given up
    // here.
    ZefReplaceRef(m_DepthImage, nullptr);
}

ZefResult XDepthSpriteSet::Schema(XContainerClass* cls)
{
    // Frame numbers are 8-bit in this class, so a sprite can name frames 0 to 255;
    // XMultiPageSpriteSet uses 16 bits.
    cls->AddMField(XFieldDescriptor{"FrameNumber",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XDepthSpriteSet, m_FrameNumber), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    cls->Add(ZEF_FIELD_EX(XDepthSpriteSet, m_DepthImage, "DepthImage", XVT_Container, 0, &kDepthImageRef, nullptr));
    cls->AddMField(XFieldDescriptor{"Position",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XDepthSpriteSet, m_Position), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Rotation",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XDepthSpriteSet, m_Rotation), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Size", ZefFieldWord(ZEF_FIELD_OFFSET(XDepthSpriteSet, m_Size), kFieldArray),
                                    &XVT_Vector3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XDepthSpriteSet, m_Color), kFieldArray),
                                    &XVT_Color4ub, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Enable", ZefFieldWord(ZEF_FIELD_OFFSET(XDepthSpriteSet, m_Enable), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    // This field and the next three carry kFieldTransient, unlike the sprite data above. Note that
    // RenderHints is transient here but not in XMultiPageSpriteSet.
    cls->Add(ZEF_FIELD_EX(XDepthSpriteSet, m_CurrentVBStride, "CurrentVBStride", XVT_Uint32, kFieldTransient, nullptr,
                          nullptr),
             0);
    cls->Add(ZEF_FIELD_EX(XDepthSpriteSet, m_IndexAPIHandle, "IndexAPIHandle", XVT_Uint32, kFieldTransient, nullptr,
                          nullptr),
             0);
    cls->Add(ZEF_FIELD_EX(XDepthSpriteSet, m_CurrentMaxSpriteCount, "CurrentMaxSpriteCount", XVT_Uint32,
                          kFieldTransient, nullptr, nullptr),
             0);
    cls->Add(ZEF_FIELD_EX(XDepthSpriteSet, m_RenderHints, "RenderHints", XVT_Uint8, kFieldTransient, nullptr, nullptr),
             0);
    return cls->FinishSchema();
}

ZefResult XDepthSpriteSet::CheckCounts() const
{
    // With 10 positions, FrameNumber needs 10 entries, Rotation, Size and Enable 0 or 10 each, and
    // Color 0, 1 or 10.
    return ZefCheckSpriteCounts(*this);
}

ZefResult XDepthSpriteSet::Read(XObjectInputStream* stream)
{
    return ZefReadSpriteSet(this, stream);
}
