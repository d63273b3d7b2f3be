/*
 * Holds four references to index containers, each optional and null when new. Setters and
 * destructor both go through ZefReplaceRef, so the references are taken and dropped in one way.
 */
#pragma once
// XMultiIndexSet: separate index arrays per vertex attribute; the input of the multi-index
// action, never drawn directly.
#include "engine/scene/data/vertex/XIndexArray.h"

class XMultiIndexSet : public XIndexArray
{
    ZEF_DECLARE_CLASS(XMultiIndexSet, XIndexArray, "{5834dadc-96bb-427b-96a4-60b1e8b3f253}")
public:
    ~XMultiIndexSet() override;

    // Assign through the setters below: a direct write would bypass ZefReplaceRef, yet the
    // destructor would still release the pointer.
    XIndexArray* m_PositionIndices = nullptr;
    XIndexArray* m_NormalIndices = nullptr;
    XIndexArray* m_ColorIndices = nullptr;
    XIndexArray* m_TexCoordIndices = nullptr;

    void SetPositionIndices(XIndexArray* object) { ZefReplaceRef(m_PositionIndices, object); }
    void SetNormalIndices(XIndexArray* object) { ZefReplaceRef(m_NormalIndices, object); }
    void SetColorIndices(XIndexArray* object) { ZefReplaceRef(m_ColorIndices, object); }
    void SetTexCoordIndices(XIndexArray* object) { ZefReplaceRef(m_TexCoordIndices, object); }
};
